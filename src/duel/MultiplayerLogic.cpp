/*
 * Runs a duel against a made-up opponent, from the search to the paid result. StartMP resets the
 * match and SearchRoutine begins it; each question then passes through CheckForQuestion,
 * BotThinks, CheckAllPlayersAnswered and CheckAnswers, which loads the next one or calls QuitMp.
 * The hasInternet flag decides whether a result reaches the screen at once or waits in
 * offlineQueue, which StartQueue replays on reconnection. The mpStatus text marks the current
 * step, and is empty when there is nothing to interrupt. mpUIScript is used without a null test,
 * so it must point at a screen, DuelScreen::None() at the least.
 */
#include "duel/MultiplayerLogic.h"

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <utility>

#include "audio/SoundControl.h"
#include "game/GameLogic.h"
#include "game/GameUI.h"
#include "host/engine.h"
#include "host/host.h"
#include "host/log.h"
#include "host/random.h"
#include "host/reachability.h"
#include "host/save_batch.h"
#include "host/secure_prefs.h"
#include "localisation/Localisation.h"
#include "online/CloudProfileSingleton.h"
#include "online/LeaderboardsGP.h"
#include "progression/GameStats.h"

namespace {

constexpr std::string_view kTag = "MultiplayerLogic";

// Values of mpStatus. ReceivedNoInternet branches on them: a search is cancelled, while checking
// and waiting for the next question get a fixed estimate of one second.
constexpr const char* kSearching = "searching opponents";
constexpr const char* kShowQuestion = "show question";
constexpr const char* kBotThinking = "bot thinking";
constexpr const char* kBotWaiting = "bot waiting for player answer";
constexpr const char* kBotAnswered = "bot answered";
constexpr const char* kWaitingForCheck = "waiting for check the answers";
constexpr const char* kChecking = "checking answers";
constexpr const char* kWaitingForQuestion = "waiting for question";

constexpr int kLastQuestion = 12;
// With 15 retries a second apart the connection is tested up to 16 times, the first time before
// any retry.
constexpr int kSearchRetries = 15;

// How the bot thinks about a question of one difficulty: the seconds until it acts (a
// uniform integer, both ends included) and the per-cent chance that it reaches for a lifeline.
struct Thinking {
    int minSeconds;
    int maxSeconds;
    int lifelineChance;
};

// A difficulty outside 1 to 12 gets a fixed 30 seconds and no lifeline chance of its own, though
// ChooseBotPlan still adds the loser's bonus.
Thinking ThinkingFor(int difficulty) {
    switch (difficulty) {
        case 1:
        case 2:
        case 3:
            return {3, 5, 9};
        case 4:
            return {5, 9, 25};
        case 5:
            return {6, 10, 40};
        case 6:
            return {6, 11, 60};
        case 7:
            return {6, 11, 70};
        case 8:
            return {6, 11, 80};
        case 9:
        case 10:
        case 11:
        case 12:
            return {6, 11, 100};
        default:
            return {30, 30, 0};
    }
}

// A per-cent chance that is tested first, so it holds at every difficulty and is not changed by
// the bonus below.
constexpr int kRunOutChance = 2;
// Added to the table's chance for a bot marked to lose: difficulty 4 goes from 25 to 75, and
// difficulty 9 from 100 to 150, which acts as 100.
constexpr int kLoserLifelineBonus = 50;

// Lifeline numbers as the duel screen's badge knows them.
constexpr int kFifty = 0, kZal = 1, kCall = 2, kEye = 3;

// A right answer on one of these questions fixes the sum won so far as the prize for a player who
// later runs out of lives or disconnects.
bool SafeHaven(int questionNo) { return questionNo == 3 || questionNo == 8 || questionNo == 12; }

}  // namespace

void MultiplayerLogic::RegisterActions(host::Engine& engine) {
    using Args = std::vector<std::string>;
    // Builds names such as "MultiplayerLogic.StartMP". The actions ignore their arguments and hold
    // this, so the object must outlive the engine's use of them.
    auto plain = [&](const char* name, void (MultiplayerLogic::*op)()) {
        engine.RegisterAction(std::string("MultiplayerLogic.") + name,
                              [this, op](const Args&) { (this->*op)(); });
    };
    plain("StartMP", &MultiplayerLogic::StartMP);
    plain("CancelSearchForOpponents", &MultiplayerLogic::CancelSearchForOpponents);
    plain("Reconnect", &MultiplayerLogic::Reconnect);
    plain("CancelReconnect", &MultiplayerLogic::CancelReconnect);
    plain("CloseResult", &MultiplayerLogic::CloseResult);
}

// --- the match ---

