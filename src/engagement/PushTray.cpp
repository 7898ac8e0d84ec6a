#include "engagement/PushTray.h"

#include <nlohmann/json.hpp>

#include "host/engine.h"
#include "host/host.h"
#include "host/layout.h"
#include "host/log.h"
#include "host/screen.h"
#include "localisation/Localisation.h"

namespace {

constexpr std::string_view kTag = "PushTray";

bool SameIds(const std::vector<host::TrayNotification>& a,
             const std::vector<host::TrayNotification>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].notificationId != b[i].notificationId) return false;
    return true;
}

}  // namespace

void PushTray::Bind(host::Binder& bind) {
    pushTray = bind.Bind<host::Element>("pushTray");
    pushTrayText = bind.Bind<host::Label>("pushTrayText");
    pushTrayCount = bind.Bind<host::Label>("pushTrayCount");
}

void PushTray::RegisterActions(host::Engine& engine) {
    engine.RegisterAction("PushTray.Open", [this](const std::vector<std::string>&) { Open(); });
    engine.RegisterAction("PushTray.Dismiss",
                          [this](const std::vector<std::string>&) { Dismiss(); });
}

void PushTray::Start() {
    if (pushTray) pushTray->SetActive(false);
    Refresh();
}

void PushTray::Update() {
    const host::Push* push = GetHost().push;
    if (!push) return;
    if (!SameIds(push->Tray(), shown_)) Refresh();
}

std::string PushTray::CountText(size_t waiting) {
    return waiting > 1 ? "+" + std::to_string(waiting - 1) : std::string();
}

void PushTray::Refresh() {
    shown_ = GetHost().push ? GetHost().push->Tray() : std::vector<host::TrayNotification>{};
    const bool show = !shown_.empty() && shown_.back().notificationId != dismissed_;
    if (show) {
        if (pushTrayText) {
            pushTrayText->SetText(shown_.back().body);
            if (const Localisation* texts = Localisation::_instance)
                pushTrayText->font = texts->GetLabelFont();
        }
        if (pushTrayCount) pushTrayCount->SetText(CountText(shown_.size()));
    }
    if (pushTray) pushTray->SetActive(show);
}

void PushTray::Open() {
    host::Push* push = GetHost().push;
    if (!push || shown_.empty()) {
        host::Log::Warning(kTag, "no notification to open");
        return;
    }
    push->Open(shown_.back().notificationId);
    Refresh();
}

void PushTray::Dismiss() {
    if (!shown_.empty()) dismissed_ = shown_.back().notificationId;
    Refresh();
}

void PushTray::WriteState(nlohmann::json& out) const {
    out["shown"] = pushTray && pushTray->Active();
    out["text"] = pushTrayText ? pushTrayText->Text() : std::string();
    nlohmann::json ids = nlohmann::json::array();
    for (const auto& n : shown_) ids.push_back(n.notificationId);
    out["notifications"] = std::move(ids);
}
