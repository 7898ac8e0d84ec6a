#pragma once
// The daily reward, the start-up chain and the rate prompt on the testing host, with the
// bonus wheel and the statistics beside them and a video that the test loads and pays.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "host/clock.h"
#include "host/scene.h"
#include "platform/testing/MemoryPrefs.h"
#include "platform/testing/MemorySecurePrefs.h"
#include "platform/testing/TestHost.h"
#include "progression/DailyRewardSingleton.h"
#include "progression/DoubleRewardVideo.h"
#include "progression/GameStats.h"
#include "progression/ProducerSingleton.h"
#include "progression/RateSingleton.h"
#include "progression/Roulette.h"
#include "support/GameWiring.h"

namespace prize_test {

inline host::TimePoint At(const char* iso) {
    host::TimePoint t;
    EXPECT_TRUE(host::ParseIso8601(iso, t)) << iso;
    return t;
}

// The ad manager's side of the doubling: loaded or not, and how often it was asked to show.
struct Video : DoubleRewardVideo {
    bool loaded = true;
    int shows = 0;
    bool CanShowRewardedAd() const override { return loaded; }
    void ShowRewardedAdForDoubleReward() override { ++shows; }
};

struct PrizeScene {
    explicit PrizeScene(const char* utc = "2027-03-01T09:00:00Z") {
        EXPECT_EQ(game_wiring::PrepareHost(t), "");
        t.NewScene("Game", [this](host::Scene& s) {
            s.Add<GameStats>("GameStats");
            rate = &s.Add<RateSingleton>("RateSingleton");
            producer = &s.Add<ProducerSingleton>("ProducerSingleton");
            wheel = &s.Add<Roulette>("Roulette");
            daily = &s.Add<DailyRewardSingleton>("DailyRewardSingleton");
            daily->video = &video;
            daily->rouletteLogic = wheel;
            daily->showHighscore = [this] { ++highscoreShown; };
            daily->startCheck = [this] { producer->StartCheck(); };
            producer->dailyReward = daily;
            producer->rate = rate;
            producer->rouletteLogic = wheel;
            producer->gameWindowShown = [this] { return gameShown; };
        });
        t.RunFrames(1);
        // Frames move the wall clock: the test's moments start after the first one.
        t.clock.SetUtc(At(utc));
    }

    // The install prize already given, as on every start after the first.
    void Installed() { t.prefs->SetInt("firstTime", 1); }
    // Plants a cycle: the next reward pays `day` and was due at `due`.
    void Planted(int day, host::TimePoint due) {
        t.securePrefs->SetInt("dayNo", day);
        t.securePrefs->SetString("rewardTime", DailyRewardSingleton::FormatRewardTime(due));
    }
    std::string Secure(const char* key) const { return t.securePrefs->GetString(key, "<absent>"); }
    int Spins() const { return t.securePrefs->GetInt("spins", 0); }

    testing::TestHost t;
    Video video;
    bool gameShown = false;
    int highscoreShown = 0;
    RateSingleton* rate = nullptr;
    ProducerSingleton* producer = nullptr;
    Roulette* wheel = nullptr;
    DailyRewardSingleton* daily = nullptr;
};

}  // namespace prize_test
