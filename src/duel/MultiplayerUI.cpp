/*
 * Draws the duel for both sides: the plates on the game screen, the status alert and the result
 * card. Both binders must have run first, because the other methods write through the elements
 * they fill. The show and give methods store what they are told in fields and then push it to the
 * widgets, so one player's name, money and hearts stay the same on plate and card. A match starts
 * from LoadInGameUI, takes updates as it goes, and ends with ShowResultScreen and then
 * CloseResultScreen, which hands back the particle effects borrowed from the game screen.
 */
#include "duel/MultiplayerUI.h"

#include <nlohmann/json.hpp>
#include <utility>

#include "audio/SoundControl.h"
#include "game/ViewWrites.h"
#include "host/animator.h"
#include "host/host.h"
#include "host/layout.h"
#include "host/log.h"
#include "host/random.h"
#include "host/screen.h"
#include "localisation/Localisation.h"
#include "progression/AvatarHolder.h"
#include "progression/GameStats.h"

using view_writes::Localised;
using view_writes::ReplaceAmount;
using view_writes::SetEffect;
using view_writes::SetShown;
using view_writes::SetText;
using view_writes::Trigger;

namespace {

constexpr std::string_view kTag = "MultiplayerUI";
// Hearts drawn full at the start of a match; it has to agree with the playerLives that
// MultiplayerLogic starts from, also 2.
constexpr int32_t kLives = 2;
// The status text's top edge in the alert's panel, under the loading icon or without it,
// and its bottom edge above the buttons.
constexpr float kTextTopBelowIcon = 320, kTextTop = 70, kTextBottom = 630;

// The bound player's fields of a plate or a card named `prefix` ("mpPlayer", "mpResultOpponent").
MultiplayerUI::PlayerView BindPlayer(host::Binder& b, const std::string& prefix, bool levelBadge) {
    // Element names are built from the prefix, with hearts counted from 1: "mpPlayer" gives
    // "mpPlayerHeart1Full" and "mpPlayerHeart1Empty". The level label is the one irregular name,
    // "mpPlayerLevelText" on a plate but "mpResultPlayerLevel" on a card.
    MultiplayerUI::PlayerView v;
    v.name = b.Bind<host::Label>(prefix + "Name");
    v.avatar = b.Bind<host::Image>(prefix + "AvatarPicture");
    v.level = b.Bind<host::Label>(prefix + (levelBadge ? "LevelText" : "Level"));
    v.money = b.Bind<host::Label>(prefix + "Money");
    for (size_t i = 0; i < v.heartFull.size(); ++i) {
        const std::string heart = prefix + "Heart" + std::to_string(i + 1);
        v.heartFull[i] = b.Bind<host::Element>(heart + "Full");
        v.heartEmpty[i] = b.Bind<host::Element>(heart + "Empty");
    }
    return v;
}

void SetSprite(host::Image* image, const std::string& sprite) {
    // A sprite that is already in place is not set again, so redrawing a player costs nothing when
    // the avatar is unchanged.
    if (image && image->Sprite() != sprite) image->SetSprite(sprite);
}

}  // namespace

void MultiplayerUI::BindPanels(host::Binder& game) {
    Elements& el = elements;
    el.player = BindPlayer(game, "mpPlayer", true);
    el.opponent = BindPlayer(game, "mpOpponent", true);
    el.opponentLifeline = game.Bind<host::Element>("mpOpponentLifeline");
    el.opponentAnimator = game.BindAnimator("mpOpponentLifeline");
    // The order is the bot's lifeline numbering (0 fifty-fifty, 1 audience, 2 call, 3 eye), since
    // ShowOpponentUsedLifeline uses the number as an index. The list needs a name for every slot
    // of lifelinePictures.
    const char* pictures[] = {"Fifty", "Zal", "Call", "Eye"};
    for (size_t i = 0; i < el.lifelinePictures.size(); ++i)
        el.lifelinePictures[i] =
            game.Bind<host::Element>(std::string("mpOpponentLifeline") + pictures[i]);
}

