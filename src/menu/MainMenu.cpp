/*
 * Handles the menu's taps, which arrive by name through the actions RegisterActions installs. A
 * switch writes its preference first and then has MenuUI read it back, so the stored value decides
 * what is drawn. canPress gates the game starts and every switch except the screen timeout: a
 * start clears it and Update sets it again. Awake must run before Start, because it opens the
 * encrypted store that holds the daily attempts.
 */
#include "menu/MainMenu.h"

#include <cctype>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "audio/SoundControl.h"
#include "duel/MultiplayerLogic.h"
#include "game/GameLogic.h"
#include "game/GameUI.h"
#include "host/app.h"
#include "host/audio.h"
#include "host/clock.h"
#include "host/engine.h"
#include "host/host.h"
#include "host/log.h"
#include "host/prefs.h"
#include "host/secure_prefs.h"
#include "host/settings.h"
#include "localisation/Localisation.h"
#include "menu/MenuUI.h"
#include "online/MainAnalytics.h"
#include "progression/GameStats.h"

namespace {
constexpr const char* kTag = "MainMenu";
// What a day has before its key is first written. The key contains the day, so a new day starts
// from 2 again with nothing to reset.
constexpr int kDefaultAttempts = 2;
}  // namespace

MainMenu* MainMenu::_instance = nullptr;

void MainMenu::Awake() {
    // The first menu keeps the _instance slot and a second destroys itself. OnDestroy compares
    // before clearing, so the loser's end does not wipe the winner's pointer.
    if (_instance) {
        Destroy();
        return;
    }
    _instance = this;
    auto& host = GetHost();
    audioListen = host.audio;
    // A store that is already open is left as it is. A failure is kept in secureStoreError and
    // logged, and the menu carries on.
    if (!host.securePrefs->IsOpen()) {
        secureStoreError = host.securePrefs->Open(host.settings->Get("secure.passPhrase"),
                                                  host.settings->Get("secure.salt"));
        if (!secureStoreError.empty())
            host::Log::Error(kTag, "the encrypted store cannot be opened: " + secureStoreError);
    }
    host.app->SetMultiTouch(false);
}

void MainMenu::Start() {
    // Sound switched off in an earlier session stays off for the fireworks as well.
    if (audioListen) audioListen->SetListenerEnabled(GetHost().prefs->GetString("sound") != "off");
    uiScript->SetChallengeLifesText(TodayAttempts());
}

// The game screen closing is the player's return to the menu: the game buttons work again.
void MainMenu::Update() {
    if (!canPress && !gameUIScript->gameWindowShown) canPress = true;
}

void MainMenu::OnDestroy() {
    if (_instance == this) _instance = nullptr;
}

std::string MainMenu::GetDayString() const {
    // Taking seven hours off moves the day's edge: 06:30 UTC on 5 March becomes 23:30 on the 4th
    // and gives "03/04/" and the year. The padded fields make ten characters for a four-digit
    // year, which fit the buffer. The text is part of AttemptsKey, so changing its format orphans
    // the stored counts.
    const host::DateTime d =
        host::DateTime::FromTimePoint(GetHost().clock->UtcNow() - std::chrono::hours(7));
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", d.month, d.day, d.year);
    return buf;
}

int MainMenu::TodayAttempts() const {
    return GetHost().securePrefs->GetInt(AttemptsKey(), kDefaultAttempts);
}

std::string MainMenu::StoreLink(std::string_view lang) const {
    std::string id = GetHost().settings->Get("edition.packageIdPrefix");
    // The cast to unsigned char is needed because tolower is undefined for negative char values.
    // "TRI" adds "tri" to the package prefix.
    for (char c : lang) id += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return GetHost().settings->Get("edition.storeLinkPrefix", "market://details?id=") + id;
}

void MainMenu::ChooseGameMode(const std::string& gameMode) {
    // Checked here as well as in NewGame, so a refused tap leaves the mode and the window alone.
    // The mode is set first because NewGame starts the game without being told one.
    if (!canPress) return;
    gameLogic->SetGameMode(gameMode);
    NewGame();
    uiScript->ShowGameModsWindow(false);
}

void MainMenu::NewGame() {
    if (!canPress) return;
    // Update lifts this on the first frame that finds gameWindowShown false, so a start that never
    // opens the game screen does not leave the buttons locked.
    canPress = false;
    gameUIScript->ShowGame(false);
    gameLogic->NewGame(false);
}

void MainMenu::NewMpGame() {
    if (!canPress) return;
    canPress = false;
    gameLogic->SetGameMode("");
    if (mpLogic) mpLogic->StartMP();
}

