/*
 * Runs a quiz game from its first question to its payout. A round goes through ChooseQuestion,
 * LoadQuestion and DisplayQuestion, then ChooseAnswer, AgreedAnswer and the CheckAnswer routine,
 * which leads on to the next question or to the end. The flag answerNow is the gate shared by
 * taps, lifelines and the timer: it opens when a question is shown and closes when an answer is
 * agreed or the time ends. Lifelines act at once when free, or from Update when a video's reward
 * flag is raised. In a duel the verdict and the ending are handed to mpLogic.
 */
#include "game/GameLogic.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <nlohmann/json.hpp>
#include <utility>

#include "audio/SoundControl.h"
#include "engagement/AdsSingleton.h"
#include "engagement/AdvertismentLogic.h"
#include "host/engine.h"
#include "host/host.h"
#include "host/log.h"
#include "host/prefs.h"
#include "host/random.h"
#include "host/save_batch.h"
#include "host/secure_prefs.h"
#include "localisation/Localisation.h"
#include "money/MoneyLadder.h"
#include "online/CloudProfileSingleton.h"
#include "online/LeaderboardsGP.h"
#include "online/MainAnalytics.h"
#include "progression/GameStats.h"
#include "progression/RateSingleton.h"
#include "questions/DayNo.h"
#include "questions/QuestionsHolder.h"

namespace {

constexpr std::string_view kTag = "GameLogic";
// The full time of a question, which also goes to the screen as the timer's total. LoadQuestion
// starts from the single-player figure and swaps in the shorter one for a duel.
constexpr int kSingleAnswerSeconds = 60;
constexpr int kDuelAnswerSeconds = 30;

// The comments of the question reports, one set per way a record is dealt.
struct RecordComments {
    const char* noQuestion;  // followed by questionNo
    const char* noCorrect;   // followed by questionNo
    const char* noText;      // followed by questionNo or the id (textById)
    bool textById;
    const char* noAnswer;  // followed by the id
};

constexpr RecordComments kDailyComments{
    "[DEBUG] No dailyQuest! questionNo = ", "[DEBUG] DailyQuest. correctAnswer == 0! questionNo = ",
    "[DEBUG] DailyQuest. No question! questionNo = ", false,
    "[DEBUG] DailyQuest. No answer found! ID: "};
constexpr RecordComments kLoadComments{
    "[DEBUG] Quest is null! questionNo = ", "[DEBUG] Load quest. correctAnswer == 0! questionNo = ",
    "[DEBUG] Load quest. No question! ID: ", true, "[DEBUG] Load quest. No answer found! ID: "};
constexpr RecordComments kReplaceComments{
    "[DEBUG] ReplaceQuestion Quest is null! questionNo = ",
    "[DEBUG] ReplaceQuestion. correctAnswer == 0! questionNo = ",
    "[DEBUG] ReplaceQuestion. No question! ID: ", true,
    "[DEBUG] ReplaceQuestion. No answer found! ID: "};

// A context other than "daily" or "replace" gets the comments of an ordinary load.
const RecordComments& CommentsFor(std::string_view context) {
    if (context == "daily") return kDailyComments;
    if (context == "replace") return kReplaceComments;
    return kLoadComments;
}

bool ValidRightAnswer(int c) { return c >= 1 && c <= 4; }

// Such a record is replaced by ChooseQuestion. A missing first answer is not counted here:
// CheckRecord reports it, but the question is still played.
bool Unanswerable(const Quest& quest) { return !ValidRightAnswer(quest.c) || quest.q.empty(); }

// How many picks are made for a record in place of one that cannot be answered.
constexpr int kReplaceTries = 8;

// Draws from min up to but not including maxExclusive. An empty range gives min and takes nothing
// from the random source.
int Draw(host::Random& random, int min, int maxExclusive) {
    if (maxExclusive <= min) return min;
    // A scripted source may hand back anything; keep the draw inside its range.
    return std::clamp(random.Range(min, maxExclusive), min, maxExclusive - 1);
}

// The wait between agreeing an answer and seeing the verdict grows with the question: 0.3 seconds
// for question 3, 1 for question 7, 1.5 for question 12.
float SuspenseSeconds(int questionNo) {
    if (questionNo <= 5) return 0.3f;
    if (questionNo <= 10) return 1.0f;
    return 1.5f;
}

std::string Edition() {
    return Localisation::_instance && !Localisation::_instance->curLang.empty()
               ? Localisation::_instance->curLang
               : std::string("(none)");
}

const char* TrueFalse(bool value) { return value ? "True" : "False"; }

}  // namespace

// --- the rules ---

int32_t GameLogic::ShuffleAnswers(Quest& quest, host::Random& random) {
    // The texts are shuffled in a copy and written back to the same record, so its a1 to a4, its c
    // and the returned number agree afterwards. PresentQuestion reads the record, and the judging
    // uses the returned number.
    std::array<std::string, 4> list = {quest.a1, quest.a2, quest.a3, quest.a4};
    // A right answer outside 1..4 names no answer, as 0 does, and is dealt as 0.
    if (!ValidRightAnswer(quest.c)) quest.c = 0;
    // The right answer is remembered by its text, because its number means nothing once the list
    // has been shuffled.
    const std::string right = quest.c != 0 ? list[static_cast<size_t>(quest.c - 1)] : std::string();
    // Each place from the last down swaps with a strictly lower one, so no answer stays where it
    // was. With c = 2 and draws 0, 0, 0 the order becomes a4 a2 a3 a1, then a3 a2 a4 a1, then a2
    // a3 a4 a1, and c becomes 1.
    for (int i = 3; i >= 1; --i) {
        const int j = Draw(random, 0, i);
        std::swap(list[static_cast<size_t>(i)], list[static_cast<size_t>(j)]);
    }
    for (int k = 0; k < 4; ++k)
        if (list[static_cast<size_t>(k)] == right) quest.c = k + 1;
    quest.a1 = std::move(list[0]);
    quest.a2 = std::move(list[1]);
    quest.a3 = std::move(list[2]);
    quest.a4 = std::move(list[3]);
    return quest.c;
}

// Returns the wrong answers to take away by listing them all and sparing one at random. For right
// answer 2 the list is 1, 3, 4; a draw of 1 spares answer 3, and 1 and 4 are removed. With no
// valid right answer the list has four entries and three come back, which FiftyFifty reports.
std::vector<int> GameLogic::FiftyFiftyAnswersToRemove(int correctAnswer, host::Random& random) {
    std::vector<int> wrong;
    for (int n = 1; n <= 4; ++n)
        if (n != correctAnswer) wrong.push_back(n);
    const int keep = Draw(random, 0, static_cast<int>(wrong.size()));
    wrong.erase(wrong.begin() + keep);
    return wrong;
}

