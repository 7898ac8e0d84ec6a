/*
 * Forwards the doubling video's two calls to the ad manager, holding no state.
 */
#include "app/DoubleRewardLink.h"

#include "engagement/AdsSingleton.h"

bool DoubleRewardLink::CanShowRewardedAd() const { return ads_.CanShowRewardedAd(); }

void DoubleRewardLink::ShowRewardedAdForDoubleReward() { ads_.ShowRewardedAdForDoubleReward(); }
