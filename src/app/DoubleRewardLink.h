#pragma once
// Shows the daily reward's doubling video through the ad manager of the same scene. A
// component of the scene, so it lives exactly as long as both.

#include "host/component.h"
#include "progression/DoubleRewardVideo.h"

class AdsSingleton;

class DoubleRewardLink final : public host::Component, public DoubleRewardVideo {
 public:
    explicit DoubleRewardLink(AdsSingleton& ads) : ads_(ads) {}

    bool CanShowRewardedAd() const override;
    void ShowRewardedAdForDoubleReward() override;

 private:
    AdsSingleton& ads_;
};
