/*
 * Turns the avatar catalogue and the stored purchases into the shop's grid cells and turns their
 * button presses into calls on AvatarHolder. BuildModels fills `models` once at Start, and the
 * grid then asks for cells through `drawCell`, which reads the model at the cell's index together
 * with the current wallet. A buy or choose goes to the holder first; after it succeeds, the models
 * are updated in memory and ResetItems has the cells drawn again. The models must therefore exist
 * before the grid is given a cell count.
 */
#include "progression/AvatarsGridAdapter.h"

#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "host/engine.h"
#include "host/host.h"
#include "host/layout.h"
#include "host/log.h"
#include "host/screen.h"
#include "host/secure_prefs.h"
#include "localisation/Localisation.h"
#include "money/MoneyFormatter.h"
#include "progression/AvatarHolder.h"
#include "progression/GameStats.h"

namespace {

constexpr std::string_view kTag = "AvatarsGridAdapter";

// An avatar the wallet covers shows its price in gold; one out of reach in the muted violet
// of the texts that only inform.
constexpr host::Color kAffordablePrice{255, 212, 106, 255};
constexpr host::Color kOutOfReachPrice{201, 184, 255, 220};

// Gives an empty text while no Localisation exists, so cells can still be drawn.
std::string L(const char* key) {
    return Localisation::_instance ? Localisation::_instance->GetLocalisedValue(key)
                                   : std::string();
}

// The text names the action registered in RegisterActions with the avatar as its argument, such as
// "AvatarsGridAdapter.Buy(12)". It labels the button's listener, so a renamed action must be
// renamed here and in ChooseAction too.
std::string BuyAction(int avatarNo) {
    return "AvatarsGridAdapter.Buy(" + std::to_string(avatarNo) + ")";
}

std::string ChooseAction(int avatarNo) {
    return "AvatarsGridAdapter.Choose(" + std::to_string(avatarNo) + ")";
}

// The avatar number of an action's argument; 0 when it is not a whole number.
int AvatarArgument(const std::vector<std::string>& args) {
    // Zero can stand for a bad argument because avatar numbers start at 1; the callers test the
    // result as a condition.
    if (args.size() != 1 || args[0].empty()) return 0;
    char* end = nullptr;
    const long n = std::strtol(args[0].c_str(), &end, 10);
    // The end check refuses trailing text, so "12" gives 12 while "12x" gives 0. A value too large
    // for long is clamped by strtol and then fails the range test, so the cast below cannot lose
    // digits.
    if (*end != '\0' || n < 1 || n > AvatarHolder::kAvatarCount) return 0;
    return static_cast<int>(n);
}

// Accepts null because a cell template may lack some of its parts.
void Show(host::Element* e, bool on) {
    if (e) e->SetActive(on);
}

}  // namespace

void AvatarsGridAdapter::Start() { BuildModels(); }

void AvatarsGridAdapter::Bind(host::Binder& bind) {
    grid = bind.Bind<host::ScrollGrid>("avatarsGrid");
    // The grid keeps this callback, which captures `this`, and calls it when a cell needs drawing.
    if (grid)
        grid->drawCell = [this](int index, host::Element& cell) {
            UpdateCellViewsHolder(index, cell);
        };
    // The shop window's label and animator belong to the holder but are bound from here, so
    // `avatarHolder` must be set before Bind for them to be found.
    if (avatarHolder) avatarHolder->BindShop(bind);
}

void AvatarsGridAdapter::RegisterActions(host::Engine& engine) {
    // Dropping the old handlers first lets this be called again without leaving callbacks from an
    // earlier registration.
    engine.UnregisterActionsWithPrefix("AvatarsGridAdapter.");
    engine.RegisterAction("AvatarsGridAdapter.Buy", [this](const std::vector<std::string>& a) {
        if (const int n = AvatarArgument(a))
            OnBuy(n);
        else
            host::Log::Error(kTag, "Buy needs an avatar number from 1 to 110");
    });
    engine.RegisterAction("AvatarsGridAdapter.Choose", [this](const std::vector<std::string>& a) {
        if (const int n = AvatarArgument(a))
            OnChoose(n);
        else
            host::Log::Error(kTag, "Choose needs an avatar number from 1 to 110");
    });
    engine.RegisterAction("AvatarsGridAdapter.Scroll", [this](const std::vector<std::string>& a) {
        char* end = nullptr;
        // With any other number of arguments strtof is not called and `end` stays null. The size
        // test therefore has to stay first in the condition below, ahead of the read through
        // `end`.
        const float dy = a.size() == 1 ? std::strtof(a[0].c_str(), &end) : NAN;
        // An empty text needs its own test, since strtof leaves `end` on its terminator and it
        // would pass as 0. The finite test refuses "inf" and "nan", which strtof accepts as
        // numbers.
        if (a.size() != 1 || a[0].empty() || *end != '\0' || !std::isfinite(dy)) {
            host::Log::Error(kTag, "Scroll needs a distance in design units");
            return;
        }
        Scroll(dy);
    });
}

