#pragma once
// The main menu's controller: starts games in every mode, counts the daily challenge's
// attempts, flips the settings switches and sends the two forms. MenuUI draws the result.

#include <memory>
#include <string>
#include <string_view>

#include "host/component.h"

namespace host {
class Audio;
class Engine;
}  // namespace host
class GameLogic;
class GameUI;
class MenuUI;
class MultiplayerLogic;
class SoundControl;

class MainMenu : public host::Component {
 public:
    static MainMenu* _instance;
    // The bank bonus of TakeTenMills.
    static constexpr int64_t kTenMills = 1000000000;

    // Links, always set by the scene builder, which is the only place a main menu is made.
    GameLogic* gameLogic = nullptr;
    MultiplayerLogic* mpLogic = nullptr;
    GameUI* gameUIScript = nullptr;
    MenuUI* uiScript = nullptr;
    SoundControl* soundScript = nullptr;
    // The scene's audio listener: the sound switch turns it off too, which silences the
    // sounds that do not go through SoundControl (the fireworks' own).
    host::Audio* audioListen = nullptr;
    // Cleared by the tap that starts a game, so a second tap starts nothing; set again when
    // the player is back in the menu.
    bool canPress = true;
    // The edition the player chose to start again on; empty until then.
    std::string switchedEdition;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void WriteState(nlohmann::json& out) const override;

    // The menu's controls by name ("MainMenu.ChooseGameMode(classic)").
    void RegisterActions(host::Engine& engine);

    void ChooseGameMode(const std::string& gameMode);
    void NewGame();
    void DailyChallenge();
    // The duel against the bot.
    void NewMpGame();
    void ChangeLanguage(std::string_view lang);
    void SwitchSound();
    void SwitchScreenTimeOut();
    void SwitchInsurance();
    void SwitchTimeMode();
    void SwitchProgressAnimation();
    void SubmitNewQuestion();
    void SendBadLocale();
    void TakeTenMills();
    void OpenFBPage();
    void OpenTTSScene();

    // UTC minus 7 hours as "MM/dd/yyyy": each challenge day starts at 07:00 UTC.
    std::string GetDayString() const;
    std::string AttemptsKey() const { return GetDayString() + "attempts"; }
    int TodayAttempts() const;
    // The store link of an edition: the configured link prefix and the package id.
    std::string StoreLink(std::string_view lang) const;

    // Empty when the store opened; otherwise why not (a bad pass phrase or salt setting).
    const std::string& SecureStoreError() const { return secureStoreError; }

 private:
    std::string secureStoreError;
    // Answers that arrive after the menu is gone are dropped.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
