/*
 * Supplies the duel screen that ignores every call, so the duel's rules can call their screen
 * without testing for null.
 */
#include "duel/DuelScreen.h"

namespace {

class NoDuelScreen final : public DuelScreen {
 public:
    void ShowMpAlert(bool) override {}
    void ShowSearchingOpponents() override {}
    void ShowNoInternet(bool) override {}
    void ShowReconnecting() override {}
    void LoadInGameUI() override {}
    void ShowOpponentUI(const std::string&, int, int) override {}
    void GivePlayerMoney(int32_t) override {}
    void GiveOpponentMoney(int32_t) override {}
    void AnimateLocalPlayerLostLife(int32_t) override {}
    void AnimateOpponentLostLife(int32_t) override {}
    void ShowOpponentUsedLifeline(int) override {}
    void ShowOpponentLeftMatch() override {}
    void ShowResultScreen(int32_t, const std::string&, int32_t, bool) override {}
    void CloseResultScreen() override {}
};

}  // namespace

DuelScreen& DuelScreen::None() {
    // Built on the first call and shared by all callers, which works because it holds no state;
    // callers must not delete it.
    static NoDuelScreen none;
    return none;
}
