/*
 * Drives the menu and then the game from one coroutine that looks at questionNo after its pauses
 * to decide the next step. Below question 15 it answers through ChooseRightAnswer and moves the
 * game on; at 15 it starts a new game and counts one off. When the count runs out it sets
 * finished, logs the rate and may quit the app.
 */
#include "tools/GameLogicChecker.h"

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "audio/SoundControl.h"
#include "game/GameLogic.h"
#include "game/GameUI.h"
#include "host/app.h"
#include "host/host.h"
#include "host/log.h"
#include "menu/MainMenu.h"
#include "menu/MenuUI.h"

namespace {
constexpr const char* kTag = "GameLogicChecker";
constexpr int kLastQuestion = 15;
}  // namespace

void GameLogicChecker::Start() {
    // Checked before the coroutine starts, because TestRoutine and ChooseRightAnswer use these
    // links without testing them.
    if (!menuUiScript || !mainMenuScript || !gameUiScript || !gameLogicScript || !soundScript) {
        host::Log::Error(kTag, "the menu, the game or the sound is not linked: no test run");
        return;
    }
    testRoutine_ = StartCoroutine(TestRoutine());
}

host::Routine GameLogicChecker::TestRoutine() {
    GameLogic& logic = *gameLogicScript;
    menuUiScript->ShowGameModsWindow(true);
    co_await host::WaitSeconds{0.5f};
    mainMenuScript->ChooseGameMode("classic");
    co_await host::WaitSeconds{1.0f};
    counter = gamesToPlay;
    // The clock starts after the menu steps and their pauses, so the rate covers play alone.
    startedAt_ = std::chrono::steady_clock::now();
    for (;;) {
        if (logic.questionNo != kLastQuestion) {
            ChooseRightAnswer();
            co_await host::WaitSeconds{0.1f};
            // Looked at again because the game may have moved during the pause; at question 15 the
            // loop goes back to start a new game instead of continuing this one.
            if (logic.questionNo == kLastQuestion) continue;
            logic.ContinueGame(true);
            co_await host::WaitSeconds{0.1f};
            continue;
        }
        co_await host::WaitSeconds{0.2f};
        logic.NewGame(false);
        --counter;
        host::Log::Info(kTag, "TEST NO: " + std::to_string(counter));
        // Tested after the decrement, so the log counts from gamesToPlay - 1 down to 0, and a
        // gamesToPlay of zero or less still plays one game. The new game was already started
        // above, so one is open when the run ends.
        if (counter > 0) continue;
        host::Log::Info(kTag, kFinishedLine);
        finished = true;
        ReportRate();
        if (quitWhenFinished && GetHost().app) GetHost().app->Quit();
        co_return;
    }
}

void GameLogicChecker::ChooseRightAnswer() {
    GameLogic& logic = *gameLogicScript;
    // Read once, so the highlighted answer and the one stored in choosenAnswer are the same
    // whatever the calls in between do.
    const int answer = logic.correctAnswer;
    gameUiScript->canShowQuestAnimation = true;
    gameUiScript->HighlightAnswer(answer, 0);
    gameUiScript->ShowMenuMoneyButtons(false);
    logic.answerNow = false;
    soundScript->StopGameSounds();
    soundScript->PlayChooseQuest(logic.questionNo);
    if (logic.timerRoutine) logic.timerRoutine.Stop();
    logic.choosenAnswer = answer;
    // Starts CheckAnswer(true) and keeps its handle in checkAnswerRoutine.
    logic.StartTickToCheckAnswers(true);
    ++answeredQuestions;
}

void GameLogicChecker::ReportRate() const {
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - startedAt_).count();
    char rate[160];
    std::snprintf(rate, sizeof rate,
                  "%d games, %lld questions answered in %.2f s of real time: %.0f questions/s",
                  gamesToPlay, static_cast<long long>(answeredQuestions), seconds,
                  seconds > 0 ? static_cast<double>(answeredQuestions) / seconds : 0.0);
    host::Log::Info(kTag, rate);
}

void GameLogicChecker::WriteState(nlohmann::json& out) const {
    out["gamesToPlay"] = gamesToPlay;
    out["counter"] = counter;
    out["answeredQuestions"] = answeredQuestions;
    out["finished"] = finished;
}