// Splits 100 percent of the audience among the answers. With right answer 1, a right share of 60
// and draws of 10 and 5, answers 2 and 3 get 10 and 5 and answer 4 takes the remaining 25. With no
// valid right answer all four shares are 0.
std::array<int, 4> GameLogic::ZalShares(int correctAnswer, int questionNo,
                                        const std::array<bool, 4>& usable, host::Random& random) {
    std::array<int, 4> shares{};
    int right = Draw(random, 50, 81);
    // The early questions draw a second time, for 70 to 89 instead of 50 to 80. The first draw is
    // still taken, which matters to a scripted random source that counts its draws.
    if (questionNo < 6) right = Draw(random, 70, 90);
    if (correctAnswer < 1 || correctAnswer > 4) return shares;
    // The wrong answers in their fixed order for each right answer: the first two draw, the
    // last takes the rest; the fallback pair is always (first, second).
    static constexpr int kOrder[4][3] = {{2, 3, 4}, {1, 3, 4}, {2, 1, 4}, {2, 3, 1}};
    const int* order = kOrder[correctAnswer - 1];
    const int first = order[0], second = order[1], last = order[2];
    auto ok = [&usable](int answer) { return usable[static_cast<size_t>(answer - 1)]; };
    auto share = [&shares](int answer) -> int& { return shares[static_cast<size_t>(answer - 1)]; };

    const int rest = 100 - right;
    share(correctAnswer) = right;
    share(first) = ok(first) ? Draw(random, 0, rest) : 0;
    // The range shrinks by what the first wrong answer got, so the last one's remainder can't go
    // below zero.
    share(second) = ok(second) ? Draw(random, 0, rest - share(first)) : 0;
    if (ok(last)) {
        share(last) = rest - share(first) - share(second);
    } else {
        // With the last answer gone, its remainder goes to a wrong answer still in play. For right
        // answer 1 and a rest of 40, with answers 2 and 4 removed, answer 3 first draws perhaps 12
        // and then gets the full 40.
        share(last) = 0;
        if (ok(first))
            share(first) = rest - share(second);
        else if (ok(second))
            share(second) = rest - share(first);
    }
    return shares;
}

// Whole seconds to the deadline, rounded down after taking off one millisecond: 1001 ms gives 1,
// while 1000 ms and less give 0. A deadline too far off for 32 bits gives the largest value they
// hold.
int32_t GameLogic::SecondsLeft(host::TimePoint now, host::TimePoint deadline) {
    const int64_t ms = (deadline - now).count();
    if (ms <= 0) return 0;
    // The frame clock stands still within a frame, while on a device the tick reads the clock
    // a moment after the deadline was set. A remainder of exactly k seconds therefore counts
    // as a fraction short of k, as it would there: a 60-second question shows 59 at once and
    // expires 60 seconds after it was loaded.
    const int64_t whole = (ms - 1) / 1000;
    return static_cast<int32_t>(std::min<int64_t>(whole, std::numeric_limits<int32_t>::max()));
}

// --- lifecycle ---

void GameLogic::Start() { tillNextVideo = 2; }

// Serves the rewards of watched videos. The flags are raised elsewhere and acted on here, so a
// lifeline changes the question from the frame's update.
void GameLogic::Update() {
    struct Served {
        bool GameLogic::*flag;
        void (GameLogic::*apply)();
        const char* what;
    };
    // Each row pairs a flag with the method it sets off and the words used in the log. A null
    // method marks the continue, which has conditions of its own below.
    static constexpr Served kServed[] = {
        {&GameLogic::shouldContinueGame, nullptr, "a continue"},
        {&GameLogic::forFiftyHint, &GameLogic::FiftyFifty, "a fifty-fifty"},
        {&GameLogic::forZalHint, &GameLogic::ZalHint, "an audience poll"},
        {&GameLogic::forCallHint, &GameLogic::CallFriend, "a call"},
        {&GameLogic::forChanceHint, &GameLogic::SecondChance, "a second chance"},
        {&GameLogic::forReplaceHint, &GameLogic::ReplaceQuestion, "a question replacement"},
        {&GameLogic::forFreezeHint, &GameLogic::FreezeTimer, "a timer freeze"},
    };
    for (const Served& served : kServed) {
        if (!(this->*served.flag)) continue;
        // Lowered before the checks, so a reward is served or dropped once and is not tried again
        // on the next frame.
        this->*served.flag = false;
        if (!RewardStillFits(served.what)) continue;
        if (!served.apply) {
            if (gameFinished_) {
                host::Log::Warning(kTag, "a continue reward arrived after the game ended");
                continue;
            }
            // Set when the reward arrives, not when the video starts, so a video that gives no
            // reward leaves the game's one continue unspent.
            usedVideoAdHint = true;
            uiScript->HideEndGameButtons();
            // A loss does not change questionNo, so this deals another question of the difficulty
            // that was lost, with passedQuestion as it was.
            ChooseQuestion();
            continue;
        }
        // A reward that arrives once the question is over (the time ran out during the
        // video) would otherwise act on a question that can no longer be answered.
        if (!answerNow) {
            host::Log::Warning(kTag, "a lifeline reward arrived with no question to answer");
            continue;
        }
        (this->*served.apply)();
    }
}

void GameLogic::NoteRewardVideo(AdsSingleton& ads) {
    // Nothing is shown without a loaded video, and the one on screen keeps its question.
    if (!ads.CanShowRewardedAd()) return;
    // The load count identifies the question better than questionNo does, because a continue deals
    // a new question under the same number. questionNo is kept just for the log.
    videoBoughtOnLoad_ = questionsLoaded_;
    videoBoughtOnQuestion_ = questionNo;
}

// Tells whether the question the video was bought on is still the current one, and clears the note
// so that it serves one reward. With no note there is nothing to compare and the reward passes.
// ReplaceQuestion does not raise the load count, so a replacement alone doesn't cancel a reward.
bool GameLogic::RewardStillFits(const char* what) {
    const int64_t boughtOn = videoBoughtOnLoad_;
    videoBoughtOnLoad_ = -1;
    if (boughtOn < 0 || boughtOn == questionsLoaded_) return true;
    host::Log::Warning(kTag, std::string(what) + " reward bought on question " +
                                 std::to_string(videoBoughtOnQuestion_) +
                                 " arrived after that question was gone (now question " +
                                 std::to_string(questionNo) + "): dropped");
    return false;
}

// --- game flow ---

void GameLogic::SetGameMode(std::string gameModeStr) { gameMode = std::move(gameModeStr); }

// Resets the whole state of a game and, outside a duel, deals question 1. A duel's first question
// is not dealt here: it has to come through a separate call to ChooseQuestion or GetQuestionById.
void GameLogic::NewGame(bool multiplayerMatch) {
    host::Log::Info("New game",
                    "gamemode: " + gameMode + " multiplayer: " + TrueFalse(multiplayerMatch));
    // Whatever the last game left running must not act on this one.
    StopTimer();
    StopCheckAnswer();
    // TakeMoney may have left a delayed GameOver waiting, which would end the new game within two
    // seconds.
    CancelInvoke("GameOver");
    // Set before SetChanceButtonMode, which chooses the button's action from it.
    multiplayer = multiplayerMatch;
    SetChanceButtonMode();
    uiScript->ShowInsurancePopup(false);
    tookMoney = false;
    curMoney = 0;
    savedMoney = 0;
    wonMoney = 0;
    usedVideoAdHint = false;
    secondChance = false;
    usedZalHint = usedChanceHint = usedFiftyHint = usedCallHint = 0;
    answerNow = false;
    gameFinished_ = false;
    // Has to follow the zeroing of the lifeline counters, because it passes over slots whose
    // counter says they are spent.
    ActivateHintsButton();
    HideLifelinesOnAnswers();
    questionNo = 1;
    passedQuestion = 0;
    if (!multiplayer) ChooseQuestion();
    uiScript->HideWin();
}