void MainMenu::DailyChallenge() {
    // Tested before the attempt is counted: NewGame would refuse the tap too, but only after it
    // had been paid for.
    if (!canPress) return;
    host::SecurePrefs& secure = *GetHost().securePrefs;
    const int attempts = TodayAttempts();
    if (attempts <= 0) {
        uiScript->ShowNoAttemptsWindow(true);
        return;
    }
    // The attempt is spent and saved before the game starts, so abandoning the game does not give
    // it back. From a fresh day the count goes 2, 1, 0, and the next tap opens the no-attempts
    // window.
    secure.SetInt(AttemptsKey(), attempts - 1);
    secure.Save();
    uiScript->SetChallengeLifesText(attempts - 1);
    gameLogic->SetGameMode("daily");
    NewGame();
}

void MainMenu::ChangeLanguage(std::string_view lang) {
    const std::string current = Localisation::_instance ? Localisation::_instance->curLang
                                                        : GetHost().prefs->GetString("language");
    // The list closes whatever follows, so choosing the current edition simply puts it away.
    uiScript->HideLangMenu();
    if (lang == current) return;
    if (!Localisation::FindEdition(lang)) {
        host::Log::Error(kTag, "no edition \"" + std::string(lang) + "\"");
        return;
    }
    // Where the platform can run another edition (the desktop) the game starts again on it;
    // on a phone every edition is its own app, so its store page opens.
    if (GetHost().app->SwitchEdition(std::string(lang))) {
        switchedEdition = std::string(lang);
        return;
    }
    if (!GetHost().app->OpenUrl(StoreLink(lang)))
        host::Log::Error(kTag, "the store page of " + std::string(lang) + " cannot be opened");
}

void MainMenu::SwitchSound() {
    if (!canPress) return;
    host::Prefs& prefs = *GetHost().prefs;
    // The new state, not the old one. With nothing stored the sound counts as on, so the first tap
    // gives "off". It must be written before LoadSound, which reads the preference again.
    const bool on = prefs.GetString("sound", "on") == "off";
    prefs.SetString("sound", on ? "on" : "off");
    prefs.Save();
    soundScript->SetSound(on);
    if (audioListen) audioListen->SetListenerEnabled(on);
    uiScript->LoadSound();
}

void MainMenu::SwitchScreenTimeOut() {
    host::Prefs& prefs = *GetHost().prefs;
    // The stored "off" means the system's own timeout applies, and "on" means the screen never
    // sleeps. ApplyScreenSleep hands the choice to the app and LoadScreenSleepSetting redraws the
    // row; both read what was just written.
    const bool never = prefs.GetString("screenSleep", "off") == "off";
    prefs.SetString("screenSleep", never ? "on" : "off");
    prefs.Save();
    uiScript->ApplyScreenSleep();
    uiScript->LoadScreenSleepSetting();
}

void MainMenu::SwitchInsurance() {
    if (!canPress) return;
    host::Prefs& prefs = *GetHost().prefs;
    prefs.SetInt("insurance", prefs.GetInt("insurance", 0) == 0 ? 1 : 0);
    prefs.Save();
    uiScript->LoadInsurance();
}

void MainMenu::SwitchTimeMode() {
    if (!canPress) return;
    host::Prefs& prefs = *GetHost().prefs;
    // A stored value other than "unlimited" counts as limited, so the tap turns it back to
    // "unlimited".
    const bool unlimited = prefs.GetString("timeMode", "unlimited") == "unlimited";
    prefs.SetString("timeMode", unlimited ? "limited" : "unlimited");
    prefs.Save();
    uiScript->LoadTimeMode();
}

void MainMenu::SwitchProgressAnimation() {
    if (!canPress) return;
    host::Prefs& prefs = *GetHost().prefs;
    // With nothing stored the animation counts as on, unlike the insurance, so the first tap
    // stores 0.
    prefs.SetInt("progressAnimation", prefs.GetInt("progressAnimation", 1) != 0 ? 0 : 1);
    prefs.Save();
    uiScript->LoadProgressAnimation();
}

void MainMenu::SubmitNewQuestion() {
    // One suggestion at a time: ShowSuggestSending sets this flag and ShowSuggestResult clears it.
    if (uiScript->suggestSending) return;
    const MenuUI::SuggestTexts t = uiScript->SuggestFormTexts();
    if (t.quest.empty() || t.rightAnswer.empty() || t.wrong1.empty() || t.wrong2.empty() ||
        t.wrong3.empty()) {
        uiScript->ShowSuggestMissing();
        return;
    }
    if (!MainAnalytics::_instance) {
        host::Log::Error(kTag, "the suggestion cannot be sent: no web service client");
        uiScript->ShowSuggestResult(false);
        return;
    }
    // Set before the request goes out, so the answer's ShowSuggestResult comes after it even if
    // the callback runs at once.
    uiScript->ShowSuggestSending();
    // The callback holds only a weak pointer to alive_, which dies with this component. Once it
    // has expired, ui is not touched.
    MainAnalytics::_instance->SuggestQuestion(
        t.quest, t.rightAnswer, t.wrong1, t.wrong2, t.wrong3,
        [ui = uiScript, alive = std::weak_ptr<bool>(alive_)](bool reached) {
            if (!alive.expired()) ui->ShowSuggestResult(reached);
        });
}