void AvatarsGridAdapter::BuildModels() {
    const host::SecurePrefs& secure = *GetHost().securePrefs;
    const int chosen = secure.GetInt(AvatarHolder::kAvatarKey, AvatarHolder::kDefaultAvatar);
    models.clear();
    models.reserve(AvatarHolder::kAvatarCount);
    // Models are added in number order from 1, so avatar n sits at index n - 1. ModelOf, the cell
    // indices and WriteState rely on this.
    for (int n = 1; n <= AvatarHolder::kAvatarCount; ++n) {
        MyGridItemModel m;
        m.avatarNo = n;
        m.alreadyBought =
            secure.HasKey(std::string(AvatarHolder::kBoughtKeyPrefix) + std::to_string(n));
        m.choosen = n == chosen;
        m.avatarPrice = AvatarHolder::GetAvatarPrice(n);
        models.push_back(m);
    }
}

void AvatarsGridAdapter::ResetItems(int count) {
    // Without a grid the models still hold the state, so a purchase or choice made before binding
    // needs no drawing.
    if (!grid) return;
    if (count == grid->CellCount())
        grid->Refresh();
    else
        grid->SetCellCount(count);
}

// The parts are looked up again at each draw rather than kept, and a name not found must be
// handled as null by the callers.
AvatarsGridAdapter::MyGridItemViewsHolder AvatarsGridAdapter::ViewsOf(host::Element& cell) {
    MyGridItemViewsHolder v;
    v.avatarImage = cell.FindAs<host::Image>("avatarCellImage");
    v.avatarPriceText = cell.FindAs<host::Label>("avatarPriceText");
    v.buyTitle = cell.Find("buyTitle");
    v.buyText = cell.FindAs<host::Label>("buyText");
    v.chooseTitle = cell.Find("chooseTitle");
    v.chooseText = cell.FindAs<host::Label>("chooseText");
    v.choosenImage = cell.Find("choosenImage");
    v.buyButton = cell.FindAs<host::Button>("buyButton");
    v.chooseButton = cell.FindAs<host::Button>("chooseButton");
    return v;
}

void AvatarsGridAdapter::UpdateCellViewsHolder(int index, host::Element& cell) {
    // A cell drawn before BuildModels has run, or past the last model, has no avatar to show and
    // is left as it was.
    if (index < 0 || index >= static_cast<int>(models.size())) {
        host::Log::Error(kTag, "no avatar for cell " + std::to_string(index));
        return;
    }
    const MyGridItemModel& m = models[static_cast<size_t>(index)];
    const MyGridItemViewsHolder v = ViewsOf(cell);
    // Read at each draw, not stored in the model, so a redraw after a purchase compares prices
    // with what is left in the wallet.
    const int64_t wallet = GameStats::ReadTotal(*GetHost().securePrefs, GameStats::kWalletKey, 0);
    // Three outcomes follow from the price and the purchase. With 60,000 in the wallet, avatar 25
    // at 50,000 is affordable and gets a buy button; avatar 35 at 100,000 is for sale but shows
    // only its price in the muted colour; avatar 2 has price 0, so it is owned without a purchase
    // key and shows no price.
    const bool forSale = !m.alreadyBought && m.avatarPrice != 0;
    const bool affordable = forSale && wallet >= m.avatarPrice;
    const bool owned = m.alreadyBought || m.avatarPrice == 0;
    const Localisation* texts = Localisation::_instance;
    auto localise = [texts](host::Label* label, const char* key) {
        if (!label) return;
        // A null key changes only the font, which is how the price keeps the amount set just
        // above.
        if (key) label->SetText(L(key));
        if (texts) label->font = texts->GetLabelFont();
    };

    if (v.avatarImage) v.avatarImage->SetSprite(AvatarHolder::GetAvatar(m.avatarNo));
    if (v.avatarPriceText) {
        v.avatarPriceText->SetText(forSale ? MoneyFormatter::GetMoneyString(m.avatarPrice) : "");
        v.avatarPriceText->color = affordable ? kAffordablePrice : kOutOfReachPrice;
    }
    localise(v.avatarPriceText, nullptr);
    localise(v.buyText, "buy");
    localise(v.chooseText, "choose");
    Show(v.choosenImage, m.choosen);
    Show(v.buyTitle, affordable);
    Show(v.buyButton, affordable);
    // The chosen avatar offers no choose button; its mark takes that place.
    Show(v.chooseTitle, owned && !m.choosen);
    Show(v.chooseButton, owned && !m.choosen);

    // The listeners copy the number instead of holding a reference to the model, since `models`
    // can be rebuilt while a cell still has its buttons.
    const int avatarNo = m.avatarNo;
    if (v.buyButton) {
        // A recycled cell still carries the listeners of its previous avatar. Without this removal
        // one press could act for both.
        v.buyButton->onClick.RemoveAllListeners();
        v.buyButton->onClick.AddListener(BuyAction(avatarNo),
                                         [this, avatarNo] { OnBuy(avatarNo); });
    }
    if (v.chooseButton) {
        v.chooseButton->onClick.RemoveAllListeners();
        v.chooseButton->onClick.AddListener(ChooseAction(avatarNo),
                                            [this, avatarNo] { OnChoose(avatarNo); });
    }
    host::MarkDrawDirty();
}

