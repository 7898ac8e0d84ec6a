// velquor: the game. Without options it opens a window on the build's edition.

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iostream>
#include <memory>
#include <thread>
#include <vector>

#include "app/AutomationConsole.h"
#include "app/DesktopHost.h"
#include "app/Options.h"
#include "app/Scenes.h"
#include "engagement/ConsentSystem.h"
#include "host/animator.h"
#include "host/engine.h"
#include "host/frame_loop.h"
#include "host/log.h"
#include "host/resources.h"
#include "host/scene.h"

namespace {

// Ends the run: the host closes its stores, log and data folder lock, and when the player
// chose another edition the program replaces itself with a run on it.
int Finish(std::unique_ptr<DesktopHost> desktop, int argc, char** argv, bool restartable) {
    const std::string running = desktop->Edition();
    const std::string next = desktop->NextEdition();
    desktop.reset();
    std::cout.flush();
    if (next.empty()) return 0;
    if (!restartable) {
        std::cerr << "velquor: the edition " << next << " was chosen; a script run ends here\n";
        return 0;
    }
    std::vector<std::string> args = Options::ArgsForEdition(argc, argv, running, next);
    std::vector<char*> raw;
    raw.reserve(args.size() + 1);
    for (std::string& a : args) raw.push_back(a.data());
    raw.push_back(nullptr);
    ::execv("/proc/self/exe", raw.data());
    std::cerr << "velquor: cannot start again on the edition " << next << "\n";
    return 1;
}

// The console's first command meets the loading screen settled: either the game scene is
// loading, or a window waits for the player. The screen's requests are real ones, so this
// waits in real time, no longer than the transport's own time-outs would.
void SettleLoadingScreen(host::Engine& engine, bool headless) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(35);
    // Off screen nobody sees the loading screen: its frames run without drawing, as the
    // console's own steps do, and the first frame drawn is the game's.
    struct Drawing {
        host::Engine& engine;
        bool headless;
        ~Drawing() {
            if (headless) engine.SetDrawEveryFrame(true);
        }
    } drawing{engine, headless};
    if (headless) engine.SetDrawEveryFrame(false);
    for (;;) {
        host::Scene* scene = engine.CurrentScene();
        auto* consent = scene && scene->Name() == "loading"
                            ? dynamic_cast<ConsentSystem*>(engine.FindComponent("ConsentSystem"))
                            : nullptr;
        if (!consent || !consent->Waiting() || std::chrono::steady_clock::now() > giveUp) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (!engine.Frame()) return;
    }
}

}  // namespace

int main(int argc, char** argv) {
    Options options = Options::Parse(argc, argv);
    if (!options.error.empty()) {
        std::cerr << "velquor: " << options.error << "\n" << Options::Usage();
        return 2;
    }
    if (options.help) {
        std::cout << Options::Usage();
        return 0;
    }
    if (options.version) {
        std::cout << "velquor " VELQUOR_VERSION "\n";
        return 0;
    }
    bool console = options.control || !options.script.empty();
    // The console's answers own standard output; the log still goes to standard error
    // and the log file.
    auto desktopHost = std::make_unique<DesktopHost>(options);
    DesktopHost& desktop = *desktopHost;
    if (!desktop.Error().empty()) {
        std::cerr << "velquor: " << desktop.Error() << "\n";
        return 1;
    }
    host::Host& host = desktop.Get();
    host::Engine& engine = desktop.Engine();

    host::AnimatorLibrary animators;
    if (auto text = host.resources->LoadText("screens/animators")) {
        std::string error;
        if (!animators.LoadJson(*text, &error)) host::Log::Error("App", "animations: " + error);
    } else {
        host::Log::Error("App", "screens/animators is missing from the data folders");
    }
    RegisterScenes(engine, animators);
    std::string first = options.scene.empty() ? "loading" : options.scene;
    if (!engine.LoadScene(first)) {
        std::cerr << "velquor: no scene named " << first << "\n";
        return 2;
    }

    if (console) {
        AutomationConsole automation(host, desktop.VirtualClock(),
                                     [&desktop](bool on) { desktop.SetOnline(on); });
        if (options.headless) engine.SetDrawEveryFrame(false);
        engine.Frame();
        SettleLoadingScreen(engine, options.headless);
        if (!options.script.empty()) {
            std::ifstream in(options.script);
            if (!in) {
                std::cerr << "velquor: cannot read " << options.script << "\n";
                return 2;
            }
            automation.Run(in, std::cout);
        } else {
            automation.Run(std::cin, std::cout);
        }
        engine.Shutdown();
        return Finish(std::move(desktopHost), argc, argv, options.script.empty());
    }

    if (options.headless && options.virtualTime && SceneRunsItself(first)) {
        // A developer tool's run on the virtual clock: each frame moves the clock one step,
        // so frames follow each other as fast as the process goes, and nobody sees them.
        engine.SetDrawEveryFrame(false);
        while (engine.Frame()) {
        }
        engine.Shutdown();
        return 0;
    }

    // At most 60 frames a second, and none while nothing moves: the loop sleeps until the
    // next input or timer.
    host::FrameLoop(engine, desktop.VirtualClock()).RunUntilQuit();
    engine.Shutdown();
    return Finish(std::move(desktopHost), argc, argv, true);
}