void GameLogic::NewGameNonDaily() {
    // A daily challenge is replayed only through the menu, which spends an attempt.
    if (gameMode == "daily") {
        host::Log::Warning(kTag, "the daily challenge has no replay");
        return;
    }
    NewGame(false);
}

// Reports what is wrong with a dealt record, the first fault found and no more. The result says
// just whether there is a record at all: a faulty one is reported and still gives true, and the
// caller decides whether to play it.
bool GameLogic::CheckRecord(const Quest* quest, std::string_view context) {
    const RecordComments& comments = CommentsFor(context);
    const std::string number = std::to_string(questionNo);
    if (!quest) {
        ReportBadQuestion(comments.noQuestion + number, 0);
        return false;
    }
    const std::string id = std::to_string(quest->id);
    if (!ValidRightAnswer(quest->c))
        ReportBadQuestion(comments.noCorrect + number, 0);
    else if (quest->q.empty())
        ReportBadQuestion(comments.noText + (comments.textById ? id : number), 0);
    else if (quest->a1.empty())
        ReportBadQuestion(comments.noAnswer + id, 0);
    return true;
}

void GameLogic::ReportBadQuestion(const std::string& comment, int questionId) {
    host::Log::Warning(kTag, comment);
    if (MainAnalytics::_instance)
        MainAnalytics::_instance->SendBadQuestion(comment, questionId);
    else
        host::Log::Error(kTag, "no web service client: the question report is not sent");
}

// Deals a question whose difficulty is questionNo and loads it. Past question 15 nothing happens.
// With no record at all the game ends through EndWithoutQuestion.
void GameLogic::ChooseQuestion() {
    if (questionNo >= 16) return;
    const bool daily = !multiplayer && gameMode == "daily";
    QuestionsHolder* bank = QuestionsHolder::_instance;
    std::shared_ptr<Quest> quest;
    if (bank)
        quest = daily ? bank->GetDailyQuestionForDifficulty(questionNo, GetDayNo())
                      : bank->GetQuestionForDifficulty(questionNo);
    if (!CheckRecord(quest.get(), daily ? "daily" : "load")) {
        host::Log::Error(kTag, std::string(bank ? "" : "no question bank: ") +
                                   "no question of difficulty " + std::to_string(questionNo) +
                                   " in edition " + Edition() + " for mode \"" + gameMode +
                                   "\"; the game cannot go on");
        EndWithoutQuestion();
        return;
    }
    // A record nobody can answer right (no right answer among the four, or no question) is
    // reported above and another of the difficulty dealt in its place, the least seen; a bank
    // with nothing else of that difficulty plays it as it is.
    for (int tries = 0; Unanswerable(*quest) && tries < kReplaceTries; ++tries) {
        // The substitute comes from the general questions even in the daily challenge, so it is
        // checked under the "load" comments.
        std::shared_ptr<Quest> other = bank->GetQuestionForDifficulty(questionNo);
        if (!other) break;
        // The broken one may still be among the least seen: each deal counts it once more.
        if (other == quest || other->id == quest->id) continue;
        host::Log::Warning(kTag, "question " + std::to_string(quest->id) +
                                     " cannot be answered; question " + std::to_string(other->id) +
                                     " is dealt in its place");
        CheckRecord(other.get(), "load");
        quest = std::move(other);
    }
    currentQuestion = std::move(quest);
    // The duel is given the question's id and difficulty before LoadQuestion shuffles the answers
    // and starts the clock.
    if (multiplayer) mpLogic->SendQuestionNo(currentQuestion->id, currentQuestion->d);
    LoadQuestion();
}

// Loads exactly the question asked for. Unlike ChooseQuestion it deals no substitute, and an
// unknown id ends the game.
void GameLogic::GetQuestionById(int32_t questId) {
    QuestionsHolder* bank = QuestionsHolder::_instance;
    std::shared_ptr<Quest> quest = bank ? bank->GetQuestById(questId) : nullptr;
    if (!quest) {
        host::Log::Error(kTag, "no question with id " + std::to_string(questId) + " in edition " +
                                   Edition() + "; the game cannot go on");
        ReportBadQuestion(kLoadComments.noQuestion + std::to_string(questionNo), 0);
        EndWithoutQuestion();
        return;
    }
    currentQuestion = std::move(quest);
    LoadQuestion();
}

void GameLogic::EndWithoutQuestion() {
    StopTimer();
    answerNow = false;
    if (multiplayer) {
        // Neither side is at fault when there is nothing to ask: the duel ends as a draw.
        mpLogic->QuitMp(2, "", false);
        return;
    }
    // GameOver pays wonMoney unless the player took the money, so the rung reached is copied there
    // first. No continue is offered, because it would ask for the same difficulty again.
    soundScript->StopGameSounds();
    // The player keeps what the ladder had reached, and leaves through the end-game button.
    wonMoney = curMoney;
    ActivateAnswers(false, 0, false);
    ShowEndGame(false);
}

// Makes currentQuestion the one being played: clears the earlier choices, shuffles the answers and
// sets the deadline. Each path that deals a question for a new round ends here, while
// ReplaceQuestion does its own smaller part of this so that the clock runs on.
void GameLogic::LoadQuestion() {
    // The old tick goes first, or it could expire on the new question.
    StopTimer();
    if (!currentQuestion) {
        host::Log::Error(kTag, "LoadQuestion with no question dealt");
        return;
    }
    Quest& quest = *currentQuestion;
    // From here on, rewards bought on the previous question no longer fit.
    ++questionsLoaded_;
    secondChanceChoosenAnswer = 0;
    choosenAnswer = 0;
    curQuestId = quest.id;
    questStr = quest.q;
    correctAnswer = ShuffleAnswers(quest, *GetHost().random);
    answerTime = kSingleAnswerSeconds;
    const host::TimePoint now = GetHost().clock->UtcNow();

    if (multiplayer) {
        // Without a connection the display is queued by name with the duel, but the clock below
        // starts either way.
        if (mpLogic->hasInternet)
            DisplayQuestion();
        else
            mpLogic->AddToQueue("DisplayQuestion");
        answerTime = kDuelAnswerSeconds;
        // Time lost to a reconnection comes off this question in whole seconds: 4.7 leaves 26 of
        // 30. On question 1 it is dropped. It is zeroed in both cases so that it counts once. A
        // loss of 30 or more leaves no time, and AnswerTick then goes straight to TimeIsUp.
        if (mpLogic->timeSubstractFromNewQuestion != 0) {
            if (questionNo != 1)
                answerTime =
                    kDuelAnswerSeconds -
                    static_cast<int32_t>(std::trunc(mpLogic->timeSubstractFromNewQuestion));
            mpLogic->timeSubstractFromNewQuestion = 0;
        }
        questionShouldBeAnsweredTime = now + std::chrono::seconds(answerTime);
        RestartTick();
        return;
    }

    DisplayQuestion();
    if (TimedMode()) {
        questionShouldBeAnsweredTime = now + std::chrono::seconds(answerTime);
        if (gameMode == "daily")
            host::Log::Info(kTag, "starting daily timer while question is lodaing");
        RestartTick();
    } else {
        uiScript->SetUnlimitedTimer();
    }
}

