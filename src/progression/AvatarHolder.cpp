/*
 * Keeps the player's chosen avatar and the avatars bought in the encrypted preferences and derives
 * everything else from them. Ownership and price are worked out on demand, so a choice or purchase
 * is checked against stored state, written, and then pushed to the images, the wallet label and
 * the backend callback. The grid adapter calls in here for purchases and choices, and opening or
 * closing the shop calls back into it to set its cell count. One instance is published through
 * `_instance`.
 */
#include "progression/AvatarHolder.h"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "host/animator.h"
#include "host/engine.h"
#include "host/host.h"
#include "host/layout.h"
#include "host/log.h"
#include "host/save_batch.h"
#include "host/screen.h"
#include "host/secure_prefs.h"
#include "localisation/Localisation.h"
#include "progression/AvatarsGridAdapter.h"
#include "progression/GameStats.h"

AvatarHolder* AvatarHolder::_instance = nullptr;

namespace {

constexpr std::string_view kTag = "AvatarHolder";

// Avatar 12 gives "avatarBought12". AvatarsGridAdapter::BuildModels builds the same key on its
// own, so the two must change together.
std::string BoughtKey(int avatarNo) {
    return std::string(AvatarHolder::kBoughtKeyPrefix) + std::to_string(avatarNo);
}

}  // namespace

void AvatarHolder::Awake() {
    // A second holder destroys itself before touching `_instance`, and OnDestroy clears the
    // pointer only for its owner, so the first holder stays published.
    if (_instance && _instance != this) {
        Destroy();
        return;
    }
    _instance = this;
}

void AvatarHolder::Start() { ShowPlayerAvatar(); }

void AvatarHolder::OnDestroy() {
    if (_instance == this) _instance = nullptr;
}

std::string AvatarHolder::GetAvatar(int avatarNo) {
    if (avatarNo < 1 || avatarNo > kAvatarCount) return {};
    char name[32];
    // The number is padded to three digits: 7 gives "Avatars/avatar_007". The range check above
    // keeps the result within the buffer.
    std::snprintf(name, sizeof name, "Avatars/avatar_%03d", avatarNo);
    return name;
}

int32_t AvatarHolder::GetAvatarPrice(int avatarNo) {
    // Zero covers both the free avatars and numbers outside the catalogue, so a caller must check
    // the range before reading zero as free.
    if (avatarNo <= 3 || avatarNo > kAvatarCount) return 0;
    if (avatarNo <= 10) return 1'000;
    static constexpr int32_t kByTens[] = {10'000,    50'000,    100'000,   200'000,   500'000,
                                          1'000'000, 2'000'000, 3'000'000, 4'000'000, 10'000'000};
    // Each entry covers ten numbers from 11 on: avatar 25 gives (25 - 11) / 10 = 1, so 50,000, and
    // avatar 110 gives index 9, the last. Raising kAvatarCount needs more entries here.
    return kByTens[(avatarNo - 11) / 10];
}

int AvatarHolder::ChosenAvatar() const {
    const int chosen = GetHost().securePrefs->GetInt(kAvatarKey, kDefaultAvatar);
    return chosen >= 1 && chosen <= kAvatarCount ? chosen : kDefaultAvatar;
}

bool AvatarHolder::IsOwned(int avatarNo) const {
    // Must come before the price test, since an outside number also has price 0 and would count as
    // owned.
    if (avatarNo < 1 || avatarNo > kAvatarCount) return false;
    return GetAvatarPrice(avatarNo) == 0 || GetHost().securePrefs->HasKey(BoughtKey(avatarNo));
}

void AvatarHolder::ShowPlayerAvatar() {
    const std::string picture = GetAvatar(ChosenAvatar());
    for (host::Image* image : {menuAvatarImage, settingsAvatarImage})
        if (image) image->SetSprite(picture);
}

void AvatarHolder::BindShop(host::Binder& bind) {
    avatarsShop = bind.BindAnimator("avatarsShop");
    moneyText = bind.Bind<host::Label>("avatarsMoneyText");
}

