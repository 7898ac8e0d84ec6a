#include "app/Scenes.h"

#include <cctype>
#include <cstdlib>

#include "app/AdRewardLinks.h"
#include "audio/ParticlesSound.h"
#include "audio/SoundControl.h"
#include "audio/SpeechReader.h"
#include "duel/InternetChecker.h"
#include "duel/MultiplayerLogic.h"
#include "duel/MultiplayerUI.h"
#include "engagement/AdsOverlay.h"
#include "engagement/AdsSingleton.h"
#include "engagement/AdvertismentLogic.h"
#include "engagement/ConsentSystem.h"
#include "engagement/PushTray.h"
#include "engagement/ShareSingleton.h"
#include "game/GameLogic.h"
#include "game/GameUI.h"
#include "host/animator.h"
#include "host/engine.h"
#include "host/host.h"
#include "host/layout.h"
#include "host/log.h"
#include "host/prefs.h"
#include "host/resources.h"
#include "host/scene.h"
#include "host/settings.h"
#include "localisation/Localisation.h"
#include "localisation/Localize.h"
#include "menu/AccessSettings.h"
#include "menu/AchievementsWindow.h"
#include "menu/BackAndQuit.h"
#include "menu/LevelNoText.h"
#include "menu/MainMenu.h"
#include "menu/MenuUI.h"
#include "menu/StoreNotice.h"
#include "online/CloudProfileSingleton.h"
#include "online/LeaderboardUi.h"
#include "online/LeaderboardsGP.h"
#include "online/LoadCloudProfileId.h"
#include "online/MainAnalytics.h"
#include "progression/AvatarHolder.h"
#include "progression/AvatarsGridAdapter.h"
#include "progression/DailyRewardSingleton.h"
#include "progression/GameStats.h"
#include "progression/ProducerSingleton.h"
#include "progression/PushInit.h"
#include "progression/RateSingleton.h"
#include "progression/Roulette.h"
#include "progression/SkinsControl.h"
#include "questions/LoadAssetBundles.h"
#include "questions/QuestionsHolder.h"
#include "tools/AutoClicker.h"
#include "tools/CheckQuestionsScene.h"
#include "tools/GameLogicChecker.h"
#include "tools/HiResScreenShots.h"
#include "tools/SpeechDemoScene.h"