void MainMenu::SendBadLocale() {
    // The report is not sent anywhere: the window only thanks the player by closing.
    if (uiScript->BadLocaleFilled())
        uiScript->ShowBadLocaleAlert(false);
    else
        uiScript->ShowBadLocaleMissing();
}

void MainMenu::TakeTenMills() {
    host::SecurePrefs& secure = *GetHost().securePrefs;
    const std::string text = secure.GetString("newHighscore", "0");
    int64_t bank = 0;
    // The total is stored as decimal text. Text that does not parse stops here, so an unreadable
    // total is not overwritten with the bonus alone.
    if (!GameStats::ParseTotal(text, bank)) {
        host::Log::Error(kTag, "the bank total \"" + text + "\" is not a number; left as it was");
        return;
    }
    // The limit is compared by subtraction because bank + kTenMills could itself overflow, which
    // is undefined for signed integers. A bank of 500 passes and is stored as "1000000500".
    if (bank > INT64_MAX - kTenMills) {
        host::Log::Error(kTag, "the bank total is too large to add to");
        return;
    }
    secure.SetString("newHighscore", std::to_string(bank + kTenMills));
    secure.Save();
    uiScript->ShowHighscore();
}

void MainMenu::OpenFBPage() {
    auto& host = GetHost();
    const double before = host.clock->RealTime();
    const std::string appLink = host.settings->Get("web.socialAppLink");
    const std::string page = host.settings->Get("web.socialPage");
    // An empty link setting counts as not opened, so the page is tried straight away. With a link
    // that was taken, 0.2 seconds on the clock still opens the page and 5 seconds does not.
    const bool appOpened = !appLink.empty() && host.app->OpenUrl(appLink);
    // When the network's app took the link the app leaves the foreground and time jumps;
    // a quick return means nothing took it, so the web page opens as well.
    if ((!appOpened || host.clock->RealTime() - before <= 1.0) && !page.empty() &&
        !host.app->OpenUrl(page))
        host::Log::Error(kTag, "the social page cannot be opened");
}

void MainMenu::OpenTTSScene() {
    if (!GetScene().GetEngine().LoadScene("tts_demo_scene"))
        host::Log::Error(kTag, "the reading-aloud demo scene is not available");
}

void MainMenu::RegisterActions(host::Engine& engine) {
    // The handlers capture this, so those registered earlier under the prefix are removed before
    // the new ones go in.
    engine.UnregisterActionsWithPrefix("MainMenu.");
    // Adapts a method without parameters to the action signature; arguments given to such an
    // action are ignored.
    auto plain = [&](const char* name, void (MainMenu::*op)()) {
        engine.RegisterAction(std::string("MainMenu.") + name,
                              [this, op](const std::vector<std::string>&) { (this->*op)(); });
    };
    engine.RegisterAction("MainMenu.ChooseGameMode", [this](const std::vector<std::string>& a) {
        if (a.size() != 1) {
            host::Log::Error(kTag, "ChooseGameMode takes one game mode");
            return;
        }
        ChooseGameMode(a[0]);
    });
    engine.RegisterAction("MainMenu.ChangeLanguage", [this](const std::vector<std::string>& a) {
        if (a.size() != 1) {
            host::Log::Error(kTag, "ChangeLanguage takes one edition code");
            return;
        }
        ChangeLanguage(a[0]);
    });
    plain("NewGame", &MainMenu::NewGame);
    plain("DailyChallenge", &MainMenu::DailyChallenge);
    plain("NewMpGame", &MainMenu::NewMpGame);
    plain("SwitchSound", &MainMenu::SwitchSound);
    plain("SwitchScreenTimeOut", &MainMenu::SwitchScreenTimeOut);
    plain("SwitchInsurance", &MainMenu::SwitchInsurance);
    plain("SwitchTimeMode", &MainMenu::SwitchTimeMode);
    plain("SwitchProgressAnimation", &MainMenu::SwitchProgressAnimation);
    plain("SubmitNewQuestion", &MainMenu::SubmitNewQuestion);
    plain("SendBadLocale", &MainMenu::SendBadLocale);
    plain("TakeTenMills", &MainMenu::TakeTenMills);
    plain("OpenFBPage", &MainMenu::OpenFBPage);
    plain("OpenTTSScene", &MainMenu::OpenTTSScene);
}

void MainMenu::WriteState(nlohmann::json& out) const {
    out["secureStoreOpen"] = GetHost().securePrefs->IsOpen();
    out["secureStoreError"] = secureStoreError;
    out["canPress"] = canPress;
    // The day and the attempts are worked out at the moment of the call, from the clock and the
    // store.
    out["dayString"] = GetDayString();
    out["attempts"] = TodayAttempts();
    out["switchedEdition"] = switchedEdition;
}
