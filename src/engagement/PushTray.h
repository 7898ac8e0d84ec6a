#pragma once
// The game's own notification tray, for a push service that leaves showing its delivered
// notifications to the game (the desktop's): a banner at the top of every screen with the
// newest notification's text and how many wait. A tap opens it (the service hands it to the
// opened handler, which clears the tray); the close button puts the banner away until another
// notification arrives.

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "host/component.h"
#include "host/push.h"

namespace host {
class Binder;
class Element;
class Engine;
class Label;
}  // namespace host

class PushTray : public host::Component {
 public:
    host::Element* pushTray = nullptr;
    host::Label* pushTrayText = nullptr;
    host::Label* pushTrayCount = nullptr;

    void Bind(host::Binder& bind);
    void RegisterActions(host::Engine& engine);

    void Start() override;
    void Update() override;
    void WriteState(nlohmann::json& out) const override;

    // Opens the newest notification of the tray.
    void Open();
    // Puts the banner away until a notification arrives that it has not shown.
    void Dismiss();
    // Shows the banner for what the tray holds now, or hides it.
    void Refresh();
    // "+2" beside the text when two more wait; empty for one.
    static std::string CountText(size_t waiting);

 private:
    std::vector<host::TrayNotification> shown_;
    std::string dismissed_;  // the newest id when the player put the banner away
};
