#include "app/Scenes.h"

#include <cstdlib>

#include "app/AdRewardLinks.h"
#include "audio/ParticlesSound.h"
#include "audio/SoundControl.h"
#include "audio/SpeechReader.h"
#include "duel/MultiplayerLogic.h"
#include "engagement/AdsSingleton.h"
#include "engagement/AdvertismentLogic.h"
#include "engagement/ConsentSystem.h"
#include "game/GameLogic.h"
#include "game/GameUI.h"
#include "host/animator.h"
#include "host/engine.h"
#include "host/host.h"
#include "host/layout.h"
#include "host/log.h"
#include "host/resources.h"
#include "host/scene.h"
#include "localisation/Localisation.h"
#include "localisation/Localize.h"
#include "menu/LevelNoText.h"
#include "menu/MainMenu.h"
#include "menu/MenuUI.h"
#include "online/CloudProfileSingleton.h"
#include "online/LeaderboardsGP.h"
#include "online/MainAnalytics.h"
#include "progression/GameStats.h"
#include "progression/RateSingleton.h"
#include "progression/Roulette.h"
#include "questions/LoadAssetBundles.h"
#include "questions/QuestionsHolder.h"
#include "tools/CheckQuestionsScene.h"
#include "tools/SpeechDemoScene.h"

