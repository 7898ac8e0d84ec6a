#pragma once
// The achievements window of a platform whose games service has no screen of its own (the
// desktop): every achievement of the statistics, what it is given for, and whether the games
// service has it unlocked. Opened from the statistics window. Signed out, it shows what this
// device's counts have reached, says that achievements need a sign-in and offers one; after
// the sign-in it loads the service's state.

#include <array>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "host/component.h"
#include "progression/GameStats.h"

namespace host {
class Animator;
class Binder;
class Button;
class Engine;
class Image;
class Label;
}  // namespace host
class LeaderboardsGP;

class AchievementsWindow : public host::Component {
 public:
    static constexpr size_t kCount = 21;

    struct Row {
        std::string name;  // the statistics' field name ("fiftyQuestions")
        std::string text;  // what the player reads
        bool unlocked = false;
        double percent = 0;  // the games service's progress; 100 or 0 from the local counts
    };

    // Links, set with the scene.
    GameStats* stats = nullptr;
    LeaderboardsGP* boards = nullptr;

    struct Elements {
        host::Animator* window = nullptr;
        host::Label* summary = nullptr;
        host::Button* signInButton = nullptr;
        host::Button* closeButton = nullptr;
        std::array<host::Image*, kCount> icons{};
        std::array<host::Label*, kCount> names{};
    };
    Elements elements;

    // What the window shows, also without a screen.
    bool shown = false;
    bool signedIn = false;
    // The games service answered the last load; false while it is under way or failed.
    bool loaded = false;
    std::string loadError;
    int unlockedCount = 0;
    std::string summaryText;
    std::array<Row, kCount> rows;

    void OnEnable() override;
    void OnDisable() override;
    void WriteState(nlohmann::json& out) const override;

    void Bind(host::Binder& bind);
    void RegisterActions(host::Engine& engine);

    void Show(bool show);
    // Asks the games service to sign the player in; the window reloads when it has.
    void SignIn();
    // Reads the achievements' state from the games service again (after a sign-in).
    void Reload();

    // What an achievement is given for, in the edition's words.
    static std::string Describe(const GameStats::AchievementInfo& info);

 private:
    void FillTexts();
    void Draw();
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
