/*
 * Holds one do-nothing link, made on the first call to None() and handed to callers by reference
 * from then on.
 */
#include "game/DuelLink.h"

namespace {

class NoDuel final : public DuelLink {
 public:
    void SendQuestionNo(int32_t, int32_t) override {}
    void AddToQueue(std::string) override {}
    void CheckAllPlayersAnswered() override {}
    void CheckAnswers() override {}
    void QuitMp(int32_t, std::string, bool) override {}
};

}  // namespace

DuelLink& DuelLink::None() {
    static NoDuel none;
    return none;
}