void MultiplayerUI::Bind(host::Binder& duel) {
    Elements& el = elements;
    el.alert = duel.BindAnimator("mpAlert");
    el.statusText = duel.Bind<host::Label>("mpStatusText");
    el.loadingIcon = duel.Bind<host::Element>("mpLoadingIcon");
    el.loadingSpin = duel.BindAnimator("mpLoadingArc");
    el.statusPicture = duel.Bind<host::Element>("mpStatusPicture");
    el.reconnectButton = duel.Bind<host::Button>("mpReconnectButton");
    el.cancelReconnectButton = duel.Bind<host::Button>("mpCancelReconnectButton");
    el.cancelConnectionButton = duel.Bind<host::Button>("mpCancelConnectionButton");
    el.cancelButton = duel.Bind<host::Button>("mpCancelButton");
    // Same order as the buttons and kLabels arrays in ShowStatus, which pairs the three by index;
    // reordering one alone puts captions on the wrong buttons.
    el.buttonTexts = {duel.Bind<host::Label>("mpReconnectButtonText"),
                      duel.Bind<host::Label>("mpCancelReconnectButtonText"),
                      duel.Bind<host::Label>("mpCancelConnectionButtonText"),
                      duel.Bind<host::Label>("mpCancelButtonText")};
    el.resultPlayer = BindPlayer(duel, "mpResultPlayer", false);
    el.resultOpponent = BindPlayer(duel, "mpResultOpponent", false);
    el.result = duel.BindAnimator("mpResult");
    el.resultText = duel.Bind<host::Label>("mpResultText");
    el.resultCause = duel.Bind<host::Label>("mpResultCause");
    el.resultPrize = duel.Bind<host::Label>("mpResultPrize");
    el.closeText = duel.Bind<host::Label>("mpResultCloseText");
    el.winPicture = duel.Bind<host::Element>("mpWinPicture");
    el.lostPicture = duel.Bind<host::Element>("mpLostPicture");
    el.drawPicture = duel.Bind<host::Element>("mpDrawPicture");
    el.resultEffects = duel.Bind<host::Element>("mpResultEffects");
}

void MultiplayerUI::OnDestroy() {
    // The routine goes first so that it cannot run on after the effects have been handed back.
    // After a normal close the list of lent effects is already empty and the second call does
    // nothing.
    resultRoutine_.Stop();
    ReturnEffects();
}

// --- the status alert ---

void MultiplayerUI::ShowMpAlert(bool show) {
    alertShown = show;
    Trigger(elements.alert, show ? "Show" : "Hide");
    // The alert took the menu's taps while it showed, in a match as much as on the menu.
    if (!show && menuCanPress) menuCanPress();
}

// One button is shown, the one that cancels the search, so it sits in the middle.
void MultiplayerUI::ShowSearchingOpponents() {
    ShowStatus("searchingOpponentsLabel", true, false, false, true, false);
}

// Two buttons show either way. With showReconnect they are reconnect on the left and
// cancel-reconnect on the right; without it, cancel-reconnect moves to the left and the plain
// close button takes the right.
void MultiplayerUI::ShowNoInternet(bool showReconnect) {
    ShowStatus("noInternet", false, showReconnect, true, false, !showReconnect);
}

void MultiplayerUI::ShowReconnecting() {
    ShowStatus("reconnectTry", true, false, true, false, false);
}