void MultiplayerLogic::StartMP() {
    giveOnlySafeMoney = false;
    playersNo = 2;
    playerLives = 2;
    playerWonMoney = 0;
    playerSafeMoney = 0;
    masterOfTheGame = true;
    // Left true from the last match, this would make QuitMp drop the new match's ending without
    // paying it.
    resultPaid_ = false;
    // Entries of the last match would otherwise be replayed into this one.
    offlineQueue.clear();
    CreateBot();
    host::Reachability* reach = GetHost().reachability;
    // Nothing has been checked yet right after start: the search itself tests the
    // connection at its end, so only a connection known to be down stops the duel here.
    const bool unknown = reach && reach->Status() == host::ReachabilityStatus::Pending;
    if (ThereIsInternet(true) || unknown)
        SearchOpponents();
    else
        CancelSearchForOpponents();
}

void MultiplayerLogic::SearchOpponents() {
    // The watchdog's one-time check restarts a search; a match under way has none to restart.
    if (matchRunning_) {
        host::Log::Warning(kTag, "no search while a match runs");
        return;
    }
    mpStatus = kSearching;
    mpUIScript->ShowSearchingOpponents();
    // A search already under way goes on: a second one would start a second match.
    if (!findOpponentEnum.Running()) findOpponentEnum = StartCoroutine(SearchRoutine());
}

host::Routine MultiplayerLogic::SearchRoutine() {
    // When StartMP began the search, CreateBot has already made the opponent, so these 4 to 10
    // seconds are a plain wait.
    co_await host::WaitSeconds{GetHost().random->Range(4.0f, 10.0f)};
    int retries = kSearchRetries;
    while (true) {
        // Passing true sets the flag without the reactions to a change, as no match runs yet whose
        // queue or countdown would need them.
        if (ThereIsInternet(true)) {
            mpUIScript->ShowMpAlert(false);
            mpUIScript->LoadInGameUI();
            if (gameUIScript) gameUIScript->ShowGame(true);
            if (logicScript) logicScript->NewGame(true);
            matchRunning_ = true;
            // The draws 0, 1 and 2 pass, so the bot is set to leave early in 3 matches of 100,
            // with a number from 1 to 12.
            if (GetHost().random->Range(0, 100) <= 2) {
                shouldQuit = true;
                questWhenQuit = GetHost().random->Range(1, kLastQuestion + 1);
            } else {
                shouldQuit = false;
                questWhenQuit = 0;
            }
            CheckForQuestion();
            co_return;
        }
        // Reached when the test after the last retry has failed too. The cancel has hidden the
        // alert by then, so this message has to come after it.
        if (retries == 0) {
            // The search gave up: the player is told why rather than left looking at nothing.
            mpUIScript->ShowNoInternet(false);
            co_return;
        }
        co_await host::WaitSeconds{1.0f};
        // The cancel stops this routine at its next wait: the test above still runs once.
        if (--retries == 0) CancelSearchForOpponents();
    }
}

void MultiplayerLogic::CancelSearchForOpponents() {
    if (menuCanPress) menuCanPress();
    hasInternet = false;
    // With an empty status, ReceivedNoInternet and OnApplicationPause ignore later changes until a
    // new search begins.
    mpStatus.clear();
    StopCountToDisconnect();
    mpUIScript->ShowMpAlert(false);
    findOpponentEnum.Stop();
}

void MultiplayerLogic::CheckForQuestion() {
    mpStatus = kShowQuestion;
    ThereIsInternet(false);
    botAnswered = false;
    answeredPlayers = 0;
    // 0 matches no answer from 1 to 4, so a bot that has not answered by the check is judged
    // wrong.
    botAnswer = 0;
    botIsWaitingForPlayerToAnswer = false;
    playerIsWaitingForPlayerToAnswer = false;
    playerAnswered = false;
    if (logicScript) logicScript->ChooseQuestion();
    if (gameUIScript) gameUIScript->ShowMenuMoneyButtons(true);
}

// Only the difficulty matters to the bot: it selects the row in ThinkingFor.
void MultiplayerLogic::SendQuestionNo(int32_t /*questionNo*/, int32_t difficulty) {
    StartBotAnswer(difficulty);
}

// Reads the answer flags and moves the question on. Once both sides have answered, the timer stops
// and the check is started; if only the bot has, a player who waits for its choice is shown it. A
// bot that itself waits for the player is made to answer here.
void MultiplayerLogic::CheckAllPlayersAnswered() {
    if (!logicScript) return;
    if (botAnswered) {
        ThereIsInternet(false);
        if (playerAnswered) {
            logicScript->StopTimer();
            mpStatus = kWaitingForCheck;
            logicScript->StartTickToCheckAnswers(false);
        } else if (playerIsWaitingForPlayerToAnswer && firstBot) {
            logicScript->HintEye(botAnswer, firstBot->avatarId);
        }
    } else if (botIsWaitingForPlayerToAnswer) {
        // With two seconds or less on the clock a waiting bot guesses, or the question could end
        // with its answer still 0.
        if (logicScript->timeLeftToAnswer <= 2) {
            BotGiveRandomAnswer(false);
        } else if (playerAnswered) {
            botAnswerEnum = StartCoroutine(BotAnswerAfterPlayer(1));
        }
    }
}

