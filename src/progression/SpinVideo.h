#pragma once
// The rewarded video that buys a free spin of the bonus wheel. The ad manager implements
// it; with no ads wired, None() never has a video.

class SpinVideo {
 public:
    virtual ~SpinVideo() = default;
    virtual bool CanShowRewardedAd() const = 0;
    virtual void ShowRewardedAdForFreeSpin() = 0;

    static SpinVideo& None();
};
