#pragma once
// The main menu's controller. For now it opens the encrypted preferences store and
// switches multi-touch off when it is created, as every later screen relies on both.

#include "host/component.h"

class MainMenu : public host::Component {
   public:
    static MainMenu* _instance;

    void Awake() override;
    void OnDestroy() override;
    void WriteState(nlohmann::json& out) const override;

    // Empty when the store opened; otherwise why not (a bad pass phrase or salt setting).
    const std::string& SecureStoreError() const { return secureStoreError; }

   private:
    std::string secureStoreError;
};
