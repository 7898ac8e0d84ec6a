#pragma once
// The store screenshots: draws the scene off-screen into a picture of a fixed, large size
// and saves it as a PNG named after the language and the shot number. The K key (or
// takeHiResShot) takes shot 7 at any time; a scripted tour drives the menu and a game,
// language by language, through the screens the store shows and takes shots 0 to 6 on the
// way. Development only: the "screenshots" scene carries it, the players' game does not.
//
// Pictures go to the developer output folder (setting "tools.outputFolder") under
// screenshots/; their size is "tools.resWidth" x "tools.resHeight" (2550 x 3300).

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "host/component.h"
#include "host/routines.h"

namespace host {
class Screen;
}
class DuelTourScreen;
class GameLogic;
class GameUI;
class MainMenu;
class MenuUI;

class HiResScreenShots : public host::Component {
 public:
    int32_t resWidth = 2550;
    int32_t resHeight = 3300;
    MainMenu* menuScr = nullptr;
    MenuUI* menuUiScr = nullptr;
    GameLogic* gameScr = nullptr;
    GameUI* gameUiScr = nullptr;
    // The duel screen; none until the duel screen exists (its calls are then skipped).
    DuelTourScreen* mpUiScript = nullptr;
    // Where pictures are drawn: the host's screen, taken when the component is created.
    host::Screen* mainCam = nullptr;
    bool takeHiResShot = false;
    int32_t langNo = 0;
    // A tour step is running, or no tour may start: a tour runs once something clears it.
    bool scriptisBusy = true;
    std::vector<std::string> langs;
    // Asks the app to quit after the last language (a run from the command line).
    bool quitWhenDone = false;

    // The developer output folder; class-wide, as the file name is.
    static std::string outputFolder;

    void Awake() override;
    void Start() override;
    void Update() override;
    void WriteState(nlohmann::json& out) const override;

    // Takes one shot and saves it under that number; false (logged) when it was not written.
    bool TakeHiResShot(int screenNo);
    // outputFolder + "/screenshots/screen_{language}_{screenNo}.png" with the current
    // language's code; the size does not enter the name.
    static std::string ScreenShotName(int width, int height, int screenNo);
    // The tour for one language.
    host::Routine MakeScreensWithLang(std::string lang);

 private:
    host::Routine SingleShots();
    void DuelScreenForShot();

    bool reportedNoDuelScreen_ = false;
};
