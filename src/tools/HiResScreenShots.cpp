/*
 * Runs two coroutines that meet in TakeHiResShot: one waits for the key or the flag at the end of
 * each frame, the other plays the scripted tour. Awake takes the screen and the settings before
 * either starts. Update starts one tour per language, with langNo naming the language and
 * scriptisBusy keeping a second tour from starting; the tour moves langNo on and clears the flag
 * when it is done.
 */
#include "tools/HiResScreenShots.h"

#include <filesystem>
#include <nlohmann/json.hpp>
#include <system_error>

#include "duel/DuelTourScreen.h"
#include "game/GameLogic.h"
#include "game/GameUI.h"
#include "host/app.h"
#include "host/engine.h"
#include "host/host.h"
#include "host/log.h"
#include "host/scene.h"
#include "host/screen.h"
#include "host/settings.h"
#include "localisation/Localisation.h"
#include "menu/MainMenu.h"
#include "menu/MenuUI.h"
#include "tools/ToolFiles.h"

namespace {
constexpr const char* kTag = "HiResScreenShots";
constexpr int kSingleShot = 7;
}  // namespace

std::string HiResScreenShots::outputFolder = ".";

void HiResScreenShots::Awake() {
    host::Host& host = GetHost();
    mainCam = host.screen;
    if (host.settings) {
        // The member's present value is passed as the fallback, so a size set beforehand stays
        // when the setting is absent.
        resWidth = host.settings->GetInt("tools.resWidth", resWidth);
        resHeight = host.settings->GetInt("tools.resHeight", resHeight);
        outputFolder = ToolFiles::FromSettings(*host.settings).outputFolder;
    }
}

void HiResScreenShots::Start() { StartCoroutine(SingleShots()); }

void HiResScreenShots::Update() {
    if (scriptisBusy || langNo < 0 || static_cast<size_t>(langNo) >= langs.size()) return;
    // Raised before the coroutine starts; otherwise the next frame's Update would start the same
    // language again.
    scriptisBusy = true;
    StartCoroutine(MakeScreensWithLang(langs[static_cast<size_t>(langNo)]));
}

host::Routine HiResScreenShots::SingleShots() {
    for (;;) {
        co_await host::EndOfFrame{};
        if (GetScene().GetEngine().KeyDown("K") || takeHiResShot) {
            TakeHiResShot(kSingleShot);
            // Cleared whether or not the picture was written, so one request makes one attempt and
            // a failing disk is not tried again every frame.
            takeHiResShot = false;
        }
    }
}

std::string HiResScreenShots::ScreenShotName(int /*width*/, int /*height*/, int screenNo) {
    // With curLang "EN", shot 7 and the folder ".", the name is ./screenshots/screen_EN_7.png.
    // Without a Localisation the language part is empty. The name carries no time or counter, so
    // the same shot in the same language has the same path on every run.
    const std::string lang = Localisation::_instance ? Localisation::_instance->curLang : "";
    return outputFolder + "/screenshots/screen_" + lang + "_" + std::to_string(screenNo) + ".png";
}

bool HiResScreenShots::TakeHiResShot(int screenNo) {
    const std::string path = ScreenShotName(resWidth, resHeight, screenNo);
    if (!mainCam) {
        host::Log::Error(kTag, "no screen to draw on: no screenshot " + path);
        return false;
    }
    std::error_code ec;
    // A folder that already exists is no error here; ec is set only when the path cannot be made.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    if (ec) {
        host::Log::Error(kTag, "cannot make the folder of " + path + ": " + ec.message());
        return false;
    }
    if (!mainCam->SavePicture(GetScene().Root(), resWidth, resHeight, path)) {
        host::Log::Error(kTag, "screenshot " + path + " not written");
        return false;
    }
    host::Log::Info(kTag, "Took screenshot to: " + path);
    return true;
}

void HiResScreenShots::DuelScreenForShot() {
    if (!mpUiScript) {
        // The tour comes through here once per language; the flag keeps the warning to a single
        // line for the component.
        if (!reportedNoDuelScreen_)
            host::Log::Warning(kTag,
                               "no duel screen in this scene: shot 0 has the game screen's timer "
                               "without the duel's panels");
        reportedNoDuelScreen_ = true;
        return;
    }
    mpUiScript->LoadInGameUI();
    mpUiScript->SetPlayerAvatar(87);
    mpUiScript->ShowOpponentUI("Player777", 102, 99);
}

