#pragma once
// The host's back event (Escape on the desktop, the back key on a phone) and the two
// questions asked before leaving. Back closes the topmost open window as its own close
// control would; on the game screen with nothing open it asks whether to end the game; on
// the menu it asks whether to quit. The game screen's menu button asks the same question
// while a game is under way.

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

#include "host/component.h"

namespace host {
class Animator;
class Binder;
class Element;
class Engine;
}  // namespace host
class GameUI;
class MenuUI;

class BackAndQuit : public host::Component {
 public:
    // Links, set with the scene.
    GameUI* gameUi = nullptr;
    MenuUI* menu = nullptr;

    host::Animator* leaveGameWindow = nullptr;
    host::Animator* quitWindow = nullptr;

    bool leaveGameAsked = false;
    bool quitAsked = false;
    // What the last back event did: the window it closed, "askLeaveGame" or "askQuit".
    std::string lastBack;

    void Start() override;
    void OnDestroy() override;
    void WriteState(nlohmann::json& out) const override;

    void Bind(host::Binder& bind);
    void RegisterActions(host::Engine& engine);

    // Handles one back event; true when it was taken (always, within the game scene).
    bool Back();
    // The menu button of the game screen: asks first while a game is under way, and goes
    // straight back to the menu from the result.
    void AskLeaveGame();
    void LeaveGame();
    void AskQuit();
    void Quit();
    // No: closes whichever question is open.
    void Cancel();

    // The window that a back event would close now, or null on the bare menu or game screen.
    host::Element* TopmostWindow() const;

 private:
    // True while the game screen shows a game that has not reached its result.
    bool GameUnderWay() const;
    int backHandler_ = 0;
};