namespace {

// Loads a layout into the scene's root; on failure the scene shows what went wrong instead
// of an empty frame.
host::Element* LoadLayout(host::Scene& scene, const host::AnimatorLibrary& animators,
                          const char* name) {
    std::string error;
    host::Element* e = host::Layout::LoadInto(
        scene.Root(), host::Layout::FromResources(*scene.GetHost().resources), name, &animators,
        &error);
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

void BuildLoading(host::Scene& scene, const host::AnimatorLibrary& animators) {
    auto& consent = scene.Add<ConsentSystem>("ConsentSystem");
    if (!LoadLayout(scene, animators, "loading")) return;
    host::Binder bind(scene.Root(), "loading");
    consent.loadingText = bind.Bind<host::Label>("loadingText");
    bind.Report();
}

void BuildGame(host::Scene& scene, const host::AnimatorLibrary& animators) {
    host::Engine& engine = scene.GetEngine();
    // Creation order: the single-instance managers first, then the package loader and the
    // menu (which opens the encrypted store), then everything built on them.
    auto& bank = scene.Add<QuestionsHolder>("QuestionsHolder");
    auto& localisation = scene.Add<Localisation>("Localisation");
    auto& stats = scene.Add<GameStats>("GameStats");
    auto& ads = scene.Add<AdsSingleton>("AdsSingleton");
    scene.Add<LeaderboardsGP>("LeaderboardsGP");
    auto& cloud = scene.Add<CloudProfileSingleton>("CloudProfileSingleton");
    scene.Add<RateSingleton>("RateSingleton");
    auto& analytics = scene.Add<MainAnalytics>("MainAnalytics");
    auto& bundles = scene.Add<LoadAssetBundles>("LoadAssetBundles");
    auto& menu = scene.Add<MainMenu>("MainMenu");
    auto& sound = scene.Add<SoundControl>("SoundControl");
    auto& logic = scene.Add<GameLogic>("GameLogic");
    auto& ui = scene.Add<GameUI>("GameUI");
    auto& menuUi = scene.Add<MenuUI>("MenuUI");
    scene.Add<AdvertismentLogic>("AdvertismentLogic");
    auto& roulette = scene.Add<Roulette>("Roulette");
    auto& mp = scene.Add<MultiplayerLogic>("MultiplayerLogic");
    auto& rewards = scene.Add<AdRewardLinks>("AdRewardLinks", logic, menuUi);

    bank.assetBunlesLoader = &bundles;
    bundles.soundScript = &sound;
    localisation.uiScript = &menuUi;
    menuUi.menuScript = &menu;
    cloud.menuUiScr = &menuUi;
    ads.rouletteLogic = &roulette;
    ads.rewardListener = &rewards;
    sound.adSound = &ads;
    roulette.spinVideo = &ads;
    logic.uiScript = &ui;
    logic.mpLogic = &mp;
    logic.soundScript = &sound;
    ui.menuUiScript = &menuUi;
    ui.logicScript = &logic;
    ui.soundScript = &sound;
    mp.logicScript = &logic;
    analytics.currentLevel = [&stats] { return stats.GetCurrentLevel(); };
    stats.updateDuelWins = [&cloud] { cloud.UpdateDuelWins(); };
    logic.RegisterActions(engine);

    menu.gameLogic = &logic;
    menu.mpLogic = &mp;
    menu.gameUIScript = &ui;
    menu.uiScript = &menuUi;
    menu.soundScript = &sound;
    menuUi.soundScript = &sound;
    host::Element* menuRoot = LoadLayout(scene, animators, "menu");
    if (!menuRoot) return;
    host::Binder bind(scene.Root(), "menu");
    auto* versionText = bind.Bind<host::Label>("versionText");
    menuUi.Bind(bind);
    menuUi.RegisterActions(engine);
    menu.RegisterActions(engine);
    if (versionText) versionText->SetText("Velquor " VELQUOR_VERSION);
    bind.BindActions(engine);
    bind.Report();
    Localize::AttachToKeys(scene, *menuRoot, true);

    // The game screen sits above the menu, hidden until ShowGame; the statistics window and
    // the level-up alert above both.
    host::Element* game = LoadLayout(scene, animators, "game");
    host::Element* gameWindows = game ? LoadLayout(scene, animators, "game_windows") : nullptr;
    if (!gameWindows) return;
    host::Binder gameBind(*game, "game");
    host::Binder windowsBind(*gameWindows, "game_windows");
    ui.Bind(gameBind);
    ui.BindWindows(windowsBind);
    ui.RegisterActions(engine);
    ui.ConnectStats(stats, engine);
    gameBind.BindActions(engine);
    windowsBind.BindActions(engine);
    // The level-up window's number and confetti follow its animation.
    auto& levelNo = scene.Add<LevelNoText>("LevelNoText");
    levelNo.alertLevelNoText = windowsBind.Bind<host::Label>("levelAlertLevel");
    levelNo.confettiObject = windowsBind.Bind<host::ParticleEffect>("levelConfetti");
    levelNo.FollowWindow(windowsBind.BindAnimator("levelAlert"));
    gameBind.Report();
    windowsBind.Report();
    // Each firework effect of the result screen has its own sounds, filled from the sound
    // package when the loader starts.
    for (host::ParticleEffect* fx :
         {ui.elements.fireworksParticles1, ui.elements.fireworksParticles2}) {
        if (!fx) continue;
        auto& fxSound = scene.Add<ParticlesSound>(fx->Name() + "Sound");
        fxSound.emitter = fx;
        bundles.fireworksSounds.push_back(&fxSound);
    }
    // The labels of the screens above the menu follow the edition as the menu's do.
    for (const auto& layer : scene.Root().Children())
        if (layer.get() != menuRoot) Localize::AttachToKeys(scene, *layer, true);
}

// Reading aloud, opened from the menu: the edition's dictionary (for a text to read and
// its font), the reader and the scene's controls.
void BuildReadAloud(host::Scene& scene, const host::AnimatorLibrary& animators) {
    scene.Add<Localisation>("Localisation");
    auto& reader = scene.Add<SpeechReader>("SpeechReader");
    auto& demo = scene.Add<SpeechDemoScene>("SpeechDemoScene");
    demo.reader = &reader;
    if (!LoadLayout(scene, animators, "tts_demo")) return;
    host::Binder bind(scene.Root(), "tts_demo");
    demo.Bind(bind);
    demo.RegisterActions(scene.GetEngine());
    bind.BindActions(scene.GetEngine());
    bind.Report();
}

// The editor's question review (a tool scene): `velquor --scene review`.
void BuildReview(host::Scene& scene, const host::AnimatorLibrary& animators) {
    auto& review = scene.Add<CheckQuestionsScene>("CheckQuestionsScene");
    if (!LoadLayout(scene, animators, "review")) return;
    host::Binder bind(scene.Root(), "review");
    review.Bind(bind);
    review.RegisterActions(scene.GetEngine());
    bind.BindActions(scene.GetEngine());
    bind.Report();
}

}  // namespace

void RegisterScenes(host::Engine& engine, const host::AnimatorLibrary& animators) {
    engine.RegisterScene("loading", [&animators](host::Scene& s) { BuildLoading(s, animators); });
    engine.RegisterScene("Game", [&animators](host::Scene& s) { BuildGame(s, animators); });
    engine.RegisterScene("review", [&animators](host::Scene& s) { BuildReview(s, animators); });
    engine.RegisterScene(SpeechDemoScene::kSceneName,
                         [&animators](host::Scene& s) { BuildReadAloud(s, animators); });
}
