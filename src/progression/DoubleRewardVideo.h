#pragma once
// The rewarded video that doubles the daily reward. The ad manager shows it; when the video
// has been watched it pays by calling DailyRewardSingleton::DoubleReward. With no ads wired,
// None() never has a video.

class DoubleRewardVideo {
 public:
    virtual ~DoubleRewardVideo() = default;
    virtual bool CanShowRewardedAd() const = 0;
    virtual void ShowRewardedAdForDoubleReward() = 0;

    static DoubleRewardVideo& None();
};
