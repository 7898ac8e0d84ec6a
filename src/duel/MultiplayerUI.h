#pragma once
// The duel's screen: the status alert while an opponent is searched for or the connection is
// lost, both players' panels over the game screen (name, avatar, level, money, two hearts),
// the opponent's lifeline badge, and the result of the match with both players side by side.
// Every panel value is written twice, to the panel and to the result screen's matching card,
// so the result shows the match as it ended. Without a layout it keeps what it would show.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "duel/DuelScreen.h"
#include "duel/DuelTourScreen.h"
#include "host/component.h"
#include "host/routines.h"

namespace host {
class Animator;
class Binder;
class Button;
class Element;
class Image;
class Label;
class ParticleEffect;
}  // namespace host
class SoundControl;

class MultiplayerUI : public host::Component, public DuelScreen, public DuelTourScreen {
 public:
    static constexpr float kResultDelaySeconds = 2.0f;

    // One player's values on one screen: the in-game plate or the result card.
    struct PlayerView {
        host::Label* name = nullptr;
        host::Image* avatar = nullptr;
        host::Label* level = nullptr;
        host::Label* money = nullptr;
        std::array<host::Element*, 2> heartFull{};
        std::array<host::Element*, 2> heartEmpty{};
    };
    struct Elements {
        host::Animator* alert = nullptr;
        host::Label* statusText = nullptr;
        host::Element* loadingIcon = nullptr;
        host::Animator* loadingSpin = nullptr;
        host::Element* statusPicture = nullptr;
        host::Button* reconnectButton = nullptr;
        host::Button* cancelReconnectButton = nullptr;
        host::Button* cancelConnectionButton = nullptr;
        host::Button* cancelButton = nullptr;
        std::array<host::Label*, 4> buttonTexts{};

        PlayerView player, opponent, resultPlayer, resultOpponent;
        host::Element* opponentLifeline = nullptr;
        host::Animator* opponentAnimator = nullptr;
        std::array<host::Element*, 4> lifelinePictures{};

        host::Animator* result = nullptr;
        host::Label* resultText = nullptr;
        host::Label* resultCause = nullptr;
        host::Label* resultPrize = nullptr;
        host::Label* closeText = nullptr;
        host::Element* winPicture = nullptr;
        host::Element* lostPicture = nullptr;
        host::Element* drawPicture = nullptr;
        // Where the game screen's money and firework effects play while a won result shows.
        host::Element* resultEffects = nullptr;
    };
    Elements elements;

    // Links, set with the scene: the sound, the game screen's result effects, and the hook
    // that lets the main menu take taps again (the menu floor is above this one).
    SoundControl* soundScript = nullptr;
    host::ParticleEffect* moneyParticles = nullptr;
    std::array<host::ParticleEffect*, 2> fireworksParticles{};
    std::function<void()> menuCanPress;

    // What the screen shows, also without a layout.
    struct Player {
        std::string name;
        std::string avatar;  // the picture's name
        int level = 0;
        int32_t money = 0;
        int32_t lives = 2;
    };
    Player you, opponent;
    bool alertShown = false;
    std::string statusKey;
    bool loadingShown = false;
    bool reconnectShown = false, cancelReconnectShown = false, cancelConnectionShown = false,
         cancelShown = false;
    int lifelineShown = -1;  // the badge's picture, -1 before the opponent's first lifeline
    bool resultShown = false;
    int32_t winner = -1;
    std::string resultKey, causeText, prizeText;
    int fireworksEffect = 0;  // 1 or 2 while one plays over a won result, 0 for none

    // The in-game panel elements live in the game screen's layout, the rest in the duel's.
    void BindPanels(host::Binder& game);
    void Bind(host::Binder& duel);

    void OnDestroy() override;
    void WriteState(nlohmann::json& out) const override;

    // DuelScreen
    void ShowMpAlert(bool show) override;
    void ShowSearchingOpponents() override;
    void ShowNoInternet(bool showReconnect) override;
    void ShowReconnecting() override;
    void LoadInGameUI() override;
    void ShowOpponentUI(const std::string& nickname, int avatarId, int opponentLvl) override;
    void GivePlayerMoney(int32_t moneyToShow) override;
    void GiveOpponentMoney(int32_t moneyToShow) override;
    void AnimateLocalPlayerLostLife(int32_t livesLeft) override;
    void AnimateOpponentLostLife(int32_t livesLeft) override;
    void ShowOpponentUsedLifeline(int lifelineNo) override;
    void ShowOpponentLeftMatch() override;
    void ShowResultScreen(int32_t winnerNo, const std::string& winCause, int32_t wonMoney,
                          bool answeredLastQuestionRight) override;
    void CloseResultScreen() override;

    // DuelTourScreen
    void SetPlayerAvatar(int avatarId) override;

 private:
    struct Lent {
        host::ParticleEffect* effect;
        host::Element* parent;
        size_t index;
    };

    host::Routine ShowResults(int32_t winnerNo, std::string winCause, int32_t wonMoney,
                              bool answeredLastQuestionRight);
    // The alert's text, its loading icon and which of its buttons show, then "Show".
    void ShowStatus(const char* key, bool loading, bool reconnect, bool cancelReconnect,
                    bool cancelConnection, bool cancel);
    void DrawPlayer(const Player& p, const PlayerView& panel, const PlayerView& card);
    void DrawLives(int32_t lives, const PlayerView& view);
    void DrawResult();
    void FollowEditionFont();
    void LendEffect(host::ParticleEffect* effect);
    void ReturnEffects();
    std::vector<host::Label*> Labels() const;

    host::RoutineHandle resultRoutine_;
    std::vector<Lent> lent_;
};
