#pragma once
// The avatar catalogue: 110 pictures, "Avatars/avatar_001" to "Avatars/avatar_110", drawn
// by the build from tools/avatars. Avatars 1 to 3 are free, the rest are bought once from the
// wallet at prices that rise every ten numbers and stay owned. The player's choice is the
// encrypted "avatar" (3 until a choice is made), shown in the menu's profile circle and, in
// a duel, on the player's panel.

#include <cstdint>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

#include "host/component.h"

namespace host {
class Animator;
class Binder;
class Engine;
class Image;
class Label;
}  // namespace host
class AvatarsGridAdapter;

class AvatarHolder : public host::Component {
 public:
    static AvatarHolder* _instance;

    static constexpr int kAvatarCount = 110;
    static constexpr int kDefaultAvatar = 3;
    static constexpr std::string_view kAvatarKey = "avatar";
    static constexpr std::string_view kBoughtKeyPrefix = "avatarBought";

    // Where the player's avatar is shown; either may be absent.
    host::Image* menuAvatarImage = nullptr;
    host::Image* settingsAvatarImage = nullptr;
    // Sends the chosen avatar to the player-account backend; wired by the scene.
    std::function<void()> setAvatarImageUrl;
    // The shop window: its wallet label, its show and hide animation and its grid.
    host::Label* moneyText = nullptr;
    host::Animator* avatarsShop = nullptr;
    AvatarsGridAdapter* gridAdapter = nullptr;
    bool shopShown = false;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void WriteState(nlohmann::json& out) const override;

    void BindShop(host::Binder& bind);
    void RegisterActions(host::Engine& engine);

    // The picture of an avatar number, empty for a number outside the catalogue.
    static std::string GetAvatar(int avatarNo);
    static int32_t GetAvatarPrice(int avatarNo);

    // The chosen avatar number (the stored one when it is in the catalogue, else the default).
    int ChosenAvatar() const;
    bool IsOwned(int avatarNo) const;
    void ShowPlayerAvatar();
    // Opens the shop with every cell drawn afresh and the wallet in its label, or closes it.
    void ShowAvatarsSHop(bool show);
    // "youHave" + ": " + the wallet, as a plain number.
    std::string MoneyLabelText() const;
    void ChooseAvatar(int avatarId);
    // Pays from the wallet, records the purchase and chooses the avatar, in one commit. The
    // shop offers only what the wallet covers; a purchase the wallet cannot pay, or offered
    // at another price than the catalogue's, is refused. An avatar already owned is chosen
    // without paying again.
    bool BuyAvatar(int avatarId, int32_t avatarPrice);
};