// The shared path of the three status alerts: it sets text, icon and buttons from the flags, then
// opens the alert. Each call states the whole layout, so nothing carries over from the status
// shown before.
void MultiplayerUI::ShowStatus(const char* key, bool loading, bool reconnect, bool cancelReconnect,
                               bool cancelConnection, bool cancel) {
    Elements& el = elements;
    // The flags are kept as fields because WriteState reports them instead of asking the widgets.
    statusKey = key;
    loadingShown = loading;
    reconnectShown = reconnect;
    cancelReconnectShown = cancelReconnect;
    cancelConnectionShown = cancelConnection;
    cancelShown = cancel;
    FollowEditionFont();
    SetText(el.statusText, Localised(key));
    SetShown(el.loadingIcon, loading);
    if (loading) Trigger(el.loadingSpin, "Spin");
    SetShown(el.statusPicture, false);
    // Without the loading icon above it the text takes the panel's upper part too.
    if (el.statusText) {
        // Moving the top edge also changes the height, so the bottom edge stays at 630: the text
        // is 310 high under the icon and 560 high without it.
        const float top = loading ? kTextTopBelowIcon : kTextTop;
        if (el.statusText->position.y != top) {
            el.statusText->SetPosition({el.statusText->position.x, top});
            el.statusText->SetSize({el.statusText->size.x, kTextBottom - top});
        }
    }
    const std::array<std::pair<host::Button*, bool>, 4> buttons = {
        {{el.reconnectButton, reconnect},
         {el.cancelReconnectButton, cancelReconnect},
         {el.cancelConnectionButton, cancelConnection},
         {el.cancelButton, cancel}}};
    static constexpr const char* kLabels[] = {"reconnect", "cancelLabel", "cancelLabel",
                                              "closeLabel"};
    // The shown buttons share the row: one sits in the middle, two side by side.
    int shownCount = 0;
    for (const auto& [button, shown] : buttons) shownCount += shown ? 1 : 0;
    int slot = 0;
    for (size_t i = 0; i < buttons.size(); ++i) {
        host::Button* button = buttons[i].first;
        const bool shown = buttons[i].second;
        SetShown(button, shown);
        const std::string label = Localised(kLabels[i]);
        // When the lookup gives no text, the button keeps the caption it already has.
        if (!label.empty()) SetText(el.buttonTexts[i], label);
        // A hidden button is skipped before slot advances, so it leaves no gap in the row.
        if (!button || !shown) continue;
        // With two shown, the first in array order goes to -205 and the second to 205. There are
        // only these two places, so a third shown button would land on top of the second.
        const float x = shownCount == 1 ? 0.0f : (slot == 0 ? -205.0f : 205.0f);
        if (button->position.x != x) button->SetPosition({x, button->position.y});
        ++slot;
    }
    ShowMpAlert(true);
}

// --- the panels ---

void MultiplayerUI::LoadInGameUI() {
    // Resets both sides for a new match. The opponent's name, avatar and level are left as they
    // are, so ShowOpponentUI can supply them before or after this call.
    you.name = Localised("you");
    // Without an AvatarHolder the default avatar is used, and without GameStats the level is 1, so
    // the plate can still be drawn.
    const int avatarNo = AvatarHolder::_instance ? AvatarHolder::_instance->ChosenAvatar()
                                                 : AvatarHolder::kDefaultAvatar;
    you.avatar = AvatarHolder::GetAvatar(avatarNo);
    you.level = GameStats::_instance ? GameStats::_instance->GetCurrentLevel() : 1;
    you.money = 0;
    you.lives = kLives;
    opponent.money = 0;
    opponent.lives = kLives;
    // -1 means no lifeline has been shown in this match.
    lifelineShown = -1;
    SetShown(elements.opponentLifeline, false);
    FollowEditionFont();
    DrawPlayer(you, elements.player, elements.resultPlayer);
    DrawPlayer(opponent, elements.opponent, elements.resultOpponent);
}

void MultiplayerUI::SetPlayerAvatar(int avatarId) {
    // Only the sprites are touched. The choice lasts until LoadInGameUI, which reads the avatar
    // from AvatarHolder again.
    you.avatar = AvatarHolder::GetAvatar(avatarId);
    SetSprite(elements.player.avatar, you.avatar);
    SetSprite(elements.resultPlayer.avatar, you.avatar);
}

