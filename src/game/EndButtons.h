#pragma once
// The buttons after a lost question: the end-game and bad-question buttons, the like and
// dislike buttons for the question, and the offer to continue by a video with its 3-2-1
// countdown, after which the end buttons join it. GameUI owns it, decides whether the
// offer is made and runs the countdown on its own routines.

#include <array>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

#include "host/routines.h"

namespace host {
class Animator;
class Binder;
class Button;
class Element;
class Label;
}  // namespace host

class GameStyles;

class EndButtons {
 public:
    struct Elements {
        host::Animator* endGameButtonAnimator = nullptr;
        host::Animator* badQuestButtonAnimator = nullptr;
        host::Animator* continueGameAdAnimator = nullptr;
        host::Animator* continueGameFbAnimator = nullptr;
        host::Element* continueGameTimerObj = nullptr;
        host::Label* continueGameTimerText = nullptr;
        host::Element* likeHolder = nullptr;
        std::array<host::Button*, 3> likeButtons{};
        std::array<host::Button*, 3> dislikeButtons{};
    };
    Elements elements;

    // The running continue countdown, or none.
    host::RoutineHandle showButtonsRoutine;
    bool endButtonsShown = false;
    bool continueOfferShown = false;
    std::string continueGameTimerText;  // the countdown's figure; empty hides it
    bool likeButtonsShown = false;
    bool likeButtonsUsable = false;
    int likeChoice = -1;  // 1 like, 0 dislike, -1 none this question

    void Bind(host::Binder& binder);
    // Plays "Animate" on the continue-by-video offer with the countdown at 3.
    void OfferContinue();
    // Shows "3", "2", "1" a second of real time apart, calling `redraw` after each, then
    // `done`. Started by the owner, whose routines it then belongs to.
    host::Routine ContinueCountdown(std::function<void()> redraw, std::function<void()> done);
    // The end-game and bad-question buttons and the like buttons; the countdown goes.
    void Show();
    // Everything hidden, the countdown stopped.
    void Hide();
    // Only the continue offer, while its video plays.
    void HideContinueOffer();
    void Refresh(const GameStyles& styles);
    void WriteState(nlohmann::json& out) const;

 private:
    std::optional<int> drawnLikeChoice_;  // the like buttons' styles last applied
};
