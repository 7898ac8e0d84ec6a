#pragma once
// The game scene's components wired as the game wires them, on the testing host, for the
// tests and the benchmarks alike: the question bank, the web service client, the
// statistics, the ad manager, the leaderboards, the cloud profile, the rate prompt, the
// wheel, the sound effects, the menu presenter, the duel and the game itself. Free of any
// test framework.

#include <string>

#include "app/AdRewardLinks.h"
#include "audio/SoundControl.h"
#include "duel/MultiplayerLogic.h"
#include "engagement/AdsSingleton.h"
#include "engagement/AdvertismentLogic.h"
#include "game/GameLogic.h"
#include "game/GameUI.h"
#include "host/scene.h"
#include "localisation/Localisation.h"
#include "menu/MenuUI.h"
#include "online/CloudProfileSingleton.h"
#include "online/LeaderboardsGP.h"
#include "online/MainAnalytics.h"
#include "platform/testing/FakeHttp.h"
#include "platform/testing/MemoryPrefs.h"
#include "platform/testing/MemorySecurePrefs.h"
#include "platform/testing/TestHost.h"
#include "progression/GameStats.h"
#include "progression/RateSingleton.h"
#include "progression/Roulette.h"
#include "questions/QuestionsHolder.h"

namespace game_wiring {

// The host as a first run of the English edition finds it, past the tutorial: the web
// service on an address nothing answers and every request answered by the recording
// transport, the ad and leaderboard ids configured, the encrypted store open. Returns the
// store's opening error (empty when it opened).
inline std::string PrepareHost(testing::TestHost& t) {
    t.settings.Set("web.baseAddress", "http://127.0.0.1:9");
    t.settings.Set("edition.packageIdPrefix", "com.velquor.quiz.");
    for (const char* id : {"appId", "bannerId", "interstitialId", "rewardedVideoId"})
        t.settings.Set(AdsSingleton::IdKey("EN", id), std::string("test-") + id);
    t.settings.Set(std::string(LeaderboardsGP::kLeaderboardKey), "lb.bank");
    t.settings.Set(std::string(LeaderboardsGP::kDailyKey), "lb.daily");
    t.settings.Set(std::string(LeaderboardsGP::kOriginalKey), "lb.original");
    t.settings.Set(std::string(LeaderboardsGP::kTimeBasedKey), "lb.time");
    t.http->AnswerOthers(testing::FakeHttp::Response::Ok());
    std::string error = t.securePrefs->Open("Vq7#stud1o!Lx", "n1ghtSh0w5");
    t.prefs->SetString("language", "EN");
    t.prefs->SetInt("tutorialShown", 1);
    return error;
}

// The components, added to a scene in the game's creation order and linked.
struct GameParts {
    QuestionsHolder* bank = nullptr;
    GameStats* stats = nullptr;
    AdsSingleton* ads = nullptr;
    AdvertismentLogic* promo = nullptr;
    LeaderboardsGP* boards = nullptr;
    CloudProfileSingleton* profile = nullptr;
    RateSingleton* rate = nullptr;
    Roulette* wheel = nullptr;
    SoundControl* sound = nullptr;
    MenuUI* menu = nullptr;
    MultiplayerLogic* mp = nullptr;
    GameUI* ui = nullptr;
    GameLogic* logic = nullptr;

    void Wire(host::Scene& s) {
        s.Add<Localisation>("Localisation");
        bank = &s.Add<QuestionsHolder>("QuestionsHolder");
        s.Add<MainAnalytics>("MainAnalytics");
        stats = &s.Add<GameStats>("GameStats");
        ads = &s.Add<AdsSingleton>("AdsSingleton");
        promo = &s.Add<AdvertismentLogic>("AdvertismentLogic");
        boards = &s.Add<LeaderboardsGP>("LeaderboardsGP");
        profile = &s.Add<CloudProfileSingleton>("CloudProfileSingleton");
        rate = &s.Add<RateSingleton>("RateSingleton");
        wheel = &s.Add<Roulette>("Roulette");
        sound = &s.Add<SoundControl>("SoundControl");
        menu = &s.Add<MenuUI>("MenuUI");
        mp = &s.Add<MultiplayerLogic>("MultiplayerLogic");
        ui = &s.Add<GameUI>("GameUI");
        logic = &s.Add<GameLogic>("GameLogic");
        ads->rouletteLogic = wheel;
        ads->rewardListener = &s.Add<AdRewardLinks>("AdRewardLinks", *logic, *menu);
        sound->adSound = ads;
        wheel->spinVideo = ads;
        profile->menuUiScr = menu;
        ui->logicScript = logic;
        ui->menuUiScript = menu;
        ui->soundScript = sound;
        logic->uiScript = ui;
        logic->mpLogic = mp;
        logic->soundScript = sound;
        mp->logicScript = logic;
    }
};

}  // namespace game_wiring
