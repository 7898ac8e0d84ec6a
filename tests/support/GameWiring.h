#pragma once
// The game scene as the game builds it (app/Scenes), on the testing host, for the tests and
// the benchmarks alike, with or without its screens. Free of any test framework.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/Scenes.h"
#include "audio/SoundControl.h"
#include "duel/MultiplayerLogic.h"
#include "engagement/AdsSingleton.h"
#include "engagement/AdvertismentLogic.h"
#include "game/GameLogic.h"
#include "game/GameUI.h"
#include "host/animator.h"
#include "host/log.h"
#include "host/scene.h"
#include "localisation/Localisation.h"
#include "menu/MainMenu.h"
#include "menu/MenuUI.h"
#include "online/CloudProfileSingleton.h"
#include "online/LeaderboardsGP.h"
#include "online/MainAnalytics.h"
#include "platform/testing/FakeHttp.h"
#include "platform/testing/MemoryPrefs.h"
#include "platform/testing/MemoryResources.h"
#include "platform/testing/MemorySecurePrefs.h"
#include "platform/testing/TestHost.h"
#include "progression/GameStats.h"
#include "progression/RateSingleton.h"
#include "progression/Roulette.h"
#include "questions/LoadAssetBundles.h"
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

// The shipped layouts and animations (data/screens) and the English dictionary, on the
// testing host, for a scene built with its screens.
inline std::string ReadDataFile(const std::string& path) {
    std::ifstream in(std::string(VELQUOR_SOURCE_DATA_DIR) + "/" + path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void AddShippedScreens(testing::TestHost& t) {
    namespace fs = std::filesystem;
    for (const auto& entry : fs::directory_iterator(fs::path(VELQUOR_SOURCE_DATA_DIR) / "screens"))
        if (entry.path().extension() == ".json")
            t.resources->AddText("screens/" + entry.path().filename().string(),
                                 ReadDataFile("screens/" + entry.path().filename().string()));
    t.resources->AddText("Localisation/DictionaryEN.json",
                         ReadDataFile("Localisation/DictionaryEN.json"));
}

inline const host::AnimatorLibrary& ShippedAnimators() {
    static const host::AnimatorLibrary lib = [] {
        host::AnimatorLibrary l;
        std::string error;
        if (!l.LoadJson(ReadDataFile("screens/animators.json"), &error))
            host::Log::Error("Test", "animations: " + error);
        return l;
    }();
    return lib;
}

// The game scene's components, built by the game's own scene builder.
struct GameParts : GameSceneParts {
    // Without screens unless `animators` are given (then the host needs AddShippedScreens).
    void Wire(host::Scene& s, const host::AnimatorLibrary* animators = nullptr) {
        static_cast<GameSceneParts&>(*this) = BuildGameScene(s, animators);
    }
};

}  // namespace game_wiring
