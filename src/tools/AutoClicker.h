#pragma once
// A development driver of the game scene: plays an endless series of one-question games
// that are always lost, tapping a wrong answer, ending the game and starting the next, a
// second of game time apart. It is placed in the game scene only for a test run
// (`velquor --scene autoclicker`); disabling it stops its loop at once.

#include <nlohmann/json_fwd.hpp>

#include "host/component.h"
#include "host/routines.h"

class AutoClicker : public host::Component {
 public:
    host::RoutineHandle answersRoutine;

    void Start() override;
    void OnDisable() override;
    void WriteState(nlohmann::json& out) const override;

    // The answer tapped when `correctAnswer` is right: 2 for 1, otherwise 1.
    static int WrongAnswerFor(int correctAnswer) { return correctAnswer == 1 ? 2 : 1; }

 private:
    host::Routine Answers();
};