// The part of showing a question that a deal and a replacement share. It leaves the timer, the
// sounds and answerNow alone, so a question replaced in mid-round keeps the time it had. The
// answers must be shuffled before this call.
void GameLogic::PresentQuestion() {
    const Quest& quest = *currentQuestion;
    uiScript->ShowSecondChanceMark(false);
    uiScript->ShowRightAnswersPercent(quest.p);
    uiScript->ActivateLikeButtons();
    uiScript->ShowQuestion(quest.q, quest.a1, quest.a2, quest.a3, quest.a4);
    ActivateAnswers(true, 0, true);
}

void GameLogic::DisplayQuestion() {
    // The duel may run this later from its queue, so it can't rely on LoadQuestion having just
    // checked the question.
    if (!currentQuestion) {
        host::Log::Error(kTag, "DisplayQuestion with no question loaded");
        return;
    }
    uiScript->SetQuestionNo(questionNo);
    soundScript->PlayNewQuestSound(questionNo);
    PresentQuestion();
    uiScript->SetTimerStay();
    uiScript->ShowSafeIcon(questionNo);
    ActivateHintsButton();
    HideLifelinesOnAnswers();
    soundScript->PlayQuestionTick(questionNo, false, gameMode == "original");
    // Set last, so taps and lifelines are accepted once the question, its buttons and its lifeline
    // slots are ready.
    answerNow = true;
}

// Takes a tap as a provisional choice. With the insurance setting on, a single player confirms it
// in a popup; otherwise it is agreed at once.
void GameLogic::ChooseAnswer(int answerNo) {
    if (answerNo < 1 || answerNo > 4 || !answerNow) return;
    uiScript->AllowQuestAnimation();
    // The tap locks every answer (the second-chance miss is locked already) until the answer
    // is judged or the confirmation is cancelled.
    round.ActivateAnswers(false, secondChanceChoosenAnswer);
    uiScript->HighlightAnswer(answerNo, secondChanceChoosenAnswer);
    uiScript->ShowMenuMoneyButtons(false);
    tempChoosenAnswer = answerNo;
    if (GetHost().prefs->GetInt("insurance", 0) == 1 && !multiplayer) {
        uiScript->ShowInsurancePopup(true);
        // answerNow stays true while the popup is open, so the timer can still run out and
        // AgreedAnswer will still accept the confirmation.
        return;
    }
    AgreedAnswer(0);
}

// Turns the provisional choice into the final one and starts the judging. An argument of 1 means
// the popup was open and has to be closed.
void GameLogic::AgreedAnswer(int tempAnswer) {
    // The popup's confirm button passes 1; a second confirm of the same answer does nothing.
    if (!answerNow) return;
    answerNow = false;
    choosenAnswer = tempChoosenAnswer;
    if (tempAnswer == 1) uiScript->ShowInsurancePopup(false);
    if (multiplayer) {
        // A duel's answer is just marked. The timer runs on, and its ticks keep asking mpLogic
        // whether all players have answered.
        mpLogic->playerAnswered = true;
        soundScript->PlayChooseQuest(questionNo);
        return;
    }
    soundScript->StopGameSounds();
    if (tempAnswer == 1) uiScript->HighlightAnswer(choosenAnswer, secondChanceChoosenAnswer);
    soundScript->PlayChooseQuest(questionNo);
    // Stopped before the suspense, so the time can't run out on an answer already given.
    StopTimer();
    StartTickToCheckAnswers(false);
}

// Undoes the lock made by ChooseAnswer when the player backs out. answerNow was never lowered, so
// another answer can be chosen straight away.
void GameLogic::InsuranceClosed() {
    uiScript->ShowInsurancePopup(false);
    uiScript->ShowMenuMoneyButtons(true);
    ActivateAnswers(true, 0, false);
}

// Changes the round's record of usable answers and the buttons together, so the two agree.
void GameLogic::ActivateAnswers(bool activate, int exceptAnswer, bool stayAnimation) {
    round.ActivateAnswers(activate, exceptAnswer);
    uiScript->ActivateButtons(activate, exceptAnswer, stayAnimation);
}

void GameLogic::StartTickToCheckAnswers(bool testMode) {
    // Stopping the earlier check keeps one answer from being judged, and counted, twice.
    checkAnswerRoutine.Stop();
    checkAnswerRoutine = StartCoroutine(CheckAnswer(testMode));
}

// Judges choosenAnswer after the suspense wait. A right answer moves the count on, a first miss
// under a second chance reopens the question, and any other miss leads to the end buttons. In test
// mode the waits are skipped and the outcome is the same.
host::Routine GameLogic::CheckAnswer(bool testMode) {
    const bool online = !multiplayer || mpLogic->hasInternet;
    if (questionNo == 1 && online) soundScript->StopSoundTick();
    if (!testMode) co_await host::WaitSeconds{SuspenseSeconds(questionNo)};

    // The connection is read again because it may have dropped during the wait. The verdict is
    // then left to the duel and nothing is counted here.
    if (multiplayer && !mpLogic->hasInternet) {
        mpLogic->CheckAnswers();
        co_return;
    }
    uiScript->ShowCheckAnswer(choosenAnswer, correctAnswer, secondChance);

    if (choosenAnswer == correctAnswer) {
        // The safe rungs lie five and ten below the last: with 15 rungs these are questions 5 and
        // 10, with 12 rungs 2 and 7.
        const int last = LastRung();
        if (last == questionNo + 10 || last == questionNo + 5)
            soundScript->PlaySafeMoney();
        else if (questionNo == last)
            soundScript->PlayFinalWin();
        else
            soundScript->PlayRight();
        // Raised before the calls below, which report or pay by the new count. Until the next deal
        // it equals questionNo, and ContinueGame relies on that.
        ++passedQuestion;
        if (MainAnalytics::_instance) MainAnalytics::_instance->SendQuestionPassed(passedQuestion);
        if (GameStats::_instance) GameStats::_instance->AddAnsweredQuest(true, passedQuestion);
        // A second chance that was not needed ends with its question and is not carried to the
        // next.
        secondChance = false;
        if (multiplayer) {
            mpLogic->CheckAnswers();
            co_return;
        }
        if (!testMode) co_await host::WaitSeconds{1.0f};
        AfterRightAnswer();
        co_return;
    }

    if (secondChance) {
        uiScript->ShowMenuMoneyButtons(true);
        soundScript->PlayQuestionTick(questionNo, true, false);
        secondChance = false;
        // Remembered so that the missed answer stays locked, here and when ChooseAnswer locks the
        // others. With the flag now lowered, another miss ends the game.
        secondChanceChoosenAnswer = choosenAnswer;
        ActivateAnswers(true, choosenAnswer, false);
        answerNow = true;
        // Same deadline as before the answer: the seconds the check took are gone.
        if (!multiplayer && TimedMode()) RestartTick();
        co_return;
    }

    soundScript->PlayWrong();
    // A wrong answer drops the player from the rung reached to the safe money, which GameOver then
    // pays.
    wonMoney = savedMoney;
    if (multiplayer) {
        mpLogic->CheckAnswers();
        co_return;
    }
    if (!testMode) co_await host::WaitSeconds{2.0f};
    ShowEndGame(true);
    if (GameStats::_instance) GameStats::_instance->AddAnsweredQuest(false, passedQuestion);
}

