#include "menu/MainMenu.h"

#include <nlohmann/json.hpp>

#include "host/app.h"
#include "host/host.h"
#include "host/log.h"
#include "host/secure_prefs.h"
#include "host/settings.h"

MainMenu* MainMenu::_instance = nullptr;

void MainMenu::Awake() {
    if (_instance) {
        Destroy();
        return;
    }
    _instance = this;
    auto& host = GetHost();
    if (!host.securePrefs->IsOpen()) {
        secureStoreError = host.securePrefs->Open(host.settings->Get("secure.passPhrase"),
                                                  host.settings->Get("secure.salt"));
        if (!secureStoreError.empty())
            host::Log::Error("MainMenu", "the encrypted store cannot be opened: " + secureStoreError);
    }
    host.app->SetMultiTouch(false);
}

void MainMenu::OnDestroy() {
    if (_instance == this) _instance = nullptr;
}

void MainMenu::WriteState(nlohmann::json& out) const {
    out["secureStoreOpen"] = GetHost().securePrefs->IsOpen();
    out["secureStoreError"] = secureStoreError;
}
