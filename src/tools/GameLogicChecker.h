#pragma once
// A development driver of the game scene: plays classic games as fast as the game allows,
// always answering right, to run through many questions and bring out broken question
// records (which the game reports itself) and faults of the game flow. Each game answers
// questions 1 to 14 and is replaced by a new game as soon as question 15 is dealt, so
// question 15 is never answered. It is placed in the game scene only for a test run
// (`velquor --scene playtest`); the game that players run has none.

#include <chrono>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>

#include "host/component.h"
#include "host/routines.h"

class GameLogic;
class GameUI;
class MainMenu;
class MenuUI;
class SoundControl;

class GameLogicChecker : public host::Component {
 public:
    // Links, set by the scene builder; without all of them the run does not start.
    MenuUI* menuUiScript = nullptr;
    MainMenu* mainMenuScript = nullptr;
    GameUI* gameUiScript = nullptr;
    GameLogic* gameLogicScript = nullptr;
    SoundControl* soundScript = nullptr;

    // The games a run plays: the counter starts from it.
    int32_t gamesToPlay = 2000;
    // Once finished, asks the app to quit (a run from the command line ends by itself).
    bool quitWhenFinished = false;

    // The games still to play.
    int32_t counter = 0;
    // Questions answered by the run, for its rate.
    int64_t answeredQuestions = 0;
    bool finished = false;

    void Start() override;
    void WriteState(nlohmann::json& out) const override;

    // The steps the game takes for a confirmed tap, with the right answer forced and the
    // answer judged at once (test mode).
    void ChooseRightAnswer();

    static constexpr const char* kFinishedLine =
        "==================Finished===================================";

 private:
    host::Routine TestRoutine();
    void ReportRate() const;

    host::RoutineHandle testRoutine_;
    std::chrono::steady_clock::time_point startedAt_{};
};