void MultiplayerUI::ShowOpponentUI(const std::string& nickname, int avatarId, int opponentLvl) {
    // Money and lives are not reset here; DrawPlayer repeats the values already stored.
    opponent.name = nickname;
    opponent.avatar = AvatarHolder::GetAvatar(avatarId);
    opponent.level = opponentLvl;
    FollowEditionFont();
    DrawPlayer(opponent, elements.opponent, elements.resultOpponent);
}

void MultiplayerUI::GivePlayerMoney(int32_t moneyToShow) {
    // The amount is the new total to display, not a sum to add to the old one.
    you.money = moneyToShow;
    SetText(elements.player.money, std::to_string(moneyToShow));
    SetText(elements.resultPlayer.money, std::to_string(moneyToShow));
}

void MultiplayerUI::GiveOpponentMoney(int32_t moneyToShow) {
    opponent.money = moneyToShow;
    SetText(elements.opponent.money, std::to_string(moneyToShow));
    SetText(elements.resultOpponent.money, std::to_string(moneyToShow));
}

void MultiplayerUI::AnimateLocalPlayerLostLife(int32_t livesLeft) {
    // Takes the lives remaining, not the number lost, so repeating a call with the same value
    // changes nothing.
    you.lives = livesLeft;
    DrawLives(livesLeft, elements.player);
    DrawLives(livesLeft, elements.resultPlayer);
}

void MultiplayerUI::AnimateOpponentLostLife(int32_t livesLeft) {
    opponent.lives = livesLeft;
    DrawLives(livesLeft, elements.opponent);
    DrawLives(livesLeft, elements.resultOpponent);
}

void MultiplayerUI::ShowOpponentUsedLifeline(int lifelineNo) {
    // The check comes before any change, so a bad number, including the -1 that means none, leaves
    // both the field and the pictures alone.
    if (lifelineNo < 0 || lifelineNo >= static_cast<int>(elements.lifelinePictures.size())) {
        host::Log::Warning(kTag, "the opponent used lifeline " + std::to_string(lifelineNo) +
                                     ", which has no picture: the badge stays as it was");
        return;
    }
    lifelineShown = lifelineNo;
    for (size_t i = 0; i < elements.lifelinePictures.size(); ++i)
        SetShown(elements.lifelinePictures[i], static_cast<int>(i) == lifelineNo);
    Trigger(elements.opponentAnimator, "Lifeline");
}

void MultiplayerUI::ShowOpponentLeftMatch() {}

// Plate and card get the same values except for the level: a bare "7" on the plate, the localised
// word followed by "7" on the card.
void MultiplayerUI::DrawPlayer(const Player& p, const PlayerView& panel, const PlayerView& card) {
    for (const PlayerView* v : {&panel, &card}) {
        SetText(v->name, p.name);
        SetSprite(v->avatar, p.avatar);
        SetText(v->money, std::to_string(p.money));
        DrawLives(p.lives, *v);
    }
    SetText(panel.level, std::to_string(p.level));
    SetText(card.level, Localised("level") + " " + std::to_string(p.level));
}

void MultiplayerUI::DrawLives(int32_t lives, const PlayerView& view) {
    for (size_t i = 0; i < view.heartFull.size(); ++i) {
        // Hearts empty from the highest number down: with 1 life the first is full and the second
        // empty. Zero or a negative count empties the row, and a count above the row's size fills
        // it. The cast keeps the comparison signed; unsigned, -1 would count as a huge number and
        // fill every heart.
        const bool kept = static_cast<int32_t>(i) < lives;
        SetShown(view.heartFull[i], kept);
        SetShown(view.heartEmpty[i], !kept);
    }
}

// --- the result ---

void MultiplayerUI::ShowResultScreen(int32_t winnerNo, const std::string& winCause,
                                     int32_t wonMoney, bool answeredLastQuestionRight) {
    // A result still waiting out its delay is dropped, so two calls in a row open the card once,
    // with the later outcome.
    resultRoutine_.Stop();
    resultRoutine_ =
        StartCoroutine(ShowResults(winnerNo, winCause, wonMoney, answeredLastQuestionRight));
}

