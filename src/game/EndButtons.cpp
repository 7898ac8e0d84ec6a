/*
 * Keeps the state of the buttons shown after a loss and plays their animations. The calls that
 * show or hide change flags and text and fire animator triggers at once, while the timer and like
 * buttons are drawn from those fields by Refresh. The offer, its countdown and the end buttons are
 * separate steps that the owner puts in order.
 */
#include "game/EndButtons.h"

#include <nlohmann/json.hpp>

#include "game/GameStyles.h"
#include "game/ViewWrites.h"
#include "host/layout.h"

using view_writes::SetShown;
using view_writes::SetText;
using view_writes::SetUsable;
using view_writes::Trigger;

void EndButtons::Bind(host::Binder& b) {
    elements.endGameButtonAnimator = b.BindAnimator("endGameButtonObj");
    elements.badQuestButtonAnimator = b.BindAnimator("badQuestButtonObj");
    elements.continueGameAdAnimator = b.BindAnimator("continueGameAdObj");
    elements.continueGameFbAnimator = b.BindAnimator("continueGameFbObj");
    elements.continueGameTimerObj = b.Bind<host::Element>("continueGameTimerObj");
    elements.continueGameTimerText = b.Bind<host::Label>("continueGameTimerText");
    elements.likeHolder = b.Bind<host::Element>("likeHolder");
    for (size_t i = 0; i < 3; ++i) {
        // The first pair has no number, so the names run likeButton, likeButton2, likeButton3.
        const std::string suffix = i == 0 ? "" : std::to_string(i + 1);
        elements.likeButtons[i] = b.Bind<host::Button>("likeButton" + suffix);
        elements.dislikeButtons[i] = b.Bind<host::Button>("dislikeButton" + suffix);
    }
    // Newly bound buttons have had no style applied, so the next Refresh must not take them for
    // drawn.
    drawnLikeChoice_.reset();
}

void EndButtons::OfferContinue() {
    continueOfferShown = true;
    continueGameTimerText = "3";
    Trigger(elements.continueGameAdAnimator, "Animate");
}

// The two callbacks are taken by value so that the routine keeps its own copies across the waits.
// The last figure also stands for a full second, so done runs three seconds after the start.
host::Routine EndButtons::ContinueCountdown(std::function<void()> redraw,
                                            std::function<void()> done) {
    for (int left = 3; left > 0; --left) {
        continueGameTimerText = std::to_string(left);
        redraw();
        co_await host::WaitRealtime{1.0f};
    }
    done();
}

void EndButtons::Show() {
    endButtonsShown = true;
    continueGameTimerText.clear();
    likeButtonsShown = true;
    Trigger(elements.badQuestButtonAnimator, "Show");
    Trigger(elements.endGameButtonAnimator, "Show");
}

void EndButtons::Hide() {
    // Stopped first, or a countdown still running would write its figure again and call done after
    // everything was hidden.
    showButtonsRoutine.Stop();
    endButtonsShown = false;
    continueOfferShown = false;
    continueGameTimerText.clear();
    likeButtonsShown = false;
    Trigger(elements.badQuestButtonAnimator, "Hide");
    Trigger(elements.endGameButtonAnimator, "Hide");
    Trigger(elements.continueGameAdAnimator, "Hide");
    Trigger(elements.continueGameFbAnimator, "Hide");
}

void EndButtons::HideContinueOffer() {
    continueOfferShown = false;
    Trigger(elements.continueGameAdAnimator, "Hide");
}

void EndButtons::Refresh(const GameStyles& styles) {
    Elements& el = elements;
    SetShown(el.continueGameTimerObj, !continueGameTimerText.empty());
    SetText(el.continueGameTimerText, continueGameTimerText);
    SetShown(el.likeHolder, likeButtonsShown);
    // An empty drawnLikeChoice_ differs from every choice, -1 included, so the first Refresh after
    // Bind applies the styles. Later ones restyle just when the choice has changed.
    const bool likeRestyled = drawnLikeChoice_ != likeChoice;
    drawnLikeChoice_ = likeChoice;
    for (size_t i = 0; i < 3; ++i) {
        SetUsable(el.likeButtons[i], likeButtonsUsable);
        SetUsable(el.dislikeButtons[i], likeButtonsUsable);
        if (!likeRestyled) continue;
        // The kind not chosen fades to half strength.
        styles.Apply(el.likeButtons[i], likeChoice == 0 ? "gameLikeOther" : "gameLikeChosen");
        styles.Apply(el.dislikeButtons[i], likeChoice == 1 ? "gameLikeOther" : "gameLikeChosen");
    }
}

void EndButtons::WriteState(nlohmann::json& out) const {
    out["endButtonsShown"] = endButtonsShown;
    out["continueOfferShown"] = continueOfferShown;
    out["continueGameTimerText"] = continueGameTimerText;
    out["likeButtonsShown"] = likeButtonsShown;
    out["likeButtonsUsable"] = likeButtonsUsable;
    out["likeChoice"] = likeChoice;
}