void AvatarHolder::RegisterActions(host::Engine& engine) {
    engine.UnregisterActionsWithPrefix("AvatarHolder.");
    engine.RegisterAction("AvatarHolder.ShowAvatarsSHop",
                          [this](const std::vector<std::string>& a) {
                              // Only the exact argument "false" closes the shop; no argument or
                              // any other text opens it.
                              ShowAvatarsSHop(a.empty() || a[0] != "false");
                          });
}

std::string AvatarHolder::MoneyLabelText() const {
    const std::string youHave =
        Localisation::_instance ? Localisation::_instance->GetLocalisedValue("youHave") : "";
    const int64_t wallet = GameStats::ReadTotal(*GetHost().securePrefs, GameStats::kWalletKey, 0);
    return youHave + ": " + std::to_string(wallet);
}

void AvatarHolder::ShowAvatarsSHop(bool show) {
    shopShown = show;
    // Closing sets the count to zero, so the next opening sets a new count instead of refreshing.
    if (gridAdapter) gridAdapter->ResetItems(show ? kAvatarCount : 0);
    if (show && moneyText) {
        moneyText->SetText(MoneyLabelText());
        if (Localisation::_instance) moneyText->font = Localisation::_instance->GetLabelFont();
    }
    if (avatarsShop) avatarsShop->SetTrigger(show ? "Show" : "Hide");
}

void AvatarHolder::ChooseAvatar(int avatarId) {
    if (!IsOwned(avatarId)) {
        host::Log::Warning(kTag, "avatar " + std::to_string(avatarId) + " is not owned");
        return;
    }
    host::SecurePrefs& secure = *GetHost().securePrefs;
    secure.SetInt(kAvatarKey, avatarId);
    if (!secure.Save()) host::Log::Error(kTag, "the avatar choice was not flushed");
    ShowPlayerAvatar();
    if (setAvatarImageUrl) setAvatarImageUrl();
}

bool AvatarHolder::BuyAvatar(int avatarId, int32_t avatarPrice) {
    if (avatarId < 1 || avatarId > kAvatarCount) {
        host::Log::Error(kTag, "no avatar " + std::to_string(avatarId) + " to buy");
        return false;
    }
    if (IsOwned(avatarId)) {
        // Bought once, owned for good: choosing it again costs nothing.
        ChooseAvatar(avatarId);
        return true;
    }
    // The price comes from the caller's model, so it must match the catalogue before any money
    // moves. Free avatars do not get this far, because IsOwned has already accepted them.
    if (avatarPrice != GetAvatarPrice(avatarId)) {
        host::Log::Error(kTag, "avatar " + std::to_string(avatarId) + " costs " +
                                   std::to_string(GetAvatarPrice(avatarId)) + ", not " +
                                   std::to_string(avatarPrice));
        return false;
    }
    host::SecurePrefs& secure = *GetHost().securePrefs;
    // The wallet, the purchase and the choice reach the disk together or not at all.
    host::SaveBatch batch(GetHost());
    // Spending comes first: when it fails, neither the purchase key nor the choice has been
    // written.
    if (!GameStats::SpendFromWallet(secure, avatarPrice)) {
        host::Log::Warning(kTag, "the wallet does not cover avatar " + std::to_string(avatarId));
        return false;
    }
    secure.SetInt(BoughtKey(avatarId), 1);
    secure.SetInt(kAvatarKey, avatarId);
    secure.Save();
    if (!batch.End()) host::Log::Error(kTag, "the avatar purchase was not flushed");
    if (moneyText) moneyText->SetText(MoneyLabelText());
    ShowPlayerAvatar();
    if (setAvatarImageUrl) setAvatarImageUrl();
    return true;
}

void AvatarHolder::WriteState(nlohmann::json& out) const {
    out["avatar"] = ChosenAvatar();
    out["picture"] = GetAvatar(ChosenAvatar());
    out["shopShown"] = shopShown;
    out["moneyText"] = moneyText ? moneyText->Text() : std::string();
}