AvatarsGridAdapter::MyGridItemModel* AvatarsGridAdapter::ModelOf(int avatarNo) {
    // The upper limit is the number of models, not the catalogue size, so before BuildModels every
    // number gives null.
    if (avatarNo < 1 || avatarNo > static_cast<int>(models.size())) return nullptr;
    return &models[static_cast<size_t>(avatarNo - 1)];
}

void AvatarsGridAdapter::MarkChosen(int avatarNo) {
    // Sets and clears in one pass, so at most one model is marked after it.
    for (MyGridItemModel& m : models) m.choosen = m.avatarNo == avatarNo;
}

void AvatarsGridAdapter::OnBuy(int avatarNo) {
    MyGridItemModel* model = ModelOf(avatarNo);
    if (!avatarHolder || !model) {
        host::Log::Error(kTag, "avatar " + std::to_string(avatarNo) + " cannot be bought here");
        return;
    }
    // A purchase the catalogue refuses (the wallet no longer covers it) changes no cell.
    if (!avatarHolder->BuyAvatar(avatarNo, model->avatarPrice)) {
        ResetItems(AvatarHolder::kAvatarCount);
        return;
    }
    // The holder also chooses the avatar it sells, so the mark moves along with the purchase.
    // `model` stays valid here because MarkChosen changes flags without resizing the vector.
    MarkChosen(avatarNo);
    model->alreadyBought = true;
    // Every cell again: the smaller wallet takes the buy buttons it no longer covers.
    ResetItems(AvatarHolder::kAvatarCount);
}

void AvatarsGridAdapter::OnChoose(int avatarNo) {
    MyGridItemModel* model = ModelOf(avatarNo);
    if (!avatarHolder || !model) {
        host::Log::Error(kTag, "avatar " + std::to_string(avatarNo) + " cannot be chosen here");
        return;
    }
    avatarHolder->ChooseAvatar(avatarNo);
    // ChooseAvatar returns nothing, so reading the choice back is how a refusal is noticed. The
    // mark then stays on the avatar chosen before.
    if (avatarHolder->ChosenAvatar() != avatarNo) return;  // not owned: refused and logged
    MarkChosen(avatarNo);
    ResetItems(AvatarHolder::kAvatarCount);
}

void AvatarsGridAdapter::Scroll(float dy) {
    if (grid) grid->ScrollBy(dy);
}

void AvatarsGridAdapter::WriteState(nlohmann::json& out) const {
    out["cells"] = grid ? grid->CellCount() : 0;
    out["scroll"] = grid ? grid->ScrollOffset() : 0.0f;
    out["maxScroll"] = grid ? grid->MaxScroll() : 0.0f;
    // Stays 0 when no model carries the mark, which cannot be mistaken for an avatar.
    int chosen = 0;
    nlohmann::json owned = nlohmann::json::array();
    for (const MyGridItemModel& m : models) {
        if (m.choosen) chosen = m.avatarNo;
        // The same rule as for drawing: free avatars are listed as owned although they have no
        // purchase.
        if (m.alreadyBought || m.avatarPrice == 0) owned.push_back(m.avatarNo);
    }
    out["choosen"] = chosen;
    out["owned"] = owned;
    // What the cells in view show, in the order of their avatars.
    nlohmann::json shown = nlohmann::json::array();
    // Recycled children need not be in list order, so each index is searched for among them.
    // Inactive children are skipped, as they show nothing.
    if (grid)
        for (int index = 0; index < grid->CellCount(); ++index)
            for (const auto& child : grid->Children()) {
                if (!child->Active() || grid->CellIndexOf(*child) != index) continue;
                const MyGridItemViewsHolder v = ViewsOf(*child);
                shown.push_back({
                    {"avatarNo", index + 1},
                    {"picture", v.avatarImage ? v.avatarImage->Sprite() : std::string()},
                    {"price", v.avatarPriceText ? v.avatarPriceText->Text() : std::string()},
                    {"buy", v.buyButton && v.buyButton->Active()},
                    {"choose", v.chooseButton && v.chooseButton->Active()},
                    {"choosen", v.choosenImage && v.choosenImage->Active()},
                });
            }
    out["shown"] = shown;
}