namespace {

// Loads a layout into the scene's root, handing its named style blocks to `styles` when
// given; on failure the scene shows what went wrong instead of an empty frame.
host::Element* LoadLayout(host::Scene& scene, const host::AnimatorLibrary& animators,
                          const char* name, GameStyles::Blocks* styles = nullptr) {
    host::LayoutResult loaded = host::Layout::Load(
        host::Layout::FromResources(*scene.GetHost().resources), name, &animators);
    host::Element* e = nullptr;
    if (loaded.Ok()) {
        e = &scene.Root().AddChild(std::move(loaded.root));
        if (styles) *styles = std::move(loaded.styles);
    } else {
        const std::string& error = loaded.error;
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

// Loads `layout` into the scene, binds `presenter` to it and registers the presenter's
// operations, which the layout's buttons then reach. Null when the layout cannot be built.
template <class Presenter>
host::Element* AddScreen(host::Scene& scene, const host::AnimatorLibrary& animators,
                         const char* layout, Presenter& presenter) {
    host::Element* root = LoadLayout(scene, animators, layout);
    if (!root) return nullptr;
    host::Binder bind(*root, layout);
    presenter.Bind(bind);
    presenter.RegisterActions(scene.GetEngine());
    bind.BindActions(scene.GetEngine());
    bind.Report();
    return root;
}

// The push manager lives for the whole run: the first scene makes it, every scene gets its
// actions (they end with the scene that registered them).
void AddPushInit(host::Scene& scene) {
    PushInit& push = PushInit::_instance ? *PushInit::_instance : scene.Add<PushInit>("PushInit");
    push.RegisterActions(scene.GetEngine());
}

void BuildLoading(host::Scene& scene, const host::AnimatorLibrary& animators) {
    AddPushInit(scene);
    // The loading screen is the first drawn: it already wears the player's text size.
    if (const host::Prefs* prefs = scene.GetHost().prefs) AccessSettings::ApplyStored(*prefs);
    auto& consent = scene.Add<ConsentSystem>("ConsentSystem");
    host::Element* root = LoadLayout(scene, animators, "loading");
    if (!root) return;
    host::Binder bind(*root, "loading");
    consent.loadingText = bind.Bind<host::Label>("loadingText");
    consent.consentWindow = bind.BindAnimator("consentWindow");
    consent.consentWindow2 = bind.BindAnimator("consentWindow2");
    consent.newVersionWindow = bind.BindAnimator("newVersionWindow");
    consent.windowsRoot = root;
    // Either answer on the consent window, or a settled one at start, lets push go on.
    consent.consentGiven = [] {
        if (PushInit::_instance) PushInit::_instance->ReceivedUserConsent();
    };
    consent.RegisterActions(scene.GetEngine());
    bind.BindActions(scene.GetEngine());
    bind.Report();
}

// The game screen and its windows above the menu, hidden until ShowGame; the statistics
// window and the level-up alert above both.
void AddGameScreens(host::Scene& scene, const host::AnimatorLibrary& animators,
                    GameSceneParts& parts) {
    host::Engine& engine = scene.GetEngine();
    GameStyles::Blocks gameStyles;
    parts.gameRoot = LoadLayout(scene, animators, "game", &gameStyles);
    parts.windowsRoot = parts.gameRoot ? LoadLayout(scene, animators, "game_windows") : nullptr;
    if (!parts.windowsRoot) return;
    GameUI& ui = *parts.ui;
    host::Binder gameBind(*parts.gameRoot, "game");
    host::Binder windowsBind(*parts.windowsRoot, "game_windows");
    // Colour skins restyle the game screen's state styles from the layout's own.
    if (parts.skins) parts.skins->gameStyles = gameStyles;
    ui.UseStyles(std::move(gameStyles));
    ui.Bind(gameBind);
    ui.BindWindows(windowsBind);
    ui.RegisterActions(engine);
    ui.ConnectStats(*parts.stats, engine);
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
         {ui.result.elements.fireworksParticles1, ui.result.elements.fireworksParticles2}) {
        if (!fx) continue;
        auto& fxSound = scene.Add<ParticlesSound>(fx->Name() + "Sound");
        fxSound.emitter = fx;
        // What it voices is what the effect shows: while nobody sees it, it waits with it.
        fxSound.SetView(fx);
        parts.bundles->fireworksSounds.push_back(&fxSound);
    }
}

// The duel's panels on the game screen, and its alert and result above the game windows.
void AddDuelScreens(host::Scene& scene, const host::AnimatorLibrary& animators,
                    GameSceneParts& parts) {
    if (!parts.gameRoot || !parts.windowsRoot) return;
    MultiplayerUI& duel = *parts.mpUI;
    duel.moneyParticles = parts.ui->result.elements.moneyParticles;
    duel.fireworksParticles = {parts.ui->result.elements.fireworksParticles1,
                               parts.ui->result.elements.fireworksParticles2};
    host::Binder panels(*parts.gameRoot, "game");
    duel.BindPanels(panels);
    panels.Report();
    host::Element* root = LoadLayout(scene, animators, "duel");
    if (!root) return;
    host::Binder bind(*root, "duel");
    duel.Bind(bind);
    bind.BindActions(scene.GetEngine());
    bind.Report();
}

// Sharing: the share buttons and edge elements of the menu, the game screen and the duel's
// result, and the title band of a shared picture above them all.
void AddShareScreens(host::Scene& scene, const host::AnimatorLibrary& animators,
                     GameSceneParts& parts) {
    ShareSingleton& share = *parts.share;
    if (parts.menuRoot) {
        host::Binder bind(*parts.menuRoot, "menu");
        share.BindMenu(bind);
        bind.Report();
    }
    if (parts.gameRoot) {
        host::Binder bind(*parts.gameRoot, "game");
        share.BindGame(bind);
        bind.Report();
    }
    for (const auto& layer : scene.Root().Children()) {
        if (layer->Name() != "Duel") continue;
        host::Binder bind(*layer, "duel");
        share.BindDuel(bind);
        bind.Report();
    }
    AddScreen(scene, animators, "share", share);
}

// The own promotion: its full-screen card above the game's windows, and its small cards on
// the result screen, below the result's panel.
void AddPromotionScreens(host::Scene& scene, const host::AnimatorLibrary& animators,
                         GameSceneParts& parts) {
    AddScreen(scene, animators, "promo", *parts.promo);
    host::Element* result = parts.gameRoot ? parts.gameRoot->Find("resultWindow") : nullptr;
    if (!result) return;
    std::string error;
    host::Element* cards =
        host::Layout::LoadInto(*result, host::Layout::FromResources(*scene.GetHost().resources),
                               "promo_cards", &animators, &error);
    if (!cards) return;
    host::Binder bind(*cards, "promo_cards");
    parts.promo->BindCards(bind);
    bind.BindActions(scene.GetEngine());
    bind.Report();
    parts.promo->HostCardsOn(*result, true);
}

}  // namespace

GameSceneParts BuildGameScene(host::Scene& scene, const host::AnimatorLibrary* animators) {
    host::Engine& engine = scene.GetEngine();
    GameSceneParts p;
    AddPushInit(scene);
    // Creation order: the single-instance managers first, then the package loader and the
    // menu (which opens the encrypted store), then everything built on them.
    p.bank = &scene.Add<QuestionsHolder>("QuestionsHolder");
    p.localisation = &scene.Add<Localisation>("Localisation");
    p.stats = &scene.Add<GameStats>("GameStats");
    p.ads = &scene.Add<AdsSingleton>("AdsSingleton");
    p.boards = &scene.Add<LeaderboardsGP>("LeaderboardsGP");
    p.profile = &scene.Add<CloudProfileSingleton>("CloudProfileSingleton");
    p.rate = &scene.Add<RateSingleton>("RateSingleton");
    auto& producer = scene.Add<ProducerSingleton>("ProducerSingleton");
    auto& avatars = scene.Add<AvatarHolder>("AvatarHolder");
    auto& avatarShop = scene.Add<AvatarsGridAdapter>("AvatarsGridAdapter");
    p.share = &scene.Add<ShareSingleton>("ShareSingleton");
    auto& speechReader = scene.Add<SpeechReader>("SpeechReader");
    p.analytics = &scene.Add<MainAnalytics>("MainAnalytics");
    p.bundles = &scene.Add<LoadAssetBundles>("LoadAssetBundles");
    p.mainMenu = &scene.Add<MainMenu>("MainMenu");
    p.sound = &scene.Add<SoundControl>("SoundControl");
    p.logic = &scene.Add<GameLogic>("GameLogic");
    p.ui = &scene.Add<GameUI>("GameUI", *p.logic);
    p.menu = &scene.Add<MenuUI>("MenuUI");
    p.promo = &scene.Add<AdvertismentLogic>("AdvertismentLogic");
    p.wheel = &scene.Add<Roulette>("Roulette");
    p.mp = &scene.Add<MultiplayerLogic>("MultiplayerLogic");
    p.watchdog = &scene.Add<InternetChecker>("InternetChecker");
    p.mpUI = &scene.Add<MultiplayerUI>("MultiplayerUI");
    auto& rewards = scene.Add<AdRewardLinks>("AdRewardLinks", *p.logic, *p.menu);
    p.storeNotice = &scene.Add<StoreNotice>("StoreNotice");
    auto& achievements = scene.Add<AchievementsWindow>("AchievementsWindow");
    auto& weekly = scene.Add<LeaderboardUi>("LeaderboardUi");
    auto& cloudId = scene.Add<LoadCloudProfileId>("LoadCloudProfileId");
    auto& back = scene.Add<BackAndQuit>("BackAndQuit");
    auto& daily = scene.Add<DailyRewardSingleton>("DailyRewardSingleton");
    auto& access = scene.Add<AccessSettings>("AccessSettings");
    // Last, so that its start restyles every screen the others have drawn.
    p.skins = &scene.Add<SkinsControl>("SkinsControl");

    p.bank->assetBunlesLoader = p.bundles;
    p.bundles->soundScript = p.sound;
    p.localisation->uiScript = p.menu;
    p.menu->menuScript = p.mainMenu;
    p.menu->soundScript = p.sound;
    p.profile->menuUiScr = p.menu;
    p.ads->rouletteLogic = p.wheel;
    p.ads->rewardListener = &rewards;
    p.sound->adSound = p.ads;
    p.wheel->spinVideo = p.ads;
    p.logic->uiScript = p.ui;
    p.logic->mpLogic = p.mp;
    p.logic->soundScript = p.sound;
    p.ui->menuUiScript = p.menu;
    p.ui->soundScript = p.sound;
    p.mp->logicScript = p.logic;
    p.mp->gameUIScript = p.ui;
    p.watchdog->mpLogic = p.mp;
    p.mp->soundScript = p.sound;
    MainMenu& mainMenu = *p.mainMenu;
    p.mp->menuCanPress = [&mainMenu] { mainMenu.canPress = true; };
    p.mp->mpUIScript = p.mpUI;
    p.mpUI->soundScript = p.sound;
    p.mpUI->menuCanPress = [&mainMenu] { mainMenu.canPress = true; };
    p.mainMenu->gameLogic = p.logic;
    p.mainMenu->mpLogic = p.mp;
    p.mainMenu->gameUIScript = p.ui;
    p.mainMenu->uiScript = p.menu;
    p.mainMenu->soundScript = p.sound;
    GameStats& stats = *p.stats;
    CloudProfileSingleton& cloud = *p.profile;
    p.analytics->currentLevel = [&stats] { return stats.GetCurrentLevel(); };
    p.stats->updateDuelWins = [&cloud] { cloud.UpdateDuelWins(); };
    achievements.stats = p.stats;
    achievements.boards = p.boards;
    back.gameUi = p.ui;
    back.menu = p.menu;
    p.boards->signedIn = [&stats, &achievements] {
        stats.ReportReached();
        if (achievements.shown) achievements.Reload();
    };
    // The start-up chain: the install prize, the daily reward, the rate prompt.
    MenuUI& menu = *p.menu;
    GameUI& gameUi = *p.ui;
    daily.video = p.ads;
    p.ads->dailyReward = &daily;
    daily.rouletteLogic = p.wheel;
    daily.showHighscore = [&menu] { menu.ShowHighscore(); };
    daily.startCheck = [&producer] { producer.StartCheck(); };
    producer.dailyReward = &daily;
    producer.rate = p.rate;
    producer.rouletteLogic = p.wheel;
    producer.gameWindowShown = [&gameUi] { return gameUi.gameWindowShown; };
    daily.RegisterActions(engine);
    producer.RegisterActions(engine);
    p.rate->RegisterActions(engine);
    LeaderboardsGP& boards = *p.boards;
    boards.showHighscore = [&menu] { menu.ShowHighscore(); };
    p.stats->view.signInAlert = [&boards] { boards.ShowGCAlert(); };
    p.wheel->reportBank = [&boards](int64_t bank) { boards.OnAddScoreToLeaderBorad(bank); };
    p.wheel->showHighscore = [&menu] { menu.ShowHighscore(); };
    p.wheel->RegisterActions(engine);
    p.wheel->checkReward = [&producer] { producer.CheckReward(); };
    // The cloud profile's restore reaches the statistics and the menu's labels; its weekly
    // leaderboard window shows the avatars' pictures.
    cloud.leaderboardUI = &weekly;
    weekly.cloud = &cloud;
    weekly.avatarPicture = [](int avatarNo) { return AvatarHolder::GetAvatar(avatarNo); };
    cloud.duelWinsRestored = [&stats](int32_t wins) { stats.numberOfMultiplayerWon = wins; };
    cloud.experienceRestored = [&stats] { stats.LoadCurLevel(); };
    cloud.showHighscore = [&menu] { menu.ShowHighscore(); };
    cloud.showLevel = [&menu] { menu.ShowLevel(); };
    p.skins->useGameStyles = [&gameUi](SkinsControl::StyleBlocks blocks) {
        gameUi.UseStyles(std::move(blocks));
    };
    p.skins->RegisterActions(engine);
    p.logic->RegisterActions(engine);
    p.mainMenu->RegisterActions(engine);
    p.mp->RegisterActions(engine);
    p.watchdog->RegisterActions(engine);
    // The avatar shop, opened from the menu's profile circle, is built above the menu.
    avatarShop.avatarHolder = &avatars;
    avatars.gridAdapter = &avatarShop;
    avatars.setAvatarImageUrl = [&cloud] { cloud.SetAvatarImageUrl(); };
    avatars.RegisterActions(engine);
    avatarShop.RegisterActions(engine);
    p.promo->RegisterActions(engine);
    p.share->RegisterActions(engine);
    p.ui->reader.Connect(scene.GetHost(), &speechReader);
    p.ui->reader.RegisterActions(engine);
    if (!animators) {
        p.storeNotice->RegisterActions(engine);
        p.menu->RegisterActions(engine);
        p.ui->RegisterActions(engine);
        achievements.RegisterActions(engine);
        weekly.RegisterActions(engine);
        boards.RegisterActions(engine);
        back.RegisterActions(engine);
        access.RegisterActions(engine);
        return p;
    }

    // The menu's and the game screen's buttons reach the windows above them, which are
    // built later: their operations are there before the first button is bound.
    p.ui->ConnectStats(*p.stats, engine);
    achievements.RegisterActions(engine);
    weekly.RegisterActions(engine);
    boards.RegisterActions(engine);
    back.RegisterActions(engine);
    access.RegisterActions(engine);
    p.menuRoot = AddScreen(scene, *animators, "menu", *p.menu);
    if (!p.menuRoot) return p;
    {
        host::Binder accessPage(*p.menuRoot, "menu");
        access.Bind(accessPage);
        accessPage.Report();
    }
    if (auto* versionText = p.menuRoot->FindAs<host::Label>("versionText"))
        versionText->SetText("Velquor " VELQUOR_VERSION);
    else
        host::Log::Error("Scenes", "the menu has no versionText label");
    {
        host::Binder readAloud(*p.menuRoot, "menu");
        p.ui->reader.BindMenu(readAloud);
        readAloud.Report();
    }
    avatars.menuAvatarImage = p.menuRoot->FindAs<host::Image>("avatarImage");
    if (!avatars.menuAvatarImage) host::Log::Error("Scenes", "the menu has no avatarImage picture");
    Localize::AttachToKeys(scene, *p.menuRoot, true);
    // The menu's offers, beneath the game screen, which they never open over.
    AddScreen(scene, *animators, "daily_reward", daily);
    AddScreen(scene, *animators, "install_prize", producer);
    AddScreen(scene, *animators, "rate", *p.rate);
    AddGameScreens(scene, *animators, p);
    AddDuelScreens(scene, *animators, p);
    AddShareScreens(scene, *animators, p);
    {
        host::Binder wheelButton(*p.menuRoot, "menu");
        p.wheel->BindMenu(wheelButton);
        wheelButton.Report();
        AddScreen(scene, *animators, "roulette", *p.wheel);
    }
    AddScreen(scene, *animators, "achievements", achievements);
    if (host::Element* board = AddScreen(scene, *animators, "leaderboard", weekly))
        cloudId.idText = board->FindAs<host::Label>("idText");
    AddScreen(scene, *animators, "leaderboards", boards);
    AddScreen(scene, *animators, "avatar_shop", avatarShop);
    AddPromotionScreens(scene, *animators, p);
    AddScreen(scene, *animators, "confirm", back);
    AddScreen(scene, *animators, "skin_menu", *p.skins);
    // The provider's ads above every screen (and taking their input while one is up), below
    // the store notice.
    p.adsOverlay = &scene.Add<AdsOverlay>("AdsOverlay");
    AddScreen(scene, *animators, "ads", *p.adsOverlay);
    // Delivered notifications over every screen and ad, as a phone's banner would be.
    AddScreen(scene, *animators, "push_tray", scene.Add<PushTray>("PushTray"));
    // The labels of the screens above the menu follow the edition as the menu's do.
    for (const auto& layer : scene.Root().Children())
        if (layer.get() != p.menuRoot) Localize::AttachToKeys(scene, *layer, true);
    // Above everything: a player must see that progress is not being saved on any screen.
    AddScreen(scene, *animators, "store_notice", *p.storeNotice);
    return p;
}

namespace {

// Reading aloud, opened from the menu: the edition's dictionary (for a text to read and
// its font), the reader and the scene's controls.
void BuildReadAloud(host::Scene& scene, const host::AnimatorLibrary& animators) {
    scene.Add<Localisation>("Localisation");
    auto& reader = scene.Add<SpeechReader>("SpeechReader");
    auto& demo = scene.Add<SpeechDemoScene>("SpeechDemoScene");
    demo.reader = &reader;
    AddScreen(scene, animators, "tts_demo", demo);
}

// The editor's question review (a tool scene): `velquor --scene review`.
void BuildReview(host::Scene& scene, const host::AnimatorLibrary& animators) {
    auto& review = scene.Add<CheckQuestionsScene>("CheckQuestionsScene");
    AddScreen(scene, animators, "review", review);
}

// The game scene as the edition starts it, without the loading screen before it.
GameSceneParts BuildToolGameScene(host::Scene& scene, const host::AnimatorLibrary& animators) {
    ConsentSystem::StoreEditionLanguage(scene.GetHost());
    return BuildGameScene(scene, &animators);
}

// A test run of the game: classic games always answered right, as many as the setting
// "playtest.games" says (2000 by default); the app quits when they are done.
void BuildPlaytest(host::Scene& scene, const host::AnimatorLibrary& animators) {
    GameSceneParts p = BuildToolGameScene(scene, animators);
    auto& checker = scene.Add<GameLogicChecker>("GameLogicChecker");
    checker.menuUiScript = p.menu;
    checker.mainMenuScript = p.mainMenu;
    checker.gameUiScript = p.ui;
    checker.gameLogicScript = p.logic;
    checker.soundScript = p.sound;
    if (const host::Settings* settings = scene.GetHost().settings)
        checker.gamesToPlay = settings->GetInt("playtest.games", checker.gamesToPlay);
    checker.quitWhenFinished = true;
}

// A test run of lost games without end.
void BuildAutoClicker(host::Scene& scene, const host::AnimatorLibrary& animators) {
    BuildToolGameScene(scene, animators);
    scene.Add<AutoClicker>("AutoClicker");
}

// The store screenshots: the tour through the editions of the setting "tools.editions"
// ("EN,RU,GR", or --editions), then the app quits; without editions, K takes single shots.
void BuildScreenshots(host::Scene& scene, const host::AnimatorLibrary& animators) {
    // The store shows the game as a player who has seen the first game's tutorial.
    scene.GetHost().prefs->SetInt("tutorialShown", 1);
    GameSceneParts p = BuildToolGameScene(scene, animators);
    // The store shows the game, not its ads.
    if (host::Element* ads = scene.Root().Find("adsLayer")) ads->SetActive(false);
    auto& shots = scene.Add<HiResScreenShots>("HiResScreenShots");
    shots.menuScr = p.mainMenu;
    shots.menuUiScr = p.menu;
    shots.gameScr = p.logic;
    shots.gameUiScr = p.ui;
    shots.mpUiScript = p.mpUI;
    const host::Settings* settings = scene.GetHost().settings;
    std::string code;
    const std::string list = (settings ? settings->Get("tools.editions") : std::string()) + ",";
    for (char c : list) {
        if (c != ',') {
            if (c != ' ') code += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            continue;
        }
        if (code.empty()) continue;
        if (Localisation::FindEdition(code))
            shots.langs.push_back(code);
        else
            host::Log::Error("Scenes", "the screenshot tour has no edition \"" + code + "\"");
        code.clear();
    }
    shots.scriptisBusy = shots.langs.empty();
    shots.quitWhenDone = true;
}

}  // namespace

bool SceneRunsItself(std::string_view name) {
    return name == "playtest" || name == "autoclicker" || name == "screenshots";
}

void RegisterScenes(host::Engine& engine, const host::AnimatorLibrary& animators) {
    engine.RegisterScene("loading", [&animators](host::Scene& s) { BuildLoading(s, animators); });
    engine.RegisterScene("Game", [&animators](host::Scene& s) { BuildGameScene(s, &animators); });
    engine.RegisterScene("review", [&animators](host::Scene& s) { BuildReview(s, animators); });
    engine.RegisterScene("playtest", [&animators](host::Scene& s) { BuildPlaytest(s, animators); });
    engine.RegisterScene("autoclicker",
                         [&animators](host::Scene& s) { BuildAutoClicker(s, animators); });
    engine.RegisterScene("screenshots",
                         [&animators](host::Scene& s) { BuildScreenshots(s, animators); });
    engine.RegisterScene(SpeechDemoScene::kSceneName,
                         [&animators](host::Scene& s) { BuildReadAloud(s, animators); });
}
