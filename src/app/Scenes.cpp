#include "app/Scenes.h"

#include "engagement/ConsentSystem.h"
#include "host/animator.h"
#include "host/engine.h"
#include "host/host.h"
#include "host/layout.h"
#include "host/log.h"
#include "host/resources.h"
#include "host/scene.h"
#include "menu/MainMenu.h"

namespace {

// Loads a layout into the scene's root; on failure the scene shows what went wrong instead
// of an empty frame.
host::Element* LoadLayout(host::Scene& scene, const host::AnimatorLibrary& animators, const char* name) {
    std::string error;
    host::Element* e = host::Layout::LoadInto(scene.Root(), host::Layout::FromResources(*scene.GetHost().resources),
                                              name, &animators, &error);
    if (!e) {
        host::Log::Error("Scenes", "scene \"" + scene.Name() + "\" cannot be built: " + error);
        auto& panel = scene.Root().Add<host::Image>("sceneError");
        panel.anchorMin = {0, 0};
        panel.anchorMax = {1, 1};
        panel.shape = host::Shape::Rect;
        panel.SetColor({20, 8, 48, 255});
        auto& text = panel.Add<host::Label>("sceneErrorText");
        text.anchorMin = {0, 0};
        text.anchorMax = {1, 1};
        text.size = {-120, -120};
        text.fontSize = 44;
        text.SetText("This screen could not be built.\n\n" + error);
    }
    return e;
}

void WindowAction(host::Engine& engine, const std::string& name, host::Animator* window) {
    engine.RegisterAction(name, [window](const std::vector<std::string>& args) {
        if (!window) return;
        bool show = args.empty() || args[0] == "true";
        window->SetTrigger(show ? "Show" : "Hide");
    });
}

void BuildLoading(host::Scene& scene, const host::AnimatorLibrary& animators) {
    auto& consent = scene.Add<ConsentSystem>("ConsentSystem");
    if (!LoadLayout(scene, animators, "loading")) return;
    host::Binder bind(scene.Root(), "loading");
    consent.loadingText = bind.Bind<host::Label>("loadingText");
    bind.Report();
}

void BuildGame(host::Scene& scene, const host::AnimatorLibrary& animators) {
    host::Engine& engine = scene.GetEngine();
    scene.Add<MainMenu>("MainMenu");
    engine.UnregisterActionsWithPrefix("MenuUI.");
    if (!LoadLayout(scene, animators, "menu")) return;
    host::Binder bind(scene.Root(), "menu");
    auto* settingsWindow = bind.BindAnimator("settingsWindow");
    auto* versionText = bind.Bind<host::Label>("versionText");
    bind.Bind<host::Label>("highScoreText");
    bind.Bind<host::Label>("levelText");
    bind.Bind<host::Image>("xpBar");
    WindowAction(engine, "MenuUI.ShowSettingsWindow", settingsWindow);
    if (versionText) versionText->SetText("Velquor " VELQUOR_VERSION);
    bind.BindActions(engine);
    bind.Report();
}

}  // namespace

void RegisterScenes(host::Engine& engine, const host::AnimatorLibrary& animators) {
    engine.RegisterScene("loading", [&animators](host::Scene& s) { BuildLoading(s, animators); });
    engine.RegisterScene("Game", [&animators](host::Scene& s) { BuildGame(s, animators); });
}
