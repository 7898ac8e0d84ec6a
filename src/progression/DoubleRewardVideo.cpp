/*
 * Gives callers one shared video object that is never ready, so they need no null check.
 */
#include "progression/DoubleRewardVideo.h"

namespace {

class NoVideo final : public DoubleRewardVideo {
 public:
    bool CanShowRewardedAd() const override { return false; }
    void ShowRewardedAdForDoubleReward() override {}
};

}  // namespace

DoubleRewardVideo& DoubleRewardVideo::None() {
    static NoVideo none;
    return none;
}