// The cause is taken by value because the routine outlives the call that started it, and a
// reference could dangle after the wait. winnerNo is 0 for the player, 1 for the opponent and
// anything else for a draw.
host::Routine MultiplayerUI::ShowResults(int32_t winnerNo, std::string winCause, int32_t wonMoney,
                                         bool answeredLastQuestionRight) {
    winner = winnerNo;
    causeText = std::move(winCause);
    fireworksEffect = 0;
    if (winnerNo == 0) {
        resultKey = "youWin";
        prizeText = ReplaceAmount(Localised("goodWin"), wonMoney);
        LendEffect(moneyParticles);
        if (answeredLastQuestionRight) {
            // The effect is numbered from 1 because 0 means no fireworks: a draw of 1 gives effect
            // 2, which is index 1 in fireworksParticles, and otherwise it is effect 1 at index 0.
            fireworksEffect = GetHost().random->Range(0, 2) == 1 ? 2 : 1;
            LendEffect(fireworksParticles[static_cast<size_t>(fireworksEffect - 1)]);
        } else if (soundScript) {
            soundScript->PlayWin();
        }
    } else {
        resultKey = winnerNo == 1 ? "youLost" : "draw";
        // A loss and a draw share the prize text and the clap; only the heading and the picture
        // tell them apart.
        prizeText = ReplaceAmount(Localised("badWin"), wonMoney);
        if (soundScript) soundScript->PlayClap();
    }
    FollowEditionFont();
    DrawResult();
    // The card is filled in, and the effects and sound are started, before this pause; only the
    // opening of the card waits. Until then resultShown stays false although winner and the texts
    // are already set.
    co_await host::WaitSeconds{kResultDelaySeconds};
    resultShown = true;
    Trigger(elements.result, "Show");
}

void MultiplayerUI::DrawResult() {
    Elements& el = elements;
    SetText(el.resultText, Localised(resultKey));
    SetText(el.resultCause, causeText);
    SetText(el.resultPrize, prizeText);
    const std::string close = Localised("closeLabel");
    if (!close.empty()) SetText(el.closeText, close);
    SetShown(el.winPicture, winner == 0);
    SetShown(el.lostPicture, winner == 1);
    // Any number other than 0 or 1 counts as a draw, matching the choice of resultKey in
    // ShowResults.
    SetShown(el.drawPicture, winner != 0 && winner != 1);
}

void MultiplayerUI::CloseResultScreen() {
    // Stopping first matters when the card is closed during the delay: otherwise the routine would
    // open it again after the Hide.
    resultRoutine_.Stop();
    resultShown = false;
    fireworksEffect = 0;
    Trigger(elements.result, "Hide");
    ReturnEffects();
    if (GameStats::_instance) GameStats::_instance->CheckForNewLevel();
}

// The game screen's effects belong to its result window, hidden during a duel: they play on
// the duel's result screen and go back where they were when it closes.
void MultiplayerUI::LendEffect(host::ParticleEffect* effect) {
    if (!effect) return;
    host::Element* parent = effect->Parent();
    // An effect already on the result screen is not recorded twice. A second record would name the
    // result screen as its home, and the way back would be lost.
    if (elements.resultEffects && parent && parent != elements.resultEffects) {
        size_t index = 0;
        // The position among its siblings is noted before removal, because drawing order depends
        // on it and AddChild alone would not restore it.
        while (index < parent->Children().size() && parent->Children()[index].get() != effect)
            ++index;
        lent_.push_back({effect, parent, index});
        elements.resultEffects->AddChild(parent->RemoveChild(*effect));
    }
    SetEffect(effect, true);
}

