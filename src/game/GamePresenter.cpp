/*
 * Supplies a presenter whose calls do nothing, so a game without a screen runs the same rules
 * without testing for a null presenter. GamePresenter::None() hands it out by reference as one
 * shared object. The object has no fields, so several games can use it at once and nothing one of
 * them reports reaches another.
 */
#include "game/GamePresenter.h"

namespace {

// Each pure virtual of GamePresenter needs an override here: with one left out the class stays
// abstract and the static object in None() does not compile.
class NoScreen final : public GamePresenter {
 public:
    void SetQuestionNo(int) override {}
    void ShowRightAnswersPercent(const std::string&) override {}
    void ShowQuestion(const std::string&, const std::string&, const std::string&,
                      const std::string&, const std::string&) override {}
    void ShowSafeIcon(int) override {}
    void AllowQuestAnimation() override {}
    void ActivateButtons(bool, int, bool) override {}
    void HighlightAnswer(int, int) override {}
    void ShowCheckAnswer(int, int, bool) override {}
    void ShowMenuMoneyButtons(bool) override {}
    void SetTimer(int, int) override {}
    void SetUnlimitedTimer() override {}
    void SetTimerStay() override {}
    void ActivateHintsButton(const std::array<bool, 4>&, const std::array<bool, 4>&) override {}
    void HideLifelinesOnAnswers() override {}
    void UseFiftyFifty(const std::vector<int>&) override {}
    void UseZal(const std::array<int, 4>&) override {}
    void UseCall(int, const std::string&) override {}
    void UseSecondChance() override {}
    void UseReplaceQuestion() override {}
    void UseFreezeTimer() override {}
    void UseEye() override {}
    void ShowSecondChanceMark(bool) override {}
    void ShowAvatarOnAnswerButton(int, int) override {}
    void BindChanceButton(std::vector<std::string>, std::function<void()>) override {}
    void SetChanceButtonSprite(const std::string&, bool) override {}
    void ShowInsurancePopup(bool) override {}
    void ShowProgress(bool, bool, bool) override {}
    void ShowMoneyAlert(int32_t) override {}
    void HideMoneyAlert() override {}
    void ShowEndGameButton(bool) override {}
    void HideEndGameButtons() override {}
    void HideContinueOffer() override {}
    void HideAllWindows() override {}
    void ShowWin(bool, int32_t, bool, bool) override {}
    void HideWin() override {}
    void ActivateLikeButtons() override {}
    void HideLikeButtons(int) override {}
    void ShowBadQuestionAlert(bool) override {}
    // The one call with a result: the empty text reads as a comment field left blank.
    std::string BadQuestionComment() const override { return {}; }
};

}  // namespace

GamePresenter& GamePresenter::None() {
    // Built on the first call and kept until the program exits, so the returned reference outlives
    // the games that hold it.
    static NoScreen none;
    return none;
}