// Judges the bot first and then the player against the same correct answer. hasInternet is read
// again at each step, because BotQuitTheGame ends the match through QuitMp, which clears the flag.
// The next question loads only if neither side has run out of lives.
void MultiplayerLogic::CheckAnswers() {
    if (!logicScript || !firstBot) return;
    if (!matchRunning_) {
        host::Log::Warning(kTag, "an answer check with no match running is ignored");
        return;
    }
    mpStatus = kChecking;
    // Stopped before judging, or the bot could still change botAnswer after it was compared.
    botThinkingEnum.Stop();
    if (hasInternet) logicScript->HintEye(botAnswer, firstBot->avatarId);
    if (soundScript) soundScript->StopGameSounds();

    BotProfile& bot = *firstBot;
    const int questionNo = logicScript->questionNo;
    const int32_t correct = logicScript->correctAnswer;
    const int32_t amount = logicScript->GetMoneyForQuestion(questionNo);
    bool goOn = false;
    if (botAnswer == correct) {
        bot.moneyWon += amount;
        if (hasInternet)
            mpUIScript->GiveOpponentMoney(bot.moneyWon);
        else
            AddToQueue("GiveOpponentMoney");
        goOn = true;
    } else {
        // Starting from 2, the first two wrong answers leave 1 and 0 lives; the third gives -1 and
        // puts the bot out. The player's lives work the same way.
        --bot.livesLeft;
        if (bot.livesLeft < 0) {
            if (hasInternet)
                BotQuitTheGame();
            else
                AddToQueue("BotQuitTheGame");
        } else {
            if (hasInternet)
                mpUIScript->AnimateOpponentLostLife(bot.livesLeft);
            else
                AddToQueue("AnimateOpponentLostLife");
            goOn = true;
        }
    }

    bool lastRight = false;
    if (logicScript->choosenAnswer == correct) {
        playerWonMoney += amount;
        // Taken after the amount is added, so the haven's own question counts: 300 won before and
        // 200 for question 3 make 500 safe.
        if (SafeHaven(questionNo)) playerSafeMoney = playerWonMoney;
        lastRight = questionNo == kLastQuestion;
        if (hasInternet) {
            mpUIScript->GivePlayerMoney(playerWonMoney);
            if (gameUIScript) gameUIScript->SetDividers(logicScript->passedQuestion, false);
        } else {
            // The number, as in "GivePlayerMoney7", is not read on replay; StartQueue matches the
            // beginning and shows the total of that moment.
            AddToQueue("GivePlayerMoney" + std::to_string(questionNo));
        }
    } else {
        --playerLives;
        if (playerLives < 0) {
            // Must be set before QuitMp, which then pays playerSafeMoney in place of the full sum.
            giveOnlySafeMoney = true;
            QuitMp(1, Localised("noMoreLives"), false);
            return;
        }
        if (hasInternet)
            mpUIScript->AnimateLocalPlayerLostLife(playerLives);
        else
            AddToQueue("AnimateLocalPlayerLostLife");
    }

    // False only when the bot is out of lives. Its exit has then ended the match or waits in the
    // queue, so no further question may load.
    if (!goOn) return;
    if (questionNo >= kLastQuestion) {
        // Only the sums decide after the last question: 900 against 700 gives 0, 700 against 900
        // gives 1, and equal sums give 2, whatever lives are left.
        const int32_t winner = playerWonMoney == bot.moneyWon  ? 2
                               : playerWonMoney < bot.moneyWon ? 1
                                                               : 0;
        QuitMp(winner, "", lastRight);
        return;
    }
    // Raised before the pause, so a connection lost during the pause is already reckoned with the
    // new question's number.
    ++logicScript->questionNo;
    WaitAndLoadQuestion();
}

void MultiplayerLogic::WaitAndLoadQuestion() {
    // Keeps a single load pending; two would start two questions one after the other.
    loadNewQuestEnum.Stop();
    loadNewQuestEnum = StartCoroutine(LoadQuestionAfterPause());
}

host::Routine MultiplayerLogic::LoadQuestionAfterPause() {
    mpStatus = kWaitingForQuestion;
    co_await host::WaitSeconds{2.0f};
    CheckForQuestion();
}