void MultiplayerUI::ReturnEffects() {
    // Goes backwards because each index was noted with the earlier effects already taken out. If
    // neighbours at 2 and 3 are lent in that order, both are recorded at 2; putting the second
    // back at 2 and then the first at 2 restores 2 and 3.
    for (auto it = lent_.rbegin(); it != lent_.rend(); ++it) {
        it->effect->Stop();
        it->effect->Clear();
        if (!elements.resultEffects) continue;
        std::unique_ptr<host::Element> owned = elements.resultEffects->RemoveChild(*it->effect);
        if (!owned) {
            host::Log::Error(kTag, "the lent effect " + it->effect->Name() + " is gone");
            continue;
        }
        it->parent->AddChild(std::move(owned));
        // The index is capped at the last place in case the parent has lost children meanwhile.
        // The effect has just been added, so the size is at least 1 and the subtraction cannot
        // wrap.
        it->effect->SetSiblingIndex(std::min(it->index, it->parent->Children().size() - 1));
    }
    lent_.clear();
}

// --- the edition's face ---

std::vector<host::Label*> MultiplayerUI::Labels() const {
    const Elements& el = elements;
    // A label missing from this list keeps its old face when the edition changes, so new text on
    // the plates, alert or card belongs here. Unbound entries may be null; FollowEditionFont skips
    // them.
    std::vector<host::Label*> out = {el.statusText, el.resultText, el.resultCause, el.resultPrize,
                                     el.closeText};
    for (host::Label* l : el.buttonTexts) out.push_back(l);
    for (const PlayerView* v : {&el.player, &el.opponent, &el.resultPlayer, &el.resultOpponent})
        for (host::Label* l : {v->name, v->level, v->money}) out.push_back(l);
    return out;
}

// Montserrat has no Greek and no Cyrillic: those editions take the Lato face of the same weight.
void MultiplayerUI::FollowEditionFont() {
    if (!Localisation::_instance) return;
    const host::Font face = Localisation::_instance->GetLabelFont();
    const bool lato = face == host::Font::LatoBold || face == host::Font::LatoRegular;
    for (host::Label* l : Labels()) {
        if (!l) continue;
        // The mapping runs both ways, so changing to a Lato edition and back restores the weight:
        // SemiBold to LatoBold to SemiBold, Medium to LatoRegular to Medium. Other faces pass
        // through untouched.
        host::Font f = l->font;
        if (lato && f == host::Font::MontserratSemiBold) f = host::Font::LatoBold;
        if (lato && f == host::Font::MontserratMedium) f = host::Font::LatoRegular;
        if (!lato && f == host::Font::LatoBold) f = host::Font::MontserratSemiBold;
        if (!lato && f == host::Font::LatoRegular) f = host::Font::MontserratMedium;
        if (f != l->font) {
            l->font = f;
            // The font is written straight to the field, so the redraw has to be requested here,
            // and only when a face really changed.
            host::MarkDrawDirty();
        }
    }
}

void MultiplayerUI::WriteState(nlohmann::json& out) const {
    // The values come from the stored fields, not the widgets. After a result is closed, winner,
    // resultKey and the texts still describe that match; resultShown tells whether the card is
    // open.
    auto player = [](const Player& p) {
        return nlohmann::json{{"name", p.name},
                              {"avatar", p.avatar},
                              {"level", p.level},
                              {"money", p.money},
                              {"lives", p.lives}};
    };
    out["you"] = player(you);
    out["opponent"] = player(opponent);
    out["alertShown"] = alertShown;
    out["statusKey"] = statusKey;
    out["loadingShown"] = loadingShown;
    out["reconnectShown"] = reconnectShown;
    out["cancelReconnectShown"] = cancelReconnectShown;
    out["cancelConnectionShown"] = cancelConnectionShown;
    out["cancelShown"] = cancelShown;
    out["lifelineShown"] = lifelineShown;
    out["resultShown"] = resultShown;
    out["winner"] = winner;
    out["resultKey"] = resultKey;
    out["causeText"] = causeText;
    out["prizeText"] = prizeText;
    out["fireworksEffect"] = fireworksEffect;
}
