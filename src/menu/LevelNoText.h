#pragma once
// The level-up window's number and confetti, driven by the window's animation.

#include "host/component.h"

namespace host {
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
};