// Raises the money to the rung just passed, then ends the game on the last rung or goes on. With
// the progress animation on, which is the default, it stops after showing the ladder, and the next
// question waits for ContinueGame.
void GameLogic::AfterRightAnswer() {
    SetMoney(passedQuestion);
    if (passedQuestion == LastRung()) {
        wonMoney = curMoney;
        GameOver();
        if (RateSingleton::_instance) RateSingleton::_instance->SignificantEventsHappened(1);
        return;
    }
    uiScript->ShowMenuMoneyButtons(true);
    if (GetHost().prefs->GetInt("progressAnimation", 1) == 1) {
        uiScript->ShowProgress(true, true, false);
        return;
    }
    // True just between a right answer and the next deal, so the number can't be raised twice for
    // one answer.
    if (questionNo == passedQuestion) {
        ++questionNo;
        ChooseQuestion();
    }
}

void GameLogic::ContinueGame(bool animated) {
    if (animated) uiScript->HideMoneyAlert();
    if (multiplayer) return;
    // After question 4 is passed both numbers are 4 and question 5 is dealt. A repeated call finds
    // 5 against 4 and does nothing.
    if (questionNo == passedQuestion) {
        ++questionNo;
        ChooseQuestion();
    }
}

void GameLogic::UseRewardedVideoToContinue() {
    // Update sets this when the continue is served, and NewGame clears it, which gives one
    // continue per game.
    if (usedVideoAdHint) {
        host::Log::Info(kTag, "this game has already been continued once");
        return;
    }
    if (AdsSingleton* ads = AdsSingleton::_instance) {
        NoteRewardVideo(*ads);
        ads->ShowRewardedAdToContinueGame();
    }
}

void GameLogic::ShowTakeMoneyAlert() {
    uiScript->ShowMoneyAlert(multiplayer ? mpLogic->playerSafeMoney : curMoney);
}

void GameLogic::TakeMoney() {
    uiScript->HideMoneyAlert();
    if (multiplayer) {
        answerNow = false;
        // Set before QuitMp so that the duel can read it while it settles the ending.
        mpLogic->giveOnlySafeMoney = true;
        mpLogic->QuitMp(1, "", false);
        return;
    }
    // A second confirm must not end (and pay) the game twice.
    if (tookMoney || gameFinished_) return;
    // Makes GameOver pay curMoney, the rung reached, instead of wonMoney.
    tookMoney = true;
    StopTimer();
    // With a question still open the answers are locked and, except in the daily challenge, the
    // right one is shown for two seconds before the game ends. With none open the game ends at
    // once.
    if (answerNow) {
        ActivateAnswers(false, 0, false);
        if (gameMode != "daily") uiScript->ShowCheckAnswer(0, correctAnswer, false);
        Invoke("GameOver", 2.0f, [this] { GameOver(); });
    } else {
        GameOver();
    }
    answerNow = false;
}

void GameLogic::ShowEndGame(bool showContinue) {
    uiScript->ShowEndGameButton(showContinue && !multiplayer);
}

// Ends a single game once: saves its counters and prize, then shows the result. The button, a
// delayed call from TakeMoney and the last right answer can all lead here, and gameFinished_ lets
// the first one through.
void GameLogic::GameOver() {
    if (gameFinished_) {
        host::Log::Warning(kTag, "GameOver for a game already over");
        return;
    }
    gameFinished_ = true;
    answerNow = false;
    StopTimer();
    uiScript->HideAllWindows();
    if (GameStats::_instance) GameStats::_instance->CheckForNewLevel();
    const bool won = questionNo == LastRung();
    // The counters, the experience, the prize and the totals commit as one: a game killed at
    // its end is either all paid or not at all.
    host::SaveBatch batch(GetHost());
    if (GameStats::_instance) GameStats::_instance->AddPlayedGame(won, passedQuestion, gameMode);
    const int32_t prize = tookMoney ? curMoney : wonMoney;
    SaveHighscore(prize);
    // The batch is closed before the win window and the video, so the saving does not wait for
    // either.
    if (!batch.End()) host::Log::Error(kTag, "the game's end was not flushed");
    uiScript->ShowWin(prize <= 0, prize, won, multiplayer);
    CheckToShowVideo();
}

// Adds the prize to the stored totals and sends the new totals, not the prize, to the
// leaderboards. A daily prize goes to the daily total alone. Other modes pay into the bank, and
// "original" and "time" also keep a total of their own.
void GameLogic::SaveHighscore(int32_t moneyToSave) {
    host::SecurePrefs& secure = *GetHost().securePrefs;
    if (moneyToSave < 0) {
        host::Log::Error(kTag,
                         "a negative prize of " + std::to_string(moneyToSave) + " is refused");
        // The save goes on with 0, so the totals keep their values and the boards are still
        // updated.
        moneyToSave = 0;
    }
    LeaderboardsGP* boards = LeaderboardsGP::_instance;
    if (gameMode == "daily") {
        const int64_t daily = GameStats::AddToTotal(secure, "dailyHighscore", moneyToSave, 0);
        if (!secure.Save()) host::Log::Error(kTag, "the daily total was not flushed");
        if (boards) boards->OnAddScoreToDailyLeaderBorad(daily);
    } else {
        int64_t modeTotal = 0;
        const bool ownTotal = gameMode == "original" || gameMode == "time";
        if (ownTotal)
            modeTotal = GameStats::AddToTotal(
                secure, gameMode == "original" ? "newHighscoreoriginal" : "newHighscoretime",
                moneyToSave, 0);
        const int64_t bank = GameStats::PayPrize(secure, moneyToSave);
        if (GameStats::_instance) GameStats::_instance->CheckBank(bank);
        if (boards) {
            if (gameMode == "original") boards->OnAddScoreToOriginalLeaderBoard(modeTotal);
            if (gameMode == "time") boards->OnAddScoreToTimeBasedLeaderBoard(modeTotal);
            boards->OnAddScoreToLeaderBorad(bank);
        }
    }
    if (CloudProfileSingleton::_instance) CloudProfileSingleton::_instance->SetUserData();
}

