#pragma once
// The level-up window's number and confetti, driven by the window's animation.

#include "host/component.h"

namespace host {
class Animator;
class Element;
class Label;
}  // namespace host

class LevelNoText : public host::Component {
 public:
    host::Label* alertLevelNoText = nullptr;
    host::Element* confettiObject = nullptr;

    void ShowNewLevelNo();
    void ShowConfetti();
    void HideConfetti();

    // Follows the level-up window's animation: opening ("Show") writes the level and
    // throws the confetti; closing ("Hide", "Hidden") clears it away.
    void FollowWindow(host::Animator* windowAnimator);
    void OnDestroy() override;

 private:
    host::Animator* window_ = nullptr;
};
