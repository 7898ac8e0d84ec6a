/*
 * Drives the scene from one endless coroutine, which Start launches and OnDisable stops through
 * the same handle. Each round looks up the controller and the screen afresh, and a missing one
 * ends the coroutine with a logged error.
 */
#include "tools/AutoClicker.h"

#include <nlohmann/json.hpp>

#include "game/GameLogic.h"
#include "game/GameUI.h"
#include "host/log.h"
#include "host/scene.h"

namespace {
constexpr const char* kTag = "AutoClicker";
}

void AutoClicker::Start() { answersRoutine = StartCoroutine(Answers()); }

void AutoClicker::OnDisable() { answersRoutine.Stop(); }

host::Routine AutoClicker::Answers() {
    for (;;) {
        GameLogic* logic = GetScene().Get<GameLogic>();
        if (!logic) {
            host::Log::Error(kTag, "no game controller in the scene: the clicker stops");
            co_return;
        }
        // correctAnswer is read at the tap, so the choice follows the current question: 1 gives 2,
        // 3 gives 1.
        logic->ChooseAnswer(WrongAnswerFor(logic->correctAnswer));
        co_await host::WaitSeconds{1.0f};
        GameUI* ui = GetScene().Get<GameUI>();
        if (!ui) {
            host::Log::Error(kTag, "no game screen in the scene: the clicker stops");
            co_return;
        }
        ui->HideEndGameButton();
        co_await host::WaitSeconds{1.0f};
        logic->NewGame(false);
        co_await host::WaitSeconds{1.0f};
    }
}

void AutoClicker::WriteState(nlohmann::json& out) const {
    out["answersRoutine"] = answersRoutine.Running();
}