// Shows a video after every second finished game, or sooner when the ads say it is time.
// tillNextVideo counts down from 2 and starts again at each showing.
void GameLogic::CheckToShowVideo() {
    --tillNextVideo;
    AdsSingleton* ads = AdsSingleton::_instance;
    if (tillNextVideo > 0 && !(ads && ads->TimeToShowInterstitial())) return;
    tillNextVideo = 2;
    // From both flags false the order is interstitial, own advertisement, rewarded video. Nothing
    // here lowers myAdInterstitialShowed, so from then on interstitial and rewarded video take
    // turns. The turn moves on even when there is no ad object to show anything.
    if (!lastAdInterstitial) {
        lastAdInterstitial = true;
        if (ads) ads->ShowInterstatial();
    } else if (!myAdInterstitialShowed) {
        myAdInterstitialShowed = true;
        if (AdvertismentLogic::_instance) AdvertismentLogic::_instance->ShowInterstitial();
    } else {
        lastAdInterstitial = false;
        if (ads) ads->ShowRewardedAd();
    }
}

void GameLogic::ShowLeaderboard() {
    LeaderboardsGP* boards = LeaderboardsGP::_instance;
    if (!boards) return;
    if (multiplayer)
        boards->ShowMpLeaderBoard();
    else if (gameMode == "daily")
        boards->ShowDailyLeaderBoard();
    else if (gameMode == "original")
        boards->ShowOriginalLeaderBoard();
    else if (gameMode == "time")
        boards->ShowTimeBasedLeaderBoard();
    else
        boards->OnShowLeaderBoard();
}

void GameLogic::LikeQuestion(int like) {
    if (MainAnalytics::_instance) MainAnalytics::_instance->QuestLiked(curQuestId, like == 1);
    uiScript->HideLikeButtons(like);
}

void GameLogic::SendBadQuestion() {
    const std::string comment = uiScript->BadQuestionComment();
    // An empty comment is not sent, and the window stays open.
    if (comment.empty()) return;
    if (MainAnalytics::_instance) MainAnalytics::_instance->SendBadQuestion(comment, curQuestId);
    uiScript->ShowBadQuestionAlert(false);
}

// Just the routine ends. answerTime and the deadline keep their values, which lets CheckAnswer
// restart the tick on the same deadline after a second-chance miss.
void GameLogic::StopTimer() { timerRoutine.Stop(); }

void GameLogic::StopCheckAnswer() { checkAnswerRoutine.Stop(); }

void GameLogic::HintEye(int answerNo, int avatarId) {
    if (answerNo < 1 || answerNo > 4) return;
    uiScript->ShowAvatarOnAnswerButton(answerNo, avatarId);
}

int32_t GameLogic::GetMoneyForQuestion(int questNo) const {
    return MoneyLadder::GetMoneyForQuestion(questNo, TwelveRungs());
}

int32_t GameLogic::GetSafeMoneyForQuestion(int questNo) const {
    return MoneyLadder::GetSafeMoneyForQuestion(questNo, TwelveRungs());
}

// Sets both amounts for a passed question: curMoney is paid on leaving or winning, savedMoney
// after a miss.
void GameLogic::SetMoney(int question) {
    curMoney = GetMoneyForQuestion(question);
    savedMoney = GetSafeMoneyForQuestion(question);
}

int GameLogic::GetDayNo() const { return DayNoFromUtc(GetHost().clock->UtcNow()); }

// --- answer timer ---

void GameLogic::RestartTick() {
    // One tick at a time, or two would both reach TimeIsUp.
    timerRoutine.Stop();
    timerRoutine = StartCoroutine(AnswerTick());
}

void GameLogic::StartTimer() {
    // The duel's clock runs by itself; the tutorial closing over it changes nothing.
    if (multiplayer) return;
    if (gameMode != "time") {
        uiScript->SetUnlimitedTimer();
        return;
    }
    // Only a question still waiting for its answer has time to go on with.
    if (!answerNow) return;
    // The deadline is moved to now plus the seconds last shown, so a pause costs nothing: with 42
    // on the clock the player goes on with 42.
    questionShouldBeAnsweredTime = GetHost().clock->UtcNow() + std::chrono::seconds(answerTime);
    RestartTick();
}

// Once a second works out the time left from the deadline, so uneven waits don't add up. A
// 60-second question shows 59 at once and 0 after 59 seconds; the wait after the 0 fills the last
// second before TimeIsUp.
host::Routine GameLogic::AnswerTick() {
    while (answerTime > 0) {
        answerTime = SecondsLeft(GetHost().clock->UtcNow(), questionShouldBeAnsweredTime);
        timeLeftToAnswer = answerTime;
        if (!multiplayer) {
            uiScript->SetTimer(answerTime, kSingleAnswerSeconds);
        } else {
            // Without a connection the duel's clock runs on unseen.
            if (mpLogic->hasInternet) uiScript->SetTimer(answerTime, kDuelAnswerSeconds);
            mpLogic->CheckAllPlayersAnswered();
        }
        co_await host::WaitRealtime{1.0f};
    }
    TimeIsUp();
}

// Ends a question whose time ran out. Passing 0 as the chosen answer shows the right one with no
// choice marked. A single player falls back to the safe money, as after a wrong answer, and can
// still be offered a continue.
void GameLogic::TimeIsUp() {
    answerNow = false;
    if (multiplayer) {
        if (mpLogic->hasInternet) {
            uiScript->SetTimer(0, kSingleAnswerSeconds);
            // An answer already given in a duel is judged as usual; otherwise the answers are
            // locked and the time-out sound plays.
            if (mpLogic->playerAnswered) {
                uiScript->ShowCheckAnswer(choosenAnswer, correctAnswer, secondChance);
            } else {
                ActivateAnswers(false, 0, false);
                uiScript->ShowCheckAnswer(0, correctAnswer, false);
                soundScript->PlayOutOfTime();
            }
        }
        mpLogic->CheckAnswers();
        return;
    }
    uiScript->SetTimer(0, kSingleAnswerSeconds);
    // A confirmation still open would accept an answer after the time is up.
    uiScript->ShowInsurancePopup(false);
    ActivateAnswers(false, 0, false);
    uiScript->ShowCheckAnswer(0, correctAnswer, false);
    wonMoney = savedMoney;
    ShowEndGame(true);
    soundScript->PlayOutOfTime();
}

// --- lifelines ---

void GameLogic::UsedClue(const char* name) {
    if (MainAnalytics::_instance) MainAnalytics::_instance->SendUsedClue(name);
}

namespace {

// The button rule shared by the four slots: the free use at once, the second through a
// rewarded video outside a duel, nothing more; a slot already used on this question waits
// for the next one.
template <class Apply, class Video>
void PressSlot(GameLogic& logic, LifelineSlot slot, int32_t used, Apply apply, Video video) {
    // The counter rises in the lifeline itself, not here. The free use makes it 1, the next
    // question reopens the slot with a video mark, and the rewarded use makes it 2, after which
    // presses do nothing. A video that gives no reward leaves the counter at 1.
    if (!logic.answerNow || !logic.round.SlotUsable(slot)) return;
    if (used == 0) {
        apply();
        return;
    }
    if (logic.multiplayer || used >= 2) return;
    if (AdsSingleton* ads = AdsSingleton::_instance) video(*ads);
}

}  // namespace