// Ends the match: the timer, any waiting check and the duel's routines stop first, so none of them
// acts on a finished match. The ending is then shown and paid when online, or queued when offline.
// resultPaid_ lets only the first online ending of a match through.
void MultiplayerLogic::QuitMp(int32_t whowWon, std::string winCause,
                              bool answeredLastQuestionRight) {
    mpStatus.clear();
    if (logicScript) {
        logicScript->StopTimer();
        // A check step still waiting would judge a question of a match that has ended.
        logicScript->StopCheckAnswer();
    }
    StopCountToDisconnect();
    findOpponentEnum.Stop();
    botThinkingEnum.Stop();
    botAnswerEnum.Stop();
    loadNewQuestEnum.Stop();

    if (hasInternet) {
        if (resultPaid_) {
            // A second ending of one match (both sides out on the same question, or a
            // disconnect after the result) must not record or pay the duel twice.
            host::Log::Warning(kTag, "the match has already ended; ending " +
                                         std::to_string(whowWon) + " is dropped");
        } else {
            resultPaid_ = true;
            matchRunning_ = false;
            // With 700 won, of which 300 is safe, the result screen shows 300 and the bank
            // receives 300.
            if (giveOnlySafeMoney) playerWonMoney = playerSafeMoney;
            const int32_t prize = playerWonMoney;
            mpUIScript->ShowResultScreen(whowWon, winCause, prize, answeredLastQuestionRight);
            host::SecurePrefs& secure = *GetHost().securePrefs;
            // The duel's counters, the bank and the wallet reach the disk together.
            host::SaveBatch batch(GetHost());
            if (GameStats::_instance) GameStats::_instance->AddMultiplayerPlayed(whowWon == 0);
            // The new bank total feeds both the bank check and the leaderboard, which run after
            // the batch has ended.
            const int64_t bank = GameStats::PayPrize(secure, prize);
            if (!batch.End()) host::Log::Error(kTag, "the duel's end was not flushed");
            if (GameStats::_instance) GameStats::_instance->CheckBank(bank);
            if (LeaderboardsGP::_instance) LeaderboardsGP::_instance->OnAddScoreToLeaderBorad(bank);
            if (CloudProfileSingleton::_instance) CloudProfileSingleton::_instance->SetUserData();
        }
    } else {
        // The winner's digit comes first and the cause follows. StartQueue takes the entry apart
        // in that order, so the two places must change together.
        AddToQueue("ShowResultScreen" + std::to_string(whowWon) + winCause);
    }
    // What follows an ending in the same pass, such as the player's part of CheckAnswers after the
    // bot has left, now goes to the queue and not over the result screen.
    hasInternet = false;
}

void MultiplayerLogic::BotQuitTheGame() {
    mpStatus.clear();
    QuitMp(0, Localised("opponentLeft"), false);
}

void MultiplayerLogic::CloseResult() {
    offlineQueue.clear();
    if (gameUIScript) gameUIScript->GoMenu();
    mpUIScript->CloseResultScreen();
}

// --- the bot ---

void MultiplayerLogic::CreateBot() {
    // Since the profile is reused, each of its fields is set again below; a new field needs its
    // reset here too.
    if (!firstBot) firstBot.emplace();
    BotProfile& bot = *firstBot;
    host::Random& random = *GetHost().random;
    char name[16];
    // The upper end is left out, so the names run from Player00010 to Player99999: 11 characters,
    // which fit the buffer with the terminator.
    std::snprintf(name, sizeof name, "Player%05d", random.Range(10, 100000));
    bot.nickname = name;
    const int level = GameStats::_instance ? GameStats::_instance->GetCurrentLevel() : 1;
    // Up to level 4 the bot gets a level from 1 to 4 and an avatar from 1 to 9; above that, a
    // level from 5 to 24 and an avatar from 1 to 50.
    if (level <= 4) {
        bot.botLevel = random.Range(1, 5);
        bot.avatarId = random.Range(1, 10);
    } else {
        bot.botLevel = random.Range(5, 25);
        bot.avatarId = random.Range(1, 51);
    }
    bot.livesLeft = 2;
    bot.hasLifelineFifty = bot.hasLifelineZal = bot.hasLifelineCall = bot.hasLifelineEye = true;
    bot.moneyWon = 0;
    bot.frameId.clear();
    bot.shouldLoose = BotShouldLoose();
    mpUIScript->ShowOpponentUI(bot.nickname, bot.avatarId, bot.botLevel);
}

// Marks the bot to lose while fewer than two duels have been played, and later on an even draw
// once the count stored under kLooseStreakKey has reached 3. Without GameStats the number played
// is taken as 0, so the bot is marked.
bool MultiplayerLogic::BotShouldLoose() const {
    const int played = GameStats::_instance ? GameStats::_instance->numberOfMultiplayerPlayed : 0;
    if (played < 2) return true;
    const host::SecurePrefs& secure = *GetHost().securePrefs;
    if (!secure.HasKey(GameStats::kLooseStreakKey)) return false;
    if (secure.GetInt(GameStats::kLooseStreakKey, 0) < 3) return false;
    return GetHost().random->Range(0, 2) == 0;
}

void MultiplayerLogic::StartBotAnswer(int questDiff) {
    mpStatus = kBotThinking;
    // A plan left over from an earlier question would otherwise answer this one.
    botThinkingEnum.Stop();
    botThinkingEnum = StartCoroutine(BotThinks(questDiff));
}

