#include "engagement/RewardListener.h"

#include "host/log.h"

namespace {

class NoListener final : public RewardListener {
 public:
    void HideContinueOffer() override {}
    void GameRewardEarned(GameReward) override {
        host::Log::Warning("AdsSingleton", "a game reward was earned with no game to take it");
    }
    void AttemptsChanged(int) override {}
};

}  // namespace

RewardListener& RewardListener::None() {
    static NoListener none;
    return none;
}