void GameLogic::UseHintFiftyFifty() {
    PressSlot(
        *this, LifelineSlot::Fifty, usedFiftyHint, [this] { FiftyFifty(); },
        [this](AdsSingleton& ads) {
            // The note comes before the ad call, so the reward is compared with the question on
            // which the button was pressed.
            NoteRewardVideo(ads);
            ads.ShowRewardedAdForFiftyHint();
        });
}

void GameLogic::UseHintZal() {
    PressSlot(
        *this, LifelineSlot::Zal, usedZalHint, [this] { ZalHint(); },
        [this](AdsSingleton& ads) {
            NoteRewardVideo(ads);
            ads.ShowRewardedAdForZalHint();
        });
}

void GameLogic::UseHintCall() {
    PressSlot(
        *this, LifelineSlot::Call, usedCallHint, [this] { CallFriend(); },
        [this](AdsSingleton& ads) {
            NoteRewardVideo(ads);
            ads.ShowRewardedAdForCallHint();
        });
}

// Second chance, question replacement and timer freeze share one button, one slot and one counter,
// since each mode offers a single one of them. Using it in any form spends the same two uses.
void GameLogic::UseHintSecondChance() {
    PressSlot(
        *this, LifelineSlot::Chance, usedChanceHint, [this] { SecondChance(); },
        [this](AdsSingleton& ads) {
            NoteRewardVideo(ads);
            ads.ShowRewardedAdForChanceHint();
        });
}

void GameLogic::UseHintReplaceQuestion() {
    PressSlot(
        *this, LifelineSlot::Chance, usedChanceHint, [this] { ReplaceQuestion(); },
        [this](AdsSingleton& ads) {
            NoteRewardVideo(ads);
            ads.ShowRewardedAdForReplaceHint();
        });
}

void GameLogic::UseHintFreezeTimer() {
    PressSlot(
        *this, LifelineSlot::Chance, usedChanceHint, [this] { FreezeTimer(); },
        [this](AdsSingleton& ads) {
            NoteRewardVideo(ads);
            ads.ShowRewardedAdForFreezeHint();
        });
}

void GameLogic::UseHintEye() {
    if (!answerNow) return;
    UsedClue("mp eye");
    soundScript->PlayHint();
    ++usedChanceHint;
    round.SetSlotUsable(LifelineSlot::Chance, false);
    uiScript->UseEye();
    mpLogic->playerIsWaitingForPlayerToAnswer = true;
}

// Like the other lifelines, it raises its counter and closes its slot before it acts, whether it
// was pressed or came as a reward.
void GameLogic::FiftyFifty() {
    UsedClue("fifty-fifty");
    soundScript->PlayHint50x50();
    ++usedFiftyHint;
    round.SetSlotUsable(LifelineSlot::Fifty, false);
    const std::vector<int> removed = FiftyFiftyAnswersToRemove(correctAnswer, *GetHost().random);
    if (removed.size() != 2) ReportBadQuestion("[DEBUG] UseFiftyFifty| answers.Count != 2", 0);
    // The round is told as well as the screen, because a later audience poll reads the usable
    // answers from the round.
    round.RemoveAnswers(removed);
    uiScript->UseFiftyFifty(removed);
}

void GameLogic::ZalHint() {
    UsedClue("zal");
    soundScript->PlayHintZal();
    ++usedZalHint;
    round.SetSlotUsable(LifelineSlot::Zal, false);
    // The usable answers are passed in so that the audience gives no votes to wrong answers
    // already taken away.
    round.zalShares = ZalShares(correctAnswer, questionNo, round.answerUsable, *GetHost().random);
    uiScript->UseZal(round.zalShares);
}

void GameLogic::CallFriend() {
    UsedClue("call friend");
    soundScript->PlayHintCall();
    ++usedCallHint;
    round.SetSlotUsable(LifelineSlot::Call, false);
    uiScript->UseCall(correctAnswer, questStr);
}

void GameLogic::SecondChance() {
    UsedClue("second chance");
    soundScript->PlayHint();
    ++usedChanceHint;
    // CheckAnswer reads this flag to forgive one miss and lowers it after either verdict.
    secondChance = true;
    round.SetSlotUsable(LifelineSlot::Chance, false);
    uiScript->UseSecondChance();
}

// Swaps the question on screen for another of the same difficulty. questionNo, the running timer
// and answerNow are left as they are, so the new question is answered in the time that remained.
void GameLogic::ReplaceQuestion() {
    UsedClue("replace question");
    soundScript->PlayHint();
    ++usedChanceHint;
    round.SetSlotUsable(LifelineSlot::Chance, false);
    uiScript->UseReplaceQuestion();
    QuestionsHolder* bank = QuestionsHolder::_instance;
    std::shared_ptr<Quest> quest = bank ? bank->GetQuestionForDifficulty(questionNo) : nullptr;
    if (!CheckRecord(quest.get(), "replace")) {
        // The question on screen stays and can still be answered.
        host::Log::Error(kTag, "no question of difficulty " + std::to_string(questionNo) +
                                   " in edition " + Edition() + " to replace the one on screen");
        return;
    }
    currentQuestion = std::move(quest);
    Quest& replaced = *currentQuestion;
    // A miss made on the old question must not lock an answer of the new one.
    secondChanceChoosenAnswer = 0;
    curQuestId = replaced.id;
    questStr = replaced.q;
    correctAnswer = ShuffleAnswers(replaced, *GetHost().random);
    PresentQuestion();
    HideLifelinesOnAnswers();
}

void GameLogic::FreezeTimer() {
    UsedClue("freeze timer");
    soundScript->PlayHint();
    ++usedChanceHint;
    round.SetSlotUsable(LifelineSlot::Chance, false);
    uiScript->UseFreezeTimer();
    // The tick is gone for the rest of this question, so its time can't run out. LoadQuestion
    // starts a new one for the next.
    StopTimer();
}

// Chooses what the shared fourth button does. A duel is tested first because it overrides the
// mode. An unknown mode passes on an empty list and an empty function.
void GameLogic::SetChanceButtonMode() {
    std::vector<std::string> actions;
    std::function<void()> onClick;
    auto bind = [&](const char* operation, void (GameLogic::*fn)()) {
        // The action is given both as a name, for lookup, and as a function to call on a press.
        // Both are made from one operation so that they can't drift apart.
        actions.push_back(Name() + "." + operation);
        onClick = [this, fn] { (this->*fn)(); };
    };
    if (multiplayer)
        bind("UseHintEye", &GameLogic::UseHintEye);
    else if (gameMode == "classic" || gameMode == "daily")
        bind("UseHintSecondChance", &GameLogic::UseHintSecondChance);
    else if (gameMode == "original")
        bind("UseHintReplaceQuestion", &GameLogic::UseHintReplaceQuestion);
    else if (gameMode == "time")
        bind("UseHintFreezeTimer", &GameLogic::UseHintFreezeTimer);
    uiScript->BindChanceButton(std::move(actions), std::move(onClick));
    uiScript->SetChanceButtonSprite(gameMode, multiplayer);
}