// Draws the time and the plan without changing the bot. The number r, from 0 to 99, splits the
// cases: at difficulty 4 without the bonus, 0 and 1 run out, 2 to 24 take a lifeline, and 25 to 99
// answer, nine in ten of them with the right answer.
MultiplayerLogic::BotChoice MultiplayerLogic::ChooseBotPlan(int questDiff, const BotProfile& bot,
                                                            host::Random& random) {
    const Thinking table = ThinkingFor(questDiff);
    BotChoice choice;
    choice.seconds = random.Range(table.minSeconds, table.maxSeconds + 1);
    const int chance = table.lifelineChance + (bot.shouldLoose ? kLoserLifelineBonus : 0);
    const int r = random.Range(0, 100);
    if (r < kRunOutChance) {
        choice.plan = BotPlan::RunOut;
    } else if (r < chance) {
        // Packs the lifelines still held to the front, so that one draw picks evenly among them:
        // with only kZal and kEye held, left begins with 1, 3 and count is 2.
        std::array<int, 4> left{};
        int count = 0;
        if (bot.hasLifelineFifty) left[count++] = kFifty;
        if (bot.hasLifelineZal) left[count++] = kZal;
        if (bot.hasLifelineCall) left[count++] = kCall;
        if (bot.hasLifelineEye) left[count++] = kEye;
        if (count == 0) {
            // With every lifeline spent, 4 draws in 100 run out of time and the rest guess.
            choice.plan = random.Range(0, 100) < 4 ? BotPlan::RunOut : BotPlan::Random;
        } else {
            choice.plan = BotPlan::Lifeline;
            choice.lifeline = left[static_cast<size_t>(random.Range(0, count))];
        }
    } else {
        choice.plan = random.Range(0, 100) < 10 ? BotPlan::Random : BotPlan::Right;
    }
    // These two plans replace the table's time with 4 or 5 seconds; Right and RunOut keep it.
    if (choice.plan == BotPlan::Lifeline || choice.plan == BotPlan::Random)
        choice.seconds = random.Range(4, 6);
    return choice;
}

// Waits for the planned moment and then acts on the plan. A lifeline other than kEye adds a second
// wait before the answer. With kEye the routine ends without one, and CheckAllPlayersAnswered gets
// the answer later.
host::Routine MultiplayerLogic::BotThinks(int questDiff) {
    using Plan = BotPlan;
    host::Random& random = *GetHost().random;
    host::Clock& clock = *GetHost().clock;
    botWillContinueThinking = false;
    if (!firstBot) co_return;
    const bool loser = firstBot->shouldLoose;
    const BotChoice choice = ChooseBotPlan(questDiff, *firstBot, random);
    const Plan plan = choice.plan;
    const int lifeline = choice.lifeline;
    const int seconds = choice.seconds;
    if (plan == Plan::Lifeline && lifeline != kEye) botWillContinueThinking = true;
    botShouldAnswerTime = clock.UtcNow() + std::chrono::seconds(seconds);

    // The new question's timer has not started yet: this is what the last one left.
    const int32_t timeLeft = logicScript ? logicScript->timeLeftToAnswer : 0;
    // Extra seconds between a lifeline and the answer: 2 to 4 if at least 6 were left on the
    // clock, 1 if 2 to 5 were left, otherwise none.
    int thinkAgain = 0;
    if (timeLeft >= 6)
        thinkAgain = random.Range(2, 5);
    else if (timeLeft >= 2)
        thinkAgain = 1;
    if (botWillContinueThinking)
        botContinueThinkingAnswerTime = botShouldAnswerTime + std::chrono::seconds(thinkAgain);

    int32_t left = 0;
    // Compares the clock with a fixed deadline once a second. One more second passes after the
    // reading that ends the loop, so the bot acts slightly after its planned time.
    do {
        left = GameLogic::SecondsLeft(clock.UtcNow(), botShouldAnswerTime);
        co_await host::WaitRealtime{1.0f};
    } while (left > 0);

    if (shouldQuit && questDiff == questWhenQuit) {
        BotQuitTheGame();
        co_return;
    }
    bool helpedByFifty = false;
    bool answerRight = plan == Plan::Right;
    switch (plan) {
        case Plan::RunOut:
            // No answer is set, so botAnswer keeps the 0 that CheckForQuestion gave it.
            co_return;
        case Plan::Lifeline: {
            // Offline only the badge is skipped; the lifeline is spent all the same.
            if (ThereIsInternet(false)) mpUIScript->ShowOpponentUsedLifeline(lifeline);
            BotProfile& bot = *firstBot;
            if (lifeline == kFifty) {
                bot.hasLifelineFifty = false;
                helpedByFifty = true;
            } else if (lifeline == kZal) {
                bot.hasLifelineZal = false;
                answerRight = true;
            } else if (lifeline == kCall) {
                bot.hasLifelineCall = false;
                answerRight = true;
            } else {
                bot.hasLifelineEye = false;
                // botWillContinueThinking is false for this lifeline, so the routine ends after
                // the switch and the waiting flag carries the question on.
                BotWaitForPlayersAnswer();
            }
            break;
        }
        case Plan::Random:
            // A bot marked to lose is wrong here for certain, where another would still be right
            // one time in four.
            if (loser)
                BotGiveWrongAnswer();
            else
                BotGiveRandomAnswer(false);
            break;
        case Plan::Right:
            BotGiveRightAnswer();
            break;
    }
    if (!botWillContinueThinking) co_return;

    do {
        left = GameLogic::SecondsLeft(clock.UtcNow(), botContinueThinkingAnswerTime);
        co_await host::WaitRealtime{1.0f};
    } while (left > 0);
    // Set by kZal and kCall, which lead to the right answer even for a bot marked to lose. After
    // kFifty such a bot answers wrong, and another gets the even draw.
    if (answerRight)
        BotGiveRightAnswer();
    else if (loser)
        BotGiveWrongAnswer();
    else
        BotGiveRandomAnswer(helpedByFifty);
}

