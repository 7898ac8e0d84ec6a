/*
 * Supplies a shared do-nothing switch, so callers need no null check.
 */
#include "audio/AdSoundSwitch.h"

namespace {

class NoAds final : public AdSoundSwitch {
 public:
    void SetAdMuted(bool) override {}
};

}  // namespace

AdSoundSwitch& AdSoundSwitch::None() {
    static NoAds none;
    return none;
}