void GameLogic::ActivateHintsButton() {
    // The order must match that of round.slotUsable, since one index serves both.
    const std::array<int32_t, 4> counters = {usedFiftyHint, usedZalHint, usedCallHint,
                                             usedChanceHint};
    std::array<bool, 4> reopened{}, videoIcon{};
    for (size_t i = 0; i < counters.size(); ++i) {
        const int32_t used = counters[i];
        // A spent slot keeps what its last use left: disabled, with its used mark.
        if (multiplayer ? used != 0 : used > 1) continue;
        reopened[i] = true;
        round.slotUsable[i] = true;
        videoIcon[i] = !multiplayer && used == 1;
    }
    uiScript->ActivateHintsButton(reopened, videoIcon);
}

void GameLogic::HideLifelinesOnAnswers() { uiScript->HideLifelinesOnAnswers(); }

// --- console ---

void GameLogic::WriteState(nlohmann::json& out) const {
    out["gameMode"] = gameMode;
    out["questionNo"] = questionNo;
    out["curQuestId"] = curQuestId;
    out["passedQuestion"] = passedQuestion;
    out["choosenAnswer"] = choosenAnswer;
    out["correctAnswer"] = correctAnswer;
    out["secondChance"] = secondChance;
    out["secondChanceChoosenAnswer"] = secondChanceChoosenAnswer;
    out["questStr"] = questStr;
    out["curMoney"] = curMoney;
    out["savedMoney"] = savedMoney;
    out["wonMoney"] = wonMoney;
    out["answerTime"] = answerTime;
    out["timerRoutine"] = timerRoutine.Running();
    out["checkAnswerRoutine"] = checkAnswerRoutine.Running();
    out["questionShouldBeAnsweredTime"] = host::FormatIso8601(questionShouldBeAnsweredTime);
    out["tillNextVideo"] = tillNextVideo;
    out["lastAdInterstitial"] = lastAdInterstitial;
    out["myAdInterstitialShowed"] = myAdInterstitialShowed;
    out["usedZalHint"] = usedZalHint;
    out["usedChanceHint"] = usedChanceHint;
    out["usedFiftyHint"] = usedFiftyHint;
    out["usedCallHint"] = usedCallHint;
    out["usedVideoAdHint"] = usedVideoAdHint;
    out["answerNow"] = answerNow;
    out["tookMoney"] = tookMoney;
    out["multiplayer"] = multiplayer;
    if (currentQuestion)
        out["currentQuestion"] = {
            {"id", currentQuestion->id}, {"q", currentQuestion->q},   {"a1", currentQuestion->a1},
            {"a2", currentQuestion->a2}, {"a3", currentQuestion->a3}, {"a4", currentQuestion->a4},
            {"d", currentQuestion->d},   {"c", currentQuestion->c},   {"p", currentQuestion->p}};
    else
        out["currentQuestion"] = nullptr;
    out["timeLeftToAnswer"] = timeLeftToAnswer;
    out["tempChoosenAnswer"] = tempChoosenAnswer;
    out["shouldContinueGame"] = shouldContinueGame;
    out["forFiftyHint"] = forFiftyHint;
    out["forZalHint"] = forZalHint;
    out["forCallHint"] = forCallHint;
    out["forChanceHint"] = forChanceHint;
    out["forReplaceHint"] = forReplaceHint;
    out["forFreezeHint"] = forFreezeHint;
}

namespace {

// One whole-number argument of an action.
bool IntArg(const std::vector<std::string>& args, int& out) {
    if (args.size() != 1 || args[0].empty()) return false;
    char* end = nullptr;
    long v = std::strtol(args[0].c_str(), &end, 10);
    // Text left after the number, as in "3x", is refused. A number too large for long comes back
    // as its limit, which the range refuses on platforms where long is wider than a million.
    if (*end || v < -1000000 || v > 1000000) return false;
    out = static_cast<int>(v);
    return true;
}

}  // namespace

// Makes the game's operations callable by name with text arguments. The handlers refer to this
// object, so it must outlive their registration.
void GameLogic::RegisterActions(host::Engine& engine) {
    GameLogic& logic = *this;
    // Earlier handlers may refer to another GameLogic, so they are removed before these take the
    // same names.
    engine.UnregisterActionsWithPrefix("GameLogic.");
    auto plain = [&](const char* name, void (GameLogic::*op)()) {
        engine.RegisterAction(std::string("GameLogic.") + name,
                              [&logic, op](const std::vector<std::string>&) { (logic.*op)(); });
    };
    auto withInt = [&](const char* name, void (GameLogic::*op)(int)) {
        engine.RegisterAction(
            std::string("GameLogic.") + name,
            [&logic, op, name](const std::vector<std::string>& a) {
                int v = 0;
                if (!IntArg(a, v)) {
                    host::Log::Error("GameLogic", std::string(name) + " takes one whole number");
                    return;
                }
                (logic.*op)(v);
            });
    };
    engine.RegisterAction("GameLogic.SetGameMode", [&logic](const std::vector<std::string>& a) {
        logic.SetGameMode(a.empty() ? std::string() : a[0]);
    });
    engine.RegisterAction("GameLogic.NewGame", [&logic](const std::vector<std::string>& a) {
        // Just the word "true" starts a duel; a missing or different argument starts a single
        // game.
        logic.NewGame(!a.empty() && a[0] == "true");
    });
    engine.RegisterAction("GameLogic.ContinueGame", [&logic](const std::vector<std::string>& a) {
        // The default is the other way round here: without an argument the money alert is hidden
        // too, and "false" alone prevents it.
        logic.ContinueGame(a.empty() || a[0] != "false");
    });
    withInt("ChooseAnswer", &GameLogic::ChooseAnswer);
    withInt("AgreedAnswer", &GameLogic::AgreedAnswer);
    withInt("LikeQuestion", &GameLogic::LikeQuestion);
    plain("ShowTakeMoneyAlert", &GameLogic::ShowTakeMoneyAlert);
    plain("TakeMoney", &GameLogic::TakeMoney);
    plain("GameOver", &GameLogic::GameOver);
    plain("UseRewardedVideoToContinue", &GameLogic::UseRewardedVideoToContinue);
    plain("SendBadQuestion", &GameLogic::SendBadQuestion);
    plain("StartTimer", &GameLogic::StartTimer);
    plain("UseHintFiftyFifty", &GameLogic::UseHintFiftyFifty);
    plain("UseHintZal", &GameLogic::UseHintZal);
    plain("UseHintCall", &GameLogic::UseHintCall);
    plain("UseHintSecondChance", &GameLogic::UseHintSecondChance);
    plain("UseHintReplaceQuestion", &GameLogic::UseHintReplaceQuestion);
    plain("UseHintFreezeTimer", &GameLogic::UseHintFreezeTimer);
}