void MultiplayerLogic::BotGiveRightAnswer() {
    botAnswer = logicScript ? logicScript->correctAnswer : 0;
    mpStatus = kBotAnswered;
    botAnswered = true;
}

void MultiplayerLogic::BotGiveWrongAnswer() {
    // Row correct - 1 holds the three other answers: for a correct answer of 3 the row is 2, 1, 4.
    // A value outside 1 to 4 falls back to the first row.
    static constexpr int kWrong[4][3] = {{2, 3, 4}, {1, 3, 4}, {2, 1, 4}, {2, 3, 1}};
    const int k = GetHost().random->Range(0, 3);
    const int32_t correct = logicScript ? logicScript->correctAnswer : 1;
    botAnswer = correct >= 1 && correct <= 4 ? kWrong[correct - 1][k] : kWrong[0][k];
    mpStatus = kBotAnswered;
    botAnswered = true;
}

// Without the help of kFifty each of the four answers is equally likely. With it, half of the
// draws take the correct answer and the other half one of the remaining three.
void MultiplayerLogic::BotGiveRandomAnswer(bool usedFifty) {
    host::Random& random = *GetHost().random;
    const int32_t correct = logicScript ? logicScript->correctAnswer : 0;
    if (!usedFifty) {
        botAnswer = random.Range(1, 5);
    } else if (random.Range(0, 2) == 0) {
        botAnswer = correct;
    } else {
        int32_t pick = correct;
        // A right answer outside 1..4 would never be drawn: any draw is then wrong.
        while (pick == correct) {
            pick = random.Range(1, 5);
            if (correct < 1 || correct > 4) break;
        }
        botAnswer = pick;
    }
    mpStatus = kBotAnswered;
    botAnswered = true;
}

void MultiplayerLogic::BotWaitForPlayersAnswer() {
    botIsWaitingForPlayerToAnswer = true;
    mpStatus = kBotWaiting;
}

host::Routine MultiplayerLogic::BotAnswerAfterPlayer(int secondsToAnswer) {
    for (int i = 0; i < secondsToAnswer; ++i) co_await host::WaitSeconds{1.0f};
    // Copies the player's choice, right or wrong, as it stands after the pause.
    botAnswer = logicScript ? logicScript->choosenAnswer : 0;
    botAnswered = true;
    mpStatus = kBotAnswered;
}

void MultiplayerLogic::StopBotThinking() { botThinkingEnum.Stop(); }

// --- offline play and reconnection ---

bool MultiplayerLogic::ThereIsInternet(bool startedMp) {
    host::Reachability* reach = GetHost().reachability;
    // A missing service or a connection not yet verified counts as offline.
    const bool up = reach && reach->IsVerified();
    // The flag changes before the reaction: the countdown that a lost connection starts
    // tests the connection at once, and must find the loss already known.
    const bool was = hasInternet;
    hasInternet = up;
    // Only a change brings a reaction: the first success after a loss replays the queue and ends
    // the countdown, and the first failure goes to ReceivedNoInternet. A repeated result does
    // nothing more.
    if (!startedMp) {
        if (up && !was) {
            InternetConnectionEstablished();
            StopCountToDisconnect();
        } else if (!up && was) {
            ReceivedNoInternet(false);
        }
    }
    // A reaction can alter the flag, as QuitMp does when a queued ending is replayed; setting it
    // again keeps it equal to the returned value.
    hasInternet = up;
    return up;
}

// Notes when the connection went and estimates how long the current question would still have run.
// InternetConnectionEstablished uses both to find how much of the absence falls on the next
// question.
void MultiplayerLogic::ReceivedNoInternet(bool fromPause) {
    if (mpStatus == kSearching) {
        CancelSearchForOpponents();
        return;
    }
    if (mpStatus.empty()) return;
    const host::TimePoint now = GetHost().clock->UtcNow();
    leavedApp = now;
    // A pause starts no countdown here, because OnApplicationPause works out what is left of the
    // limit on return.
    if (!fromPause) StartCountToDisconnect(constTimeToDC, false);

    const int questionNo = QuestionNo();
    const double base = CheckPause(questionNo);
    const double timeLeft = logicScript ? logicScript->timeLeftToAnswer : 0;
    // At question 4, with 20 seconds on the clock and no answer from the player, the estimate is
    // 0.3 + 20 + 1 = 21.3 seconds.
    double estimate = 0;
    // Until the clock runs out when the question waits for the player, or for a bot that
    // waits for the player; until the bot acts when only the bot is left to answer.
    const bool untilTimeUp = !playerAnswered || (!botAnswered && !botWillContinueThinking &&
                                                 botIsWaitingForPlayerToAnswer);
    if (mpStatus == kChecking || mpStatus == kWaitingForQuestion)
        estimate = 1;
    else if (untilTimeUp)
        estimate = base + timeLeft + 1;
    else if (botAnswered)
        estimate = base + 1;
    else if (botWillContinueThinking)
        estimate = base + SecondsUntil(botContinueThinkingAnswerTime) + 1;
    else
        estimate = base + SecondsUntil(botShouldAnswerTime) + 1;
    timeLeftToNewQuestion = static_cast<float>(estimate);
}

