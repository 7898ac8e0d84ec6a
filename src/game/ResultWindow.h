#pragma once
// The result screen at the end of a game: the prize won or the lost medal, a quote after a
// loss, the money effect and, for a full win, one of the two firework effects. A big win (a
// safe haven kept, the top prize) has a title of its own on a ribbon and confetti over the
// card. GameUI owns it and says what the game ended with.

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

namespace host {
class Animator;
class Binder;
class Button;
class Element;
class Image;
class Label;
class ParticleEffect;
class Random;
}  // namespace host

class GameStyles;
class SoundControl;

class ResultWindow {
 public:
    struct Elements {
        host::Animator* alertAnimator = nullptr;
        host::Button* replayButton = nullptr;
        // In the replay button's place when there is no replay (the daily challenge): the
        // way back to the menu.
        host::Button* toMenuButton = nullptr;
        host::Label* winText = nullptr;
        host::Image* winImage = nullptr;
        host::Image* winImageCore = nullptr;
        host::Label* winImageMark = nullptr;
        host::Element* winImageStar = nullptr;
        host::ParticleEffect* moneyParticles = nullptr;
        host::ParticleEffect* fireworksParticles1 = nullptr;
        host::ParticleEffect* fireworksParticles2 = nullptr;
        host::Label* quoteText = nullptr;
        host::Element* bigWinRibbon = nullptr;
        host::Label* bigWinTitle = nullptr;
        host::ParticleEffect* bigWinConfetti = nullptr;
    };
    Elements elements;

    bool shown = false;
    bool loose = false;
    int32_t money = 0;
    bool fireworks = false;
    bool replayButtonShown = true;
    std::string winText;
    std::string quoteText;
    int fireworksEffect = 0;  // 1 or 2 while one plays, 0 for none
    enum class BigWin { None, SafeHaven, TopPrize };
    BigWin bigWin = BigWin::None;
    std::string bigWinTitle;

    void Bind(host::Binder& binder);
    // Opens on a loss (a quote and the applause) or a win (the money effect, and fireworks
    // drawn from `random` or the win sound).
    void Show(bool isLoose, int32_t wonMoney, bool withFireworks, bool replayShown,
              host::Random& random, SoundControl& sound, BigWin big = BigWin::None);
    // Stops the effects and plays "Hide"; the replay button is shown again for next time.
    void Hide();
    void Refresh(const GameStyles& styles);
    void WriteState(nlohmann::json& out) const;

 private:
    std::optional<bool> drawnLoose_;  // the medal's style last applied
};
