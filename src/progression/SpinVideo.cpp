/*
 * Supplies one shared SpinVideo that always reports no video and ignores requests to show one.
 */
#include "progression/SpinVideo.h"

namespace {

class NoVideo final : public SpinVideo {
 public:
    bool CanShowRewardedAd() const override { return false; }
    void ShowRewardedAdForFreeSpin() override {}
};

}  // namespace

SpinVideo& SpinVideo::None() {
    static NoVideo none;
    return none;
}