void MultiplayerLogic::InternetConnectionEstablished() {
    mpUIScript->ShowMpAlert(false);
    if (mpStatus == kSearching) SearchOpponents();
    // Only a connection lost during a match has a time away to take off the next question.
    if (leavedApp != host::TimePoint{}) {
        const double away =
            std::chrono::duration<double>(GetHost().clock->UtcNow() - leavedApp).count();
        // After 30 seconds away with an estimate of 21.3, the next question loses 8.7 seconds; a
        // result below 1, or a negative one, becomes 0.
        const double subtract = away - timeLeftToNewQuestion;
        timeSubstractFromNewQuestion = subtract < 1 ? 0.0f : static_cast<float>(subtract);
        // Cleared so that the same absence is not counted again at the next call.
        leavedApp = {};
    }
    // Must be true before the replay, since QuitMp would put a queued ending back in the queue
    // instead of paying it.
    hasInternet = true;
    StartQueue();
}

void MultiplayerLogic::AddToQueue(std::string actionName) {
    offlineQueue.push_back(std::move(actionName));
}

void MultiplayerLogic::StartQueue() {
    static constexpr std::string_view kPlayerMoney = "GivePlayerMoney";
    static constexpr std::string_view kResult = "ShowResultScreen";
    // Moved out first, because an ending replayed below can lead to new entries, and adding to the
    // vector being walked would invalidate the loop's iterators.
    const std::vector<std::string> entries = std::move(offlineQueue);
    offlineQueue.clear();
    // Money and life entries name an action without its value, so two of one kind both show the
    // present total and not the steps between.
    for (const std::string& entry : entries) {
        if (entry == "DisplayQuestion") {
            if (logicScript) logicScript->DisplayQuestion();
        } else if (entry == "GiveOpponentMoney") {
            if (firstBot) mpUIScript->GiveOpponentMoney(firstBot->moneyWon);
        } else if (entry == "AnimateOpponentLostLife") {
            if (firstBot) mpUIScript->AnimateOpponentLostLife(firstBot->livesLeft);
        } else if (entry == "BotQuitTheGame") {
            BotQuitTheGame();
        } else if (entry.rfind(kPlayerMoney, 0) == 0) {
            mpUIScript->GivePlayerMoney(playerWonMoney);
            if (gameUIScript && logicScript)
                gameUIScript->SetDividers(logicScript->passedQuestion, false);
        } else if (entry == "AnimateLocalPlayerLostLife") {
            mpUIScript->AnimateLocalPlayerLostLife(playerLives);
        } else if (const size_t at = entry.find(kResult); at != std::string::npos) {
            // "ShowResultScreen2" followed by a cause leaves "2" and the cause: winner 2, with the
            // text from the second character on. Without a digit from 0 to 2 the opponent counts
            // as the winner.
            std::string rest = entry;
            rest.erase(at, kResult.size());
            const int32_t winner =
                !rest.empty() && rest[0] >= '0' && rest[0] <= '2' ? rest[0] - '0' : 1;
            QuitMp(winner, rest.empty() ? std::string() : rest.substr(1), false);
        } else {
            host::Log::Warning(kTag, "unknown queued action \"" + entry + "\" is dropped");
        }
    }
    // What the replay queued (an ending met once the duel no longer counts as online) is
    // dropped with the rest.
    offlineQueue.clear();
}

// Sets the moment at which the match is lost. secondsToDc is used only with useCustomSeconds,
// otherwise constTimeToDC applies; a countdown already running keeps its deadline.
void MultiplayerLogic::StartCountToDisconnect(int secondsToDc, bool useCustomSeconds) {
    if (countToDisconnectEnum.Running()) return;
    shouldBeDisconnectedTime = GetHost().clock->UtcNow() +
                               std::chrono::seconds(useCustomSeconds ? secondsToDc : constTimeToDC);
    countToDisconnectEnum = StartCoroutine(WaitForInternet());
}

void MultiplayerLogic::StopCountToDisconnect() { countToDisconnectEnum.Stop(); }