// The language is taken by value: the coroutine keeps its own copy across the waits, where a
// reference into langs could go stale.
host::Routine HiResScreenShots::MakeScreensWithLang(std::string lang) {
    // Leaving here keeps scriptisBusy set, so Update does not start the tour again and log this
    // error every frame.
    if (!menuScr || !menuUiScr || !gameScr || !gameUiScr || !Localisation::_instance) {
        host::Log::Error(kTag, "the menu, the game or the localisation is not linked: no tour");
        co_return;
    }
    GameLogic& game = *gameScr;
    GameUI& ui = *gameUiScr;
    // The editions are separate apps whose menu opens the other's store page; the tour
    // changes the language inside this one, as the edition's start does.
    Localisation::_instance->SetAndLoadLang(lang);
    co_await host::WaitSeconds{1.0f};
    menuUiScr->ShowGameModsWindow(true);
    co_await host::WaitSeconds{1.05f};
    // Shot numbers do not follow the tour, which takes 2, 1, 0, 3, 4, 5, 6. A step moved within
    // the tour must keep its number, since the number is the file name.
    TakeHiResShot(2);
    menuScr->ChooseGameMode("classic");
    co_await host::WaitSeconds{4.0f};
    TakeHiResShot(1);
    co_await host::WaitSeconds{1.0f};
    game.ReplaceQuestion();
    co_await host::WaitSeconds{2.0f};
    DuelScreenForShot();
    ui.SetTimer(7, 30);
    ui.ShowTimer(true);
    TakeHiResShot(0);
    co_await host::WaitSeconds{1.0f};
    // The timer is shown for shot 0 alone and is hidden again before the hints are used.
    ui.ShowTimer(false);
    game.UseHintCall();
    co_await host::WaitSeconds{3.0f};
    TakeHiResShot(3);
    co_await host::WaitSeconds{1.0f};
    ui.HideCall();
    co_await host::WaitSeconds{0.5f};
    game.UseHintZal();
    co_await host::WaitSeconds{1.4f};
    TakeHiResShot(4);
    co_await host::WaitSeconds{1.0f};
    ui.HideZal();
    co_await host::WaitSeconds{0.5f};
    game.SecondChance();
    co_await host::WaitSeconds{0.2f};
    // Picks a wrong answer on purpose: 2, or 1 when 2 is the right one. So correctAnswer 3 picks 2
    // and correctAnswer 2 picks 1. Outside 1 to 4 no wrong answer is given. The right answer
    // follows 1.5 seconds later, ahead of shots 5 and 6.
    if (game.correctAnswer >= 1 && game.correctAnswer <= 4)
        game.ChooseAnswer(game.correctAnswer == 2 ? 1 : 2);
    co_await host::WaitSeconds{1.5f};
    game.ChooseAnswer(game.correctAnswer);
    co_await host::WaitSeconds{1.01f};
    TakeHiResShot(5);
    co_await host::WaitSeconds{3.0f};
    TakeHiResShot(6);
    co_await host::WaitSeconds{1.0f};
    // The game is ended and left for the menu, because the next language's tour begins by opening
    // the mode window there.
    game.TakeMoney();
    co_await host::WaitSeconds{4.0f};
    ui.GoMenu();
    co_await host::WaitSeconds{1.0f};
    // Moved on before scriptisBusy is cleared, so Update finds the next language. After the last
    // one the flag stays set and no further tour starts.
    ++langNo;
    if (static_cast<size_t>(langNo) < langs.size()) {
        scriptisBusy = false;
        co_return;
    }
    host::Log::Info(kTag, "==========THE END=============");
    if (quitWhenDone && GetHost().app) GetHost().app->Quit();
}

void HiResScreenShots::WriteState(nlohmann::json& out) const {
    out["resWidth"] = resWidth;
    out["resHeight"] = resHeight;
    out["takeHiResShot"] = takeHiResShot;
    out["langNo"] = langNo;
    out["scriptisBusy"] = scriptisBusy;
    out["langs"] = langs;
    out["duelScreen"] = mpUiScript != nullptr;
    out["outputFolder"] = outputFolder;
}
