#pragma once
// The one scene wiring: which components and layouts make each scene, and how they
// reference each other. The game, the tests and the benchmarks all build their scenes here,
// so what is tested is what ships. References are set once here and never change.
//
// Adding a screen: a layout file in data/screens, a presenter with Bind(host::Binder&) and
// RegisterActions(host::Engine&), and one AddScreen line in its scene's builder.

#include <string_view>

namespace host {
class AnimatorLibrary;
class Element;
class Engine;
class Scene;
}  // namespace host

class AdsOverlay;
class AdsSingleton;
class AdvertismentLogic;
class CloudProfileSingleton;
class GameLogic;
class GameStats;
class GameUI;
class LeaderboardsGP;
class LoadAssetBundles;
class Localisation;
class MainAnalytics;
class MainMenu;
class MenuUI;
class InternetChecker;
class MultiplayerLogic;
class MultiplayerUI;
class QuestionsHolder;
class RateSingleton;
class ShareSingleton;
class Roulette;
class SkinsControl;
class SoundControl;
class StoreNotice;

// The components of the "Game" scene, as built.
struct GameSceneParts {
    QuestionsHolder* bank = nullptr;
    Localisation* localisation = nullptr;
    GameStats* stats = nullptr;
    AdsSingleton* ads = nullptr;
    LeaderboardsGP* boards = nullptr;
    CloudProfileSingleton* profile = nullptr;
    RateSingleton* rate = nullptr;
    ShareSingleton* share = nullptr;
    MainAnalytics* analytics = nullptr;
    LoadAssetBundles* bundles = nullptr;
    MainMenu* mainMenu = nullptr;
    SoundControl* sound = nullptr;
    GameLogic* logic = nullptr;
    GameUI* ui = nullptr;
    MenuUI* menu = nullptr;
    AdvertismentLogic* promo = nullptr;
    Roulette* wheel = nullptr;
    MultiplayerLogic* mp = nullptr;
    InternetChecker* watchdog = nullptr;
    MultiplayerUI* mpUI = nullptr;
    StoreNotice* storeNotice = nullptr;
    AdsOverlay* adsOverlay = nullptr;  // with screens only
    SkinsControl* skins = nullptr;
    // The screens' roots; null without screens or when a layout could not be built.
    host::Element* menuRoot = nullptr;
    host::Element* gameRoot = nullptr;
    host::Element* windowsRoot = nullptr;
};

// Builds the "Game" scene into `scene`: the menu, the game, the duel and every manager.
// With `animators` null the scene has no screens, as on a windowless host: no layout is
// loaded and the presenters only record what they would show.
GameSceneParts BuildGameScene(host::Scene& scene, const host::AnimatorLibrary* animators);

// Registers "loading", "Game" and the tool scenes with the engine: "review", the reader,
// and the game scene with a developer tool on it: "playtest" (GameLogicChecker),
// "autoclicker" (AutoClicker) and "screenshots" (HiResScreenShots).
void RegisterScenes(host::Engine& engine, const host::AnimatorLibrary& animators);

// Whether the scene plays on its own (the developer tools' runs of the game), so that on
// the virtual clock off-screen its frames may run as fast as the process goes.
bool SceneRunsItself(std::string_view name);