// While offline, tests the connection about every 1.5 seconds and calls CancelReconnect once the
// deadline has passed. The work of coming back, the queue included, is done inside
// ThereIsInternet.
host::Routine MultiplayerLogic::WaitForInternet() {
    int32_t remaining = constTimeToDC;
    while (true) {
        if (remaining <= 0) {
            CancelReconnect();
            co_return;
        }
        if (ThereIsInternet(false)) {
            co_await host::WaitRealtime{0.5f};
            continue;
        }
        remaining = GameLogic::SecondsLeft(GetHost().clock->UtcNow(), shouldBeDisconnectedTime);
        co_await host::WaitRealtime{1.0f};
        co_await host::WaitRealtime{0.5f};
    }
}

void MultiplayerLogic::CancelReconnect() {
    if (!matchRunning_) {
        // The no-internet alert of a search has this control too: with no match to lose it
        // only ends the search.
        CancelSearchForOpponents();
        return;
    }
    // Counted as online so that QuitMp shows and pays the loss now instead of queuing it; the next
    // flag limits the prize to the safe sum.
    hasInternet = true;
    giveOnlySafeMoney = true;
    QuitMp(1, Localised("disconnected"), false);
}

void MultiplayerLogic::Reconnect() {
    mpUIScript->ShowReconnecting();
    // Only asks for a fresh check. A later ThereIsInternet(false) picks up its result and resumes
    // the duel.
    if (host::Reachability* reach = GetHost().reachability) reach->Refresh();
}

// Treats a pause as a lost connection. On return the absence is taken off the limit: 4 seconds
// away leave constTimeToDC minus 4, and a longer absence than the limit loses the match at once. A
// search cancelled by the pause has left an empty status, so the return ignores it.
void MultiplayerLogic::OnApplicationPause(bool paused) {
    if (mpStatus.empty()) return;
    if (paused) {
        // Already offline: the time in leavedApp from the first loss has to stand.
        if (!hasInternet) return;
        hasInternet = false;
        ReceivedNoInternet(true);
        return;
    }
    const auto away =
        std::chrono::duration_cast<std::chrono::seconds>(GetHost().clock->UtcNow() - leavedApp)
            .count();
    if (away <= constTimeToDC)
        StartCountToDisconnect(static_cast<int>(constTimeToDC - away), true);
    else
        CancelReconnect();
}

// --- helpers ---

double MultiplayerLogic::SecondsUntil(host::TimePoint when) const {
    // Negative once the moment has passed, which shortens the estimate in ReceivedNoInternet.
    return std::chrono::duration<double>(when - GetHost().clock->UtcNow()).count();
}

float MultiplayerLogic::CheckPause(int questionNo) {
    if (questionNo <= 5) return 0.3f;
    if (questionNo <= 10) return 1.0f;
    return 1.5f;
}

int MultiplayerLogic::QuestionNo() const { return logicScript ? logicScript->questionNo : 0; }

std::string MultiplayerLogic::Localised(const char* key) const {
    // Without a Localisation the key itself is shown.
    return Localisation::_instance ? Localisation::_instance->GetLocalisedValue(key) : key;
}

void MultiplayerLogic::WriteState(nlohmann::json& out) const {
    out["mpStatus"] = mpStatus;
    out["hasInternet"] = hasInternet;
    out["findOpponentEnumRunning"] = findOpponentEnumRunning();
    out["botThinkingEnumRunning"] = botThinkingEnumRunning();
    out["botAnswerEnumRunning"] = botAnswerEnumRunning();
    out["loadNewQuestEnumRunning"] = loadNewQuestEnumRunning();
    out["countToDisconnectEnumRunning"] = countToDisconnectEnumRunning();
    out["playersNo"] = playersNo;
    out["masterOfTheGame"] = masterOfTheGame;
    out["answeredPlayers"] = answeredPlayers;
    out["shouldQuit"] = shouldQuit;
    out["questWhenQuit"] = questWhenQuit;
    out["botAnswered"] = botAnswered;
    out["botAnswer"] = botAnswer;
    out["botWillContinueThinking"] = botWillContinueThinking;
    out["botShouldAnswerTime"] = host::FormatIso8601(botShouldAnswerTime);
    out["botContinueThinkingAnswerTime"] = host::FormatIso8601(botContinueThinkingAnswerTime);
    out["botIsWaitingForPlayerToAnswer"] = botIsWaitingForPlayerToAnswer;
    out["playerIsWaitingForPlayerToAnswer"] = playerIsWaitingForPlayerToAnswer;
    out["playerAnswered"] = playerAnswered;
    out["playerLives"] = playerLives;
    out["playerWonMoney"] = playerWonMoney;
    out["playerSafeMoney"] = playerSafeMoney;
    out["giveOnlySafeMoney"] = giveOnlySafeMoney;
    out["offlineQueue"] = offlineQueue;
    out["constTimeToDC"] = constTimeToDC;
    out["timeLeftToNewQuestion"] = timeLeftToNewQuestion;
    out["timeSubstractFromNewQuestion"] = timeSubstractFromNewQuestion;
    // The entry is present only once CreateBot has made a bot.
    if (firstBot) firstBot->WriteState(out["firstBot"]);
}
