#pragma once
// The game scene as the game builds it, on the testing host: a small question bank built in
// code, the web service client on a recording HTTP transport, the ad manager on the
// recording ad network, and every other component of the shipped scene.
// Frames are 1/8 s, so game time, real time and the UTC clock move exactly together.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "audio/SoundControl.h"
#include "duel/MultiplayerLogic.h"
#include "engagement/AdsSingleton.h"
#include "engagement/AdvertismentLogic.h"
#include "game/GameLogic.h"
#include "game/GameUI.h"
#include "host/log.h"
#include "host/scene.h"
#include "localisation/Localisation.h"
#include "menu/MenuUI.h"
#include "online/CloudProfileSingleton.h"
#include "online/LeaderboardsGP.h"
#include "online/MainAnalytics.h"
#include "platform/testing/FakeAdNetwork.h"
#include "platform/testing/FakeGamesService.h"
#include "platform/testing/FakeHttp.h"
#include "platform/testing/FakePlayerBackend.h"
#include "platform/testing/MemoryPrefs.h"
#include "platform/testing/MemorySecurePrefs.h"
#include "platform/testing/ScriptedRandom.h"
#include "platform/testing/TestHost.h"
#include "progression/GameStats.h"
#include "progression/RateSingleton.h"
#include "progression/Roulette.h"
#include "questions/QuestionsHolder.h"
#include "support/GameWiring.h"

namespace game_test {

inline constexpr const char* kReportUrl = "http://127.0.0.1:9/call-back/soso.php";

// Question `id` of difficulty `d`: text "Q<id>", answers "R<id>" (right, stored first) and
// "W<id>a".."W<id>c".
inline std::shared_ptr<Quest> MakeQuest(int32_t id, int32_t d) {
    auto q = std::make_shared<Quest>();
    q->id = id;
    q->d = d;
    q->q = "Q" + std::to_string(id);
    q->a1 = "R" + std::to_string(id);
    q->a2 = "W" + std::to_string(id) + "a";
    q->a3 = "W" + std::to_string(id) + "b";
    q->a4 = "W" + std::to_string(id) + "c";
    q->c = 1;
    q->p = std::to_string(40 + d);
    return q;
}

// Log lines written while it lives.
class LogLines {
 public:
    LogLines() {
        id_ = host::Log::AddSink([this](host::LogLevel, const std::string& line) {
            std::lock_guard<std::mutex> lock(mutex_);
            lines_.push_back(line);
        });
    }
    ~LogLines() { host::Log::RemoveSink(id_); }
    LogLines(const LogLines&) = delete;
    LogLines& operator=(const LogLines&) = delete;
    bool Has(std::initializer_list<std::string_view> fragments) const {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& line : lines_) {
            bool all = true;
            for (auto f : fragments) all = all && line.find(f) != std::string::npos;
            if (all) return true;
        }
        return false;
    }

 private:
    int id_ = 0;
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

struct GameScene : game_wiring::GameParts {
    // `prepare` runs on the host before the scene is built (resources, preferences); `build`
    // after the components are wired, inside the scene's build (layouts, binding).
    using Prepare = std::function<void(testing::TestHost&)>;
    using Build = std::function<void(host::Scene&, GameScene&)>;

    // `perDifficulty` questions of each difficulty 1..15, ids d * 100 + k. With `screens`
    // the scene has the shipped layouts, bound as the game binds them.
    explicit GameScene(int perDifficulty = 2, Prepare prepare = {}, Build build = {},
                       bool screens = false) {
        t.clock.SetFrameStep(0.125);
        EXPECT_EQ(game_wiring::PrepareHost(t), "");
        t.prefs->SetInt("progressAnimation", 0);
        if (screens) game_wiring::AddShippedScreens(t);
        if (prepare) prepare(t);

        t.NewScene("Game", [this, build, screens](host::Scene& s) {
            Wire(s, screens ? &game_wiring::ShippedAnimators() : nullptr);
            if (build) build(s, *this);
        });
        std::vector<std::shared_ptr<Quest>> all;
        for (int d = 1; d <= 15; ++d)
            for (int k = 0; k < perDifficulty; ++k) all.push_back(MakeQuest(d * 100 + k, d));
        bank->questions.questions = std::move(all);
        // Start, then let the ad manager load its first interstitial and video.
        t.Advance(1.5);
    }

    // The mode, then a new game as the menu starts it.
    void Start(const std::string& mode) {
        logic->SetGameMode(mode);
        ui->ShowGame(false);
        logic->NewGame(false);
    }

    int Wrong() const { return logic->correctAnswer % 4 + 1; }
    void AnswerRight() { logic->ChooseAnswer(logic->correctAnswer); }
    void AnswerWrong() { logic->ChooseAnswer(Wrong()); }
    // Right answers with the ladder window off: each deals the next question a second later.
    void PassQuestions(int count) {
        for (int i = 0; i < count; ++i) {
            AnswerRight();
            t.Advance(3.0);
        }
    }
    std::string Secure(const char* key) const { return t.securePrefs->GetString(key, "<absent>"); }
    // Question reports sent to the web service, by comment.
    std::vector<std::string> Reports() const {
        std::vector<std::string> comments;
        for (const auto* request : t.http->RequestsTo(kReportUrl))
            for (const auto& [name, value] : testing::FakeHttp::ParseForm(request->body))
                if (name == "comment") comments.push_back(value);
        return comments;
    }
    int Shown(host::AdFormat format) const {
        int n = 0;
        for (const auto& show : t.adNetwork->Shows()) n += show.format == format && show.shown;
        return n;
    }

    testing::TestHost t;
};

}  // namespace game_test
