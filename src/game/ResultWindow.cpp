/*
 * Holds what the end of a game should show and draws it in two steps. Show works out the texts,
 * starts the effects and sounds and triggers the opening animation, while Refresh copies the
 * stored texts, buttons and medal to the elements. Bind comes first, and a Refresh has to follow
 * Show before the new texts are seen. Hide stops the effects and puts the fields that choose
 * buttons, ribbon and fireworks back to their resting values.
 */
#include "game/ResultWindow.h"

#include <nlohmann/json.hpp>

#include "audio/SoundControl.h"
#include "game/GameStyles.h"
#include "game/ViewWrites.h"
#include "host/layout.h"
#include "host/random.h"

using view_writes::SetEffect;
using view_writes::SetShown;
using view_writes::SetText;
using view_writes::Trigger;

void ResultWindow::Bind(host::Binder& b) {
    elements.alertAnimator = b.BindAnimator("resultWindow");
    elements.replayButton = b.Bind<host::Button>("replayButton");
    elements.toMenuButton = b.Bind<host::Button>("resultToMenuButton");
    elements.winText = b.Bind<host::Label>("winText");
    elements.winImage = b.Bind<host::Image>("winImage");
    elements.winImageCore = b.Bind<host::Image>("winImageCore");
    elements.winImageMark = b.Bind<host::Label>("winImageMark");
    elements.winImageStar = b.Bind<host::Element>("winImageStar");
    elements.moneyParticles = b.Bind<host::ParticleEffect>("moneyParticles");
    elements.fireworksParticles1 = b.Bind<host::ParticleEffect>("fireworksParticles1");
    elements.fireworksParticles2 = b.Bind<host::ParticleEffect>("fireworksParticles2");
    elements.quoteText = b.Bind<host::Label>("quoteText");
    elements.bigWinRibbon = b.Bind<host::Element>("bigWinRibbon");
    elements.bigWinTitle = b.Bind<host::Label>("bigWinTitle");
    elements.bigWinConfetti = b.Bind<host::ParticleEffect>("bigWinConfetti");
    // Newly bound images have not been styled by this object, so forgetting the last medal makes
    // the next Refresh apply its styles again.
    drawnLoose_.reset();
}

void ResultWindow::Show(bool isLoose, int32_t wonMoney, bool withFireworks, bool replayShown,
                        host::Random& random, SoundControl& sound, BigWin big) {
    // Only a loss sets a quote, so one left from an earlier game must not survive into a win.
    quoteText.clear();
    // A loss overrides whatever big win the caller passed, which keeps the title, ribbon and
    // confetti off the losing card.
    bigWin = isLoose ? BigWin::None : big;
    bigWinTitle = bigWin == BigWin::TopPrize    ? view_writes::Localised("topPrizeWin")
                  : bigWin == BigWin::SafeHaven ? view_writes::Localised("safeHavenWin")
                                                : std::string();
    // The confetti has its own seed: the game's random draws stay as they were.
    SetEffect(elements.bigWinConfetti, bigWin != BigWin::None);
    loose = isLoose;
    money = wonMoney;
    fireworks = !isLoose && withFireworks;
    if (isLoose) {
        winText = view_writes::ReplaceAmount(view_writes::Localised("badWin"), wonMoney);
        quoteText = Localisation::_instance ? Localisation::_instance->GetQuote() : std::string();
        sound.PlayClap();
    } else {
        winText = view_writes::ReplaceAmount(view_writes::Localised("goodWin"), wonMoney);
        SetEffect(elements.moneyParticles, true);
        if (withFireworks) {
            // A draw of 1 picks the second effect and anything else the first. The draw is made
            // only for a win with fireworks, so other endings do not advance the random sequence.
            fireworksEffect = random.Range(0, 2) == 1 ? 2 : 1;
            SetEffect(
                fireworksEffect == 1 ? elements.fireworksParticles1 : elements.fireworksParticles2,
                true);
        } else {
            // The win sound is asked for only when no fireworks play.
            sound.PlayWin();
        }
    }
    replayButtonShown = replayShown;
    shown = true;
    Trigger(elements.alertAnimator, "Show");
}

void ResultWindow::Hide() {
    shown = false;
    replayButtonShown = true;
    fireworksEffect = 0;
    bigWin = BigWin::None;
    bigWinTitle.clear();
    // Stops all four effects without asking which were started, since a win may have run several
    // at once.
    for (host::ParticleEffect* p : {elements.moneyParticles, elements.fireworksParticles1,
                                    elements.fireworksParticles2, elements.bigWinConfetti})
        if (p) p->Stop();
    Trigger(elements.alertAnimator, "Hide");
}

void ResultWindow::Refresh(const GameStyles& styles) {
    Elements& el = elements;
    SetText(el.winText, winText);
    SetText(el.quoteText, quoteText);
    SetText(el.bigWinTitle, bigWinTitle);
    SetShown(el.bigWinRibbon, bigWin != BigWin::None);
    // With no quote below it the result text takes the quote's room too, centred in both.
    if (el.winText && el.quoteText) {
        // With the result text at y 100 and the quote at y 200, 60 high, the height is 160 without
        // a quote and 90 with one, which leaves a gap of 10 between them.
        const float height =
            quoteText.empty()
                ? el.quoteText->position.y + el.quoteText->size.y - el.winText->position.y
                : el.quoteText->position.y - el.winText->position.y - 10;
        // The same inputs give exactly the same float, so the plain comparison is enough to skip
        // needless resizing on repeated refreshes.
        if (el.winText->size.y != height) el.winText->SetSize({el.winText->size.x, height});
    }
    // The two buttons share one place, so exactly one of them is shown.
    SetShown(el.replayButton, replayButtonShown);
    SetShown(el.toMenuButton, !replayButtonShown);
    if (el.winImage && el.winImageCore && el.winImageMark) {
        // The won picture is a gold coin; the lost one a cooled violet medal with a question.
        const bool won = !loose;
        // An empty optional differs from both true and false, so the first Refresh after Bind
        // applies the styles. Later ones do so only when the outcome changes.
        if (drawnLoose_ != loose) {
            drawnLoose_ = loose;
            styles.Apply(el.winImage, won ? "gameResultWon" : "gameResultLost");
            styles.Apply(el.winImageCore, won ? "gameResultWonCore" : "gameResultLostCore");
        }
        // Only the lost medal carries the mark; a win empties it in case a loss was drawn before.
        el.winImageMark->SetText(won ? "" : "?");
        el.winImageMark->color = host::Color{42, 15, 92, 255};
    }
    SetShown(el.winImageStar, !loose);
}

void ResultWindow::WriteState(nlohmann::json& out) const {
    out["resultShown"] = shown;
    out["resultLoose"] = loose;
    out["resultMoney"] = money;
    out["replayButtonShown"] = replayButtonShown;
    out["winText"] = winText;
    out["quoteText"] = quoteText;
    out["fireworksEffect"] = fireworksEffect;
    // The state is written as a word, so its readers do not depend on the order of the enum.
    out["bigWin"] = bigWin == BigWin::TopPrize    ? "topPrize"
                    : bigWin == BigWin::SafeHaven ? "safeHaven"
                                                  : "none";
    out["bigWinTitle"] = bigWinTitle;
}
