#pragma once
// The colour skins: seven looks of the whole game, "purple", "show", "black", "green",
// "pink", "blue" and "gold". Purple and show are free; the other five are bought once from
// the wallet and stay owned (the plain flags "blackSkin" ... "goldSkin", 1 when owned). The
// current skin is the plain "skin" ("show" until one is chosen).
//
// A skin is data (screens/skins.json): its pictures (the looks of the game's drawn shapes)
// and colours. Applying one restyles every element the layouts tag with a group
// ("menuButtons", "bgImages", ...) on every screen, and hands the game screen its skinned
// state styles (the answer buttons' pictures, the calm timer), which it reapplies as an
// answer is chosen and judged.
//
// The skin menu lists the skins with a price, a buy button (shown only while the wallet holds
// strictly more than the price), a choose button for an owned skin and a mark on the chosen one.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "host/component.h"

namespace host {
class Animator;
class Binder;
class Button;
class Element;
class Engine;
class Image;
class Label;
}  // namespace host

class SkinsControl : public host::Component {
 public:
    static constexpr std::string_view kSkinKey = "skin";
    static constexpr std::string_view kDefaultSkin = "show";
    static constexpr std::string_view kDataPath = "screens/skins";
    // The menu's order; purple is always owned and has no price.
    static constexpr std::array<std::string_view, 7> kSkinNames = {
        "purple", "show", "black", "green", "pink", "blue", "gold"};
    // The pictures and colours every skin defines.
    static constexpr std::array<std::string_view, 13> kPictureParts = {
        "BgImage",
        "AlertBackImage",
        "AlertButtonImage",
        "WhiteButton",
        "AnswerButtonImage",
        "AnswerButtonGreenImage",
        "AnswerButtonGreyImage",
        "AnswerButtonRedImage",
        "AnswerButtonYellowImage",
        "MenuButtonImage",
        "MenuRoundButtonImage",
        "MenuRoundButtonPressedImage",
        "MenuRoundButtonDisabledImage"};
    static constexpr std::array<std::string_view, 9> kColorParts = {"TextColor",
                                                                    "WhiteButtonTextColor",
                                                                    "AudienceVoteFrontColor",
                                                                    "AudienceVoteBackColor",
                                                                    "ElipseColor",
                                                                    "TableDividerColor",
                                                                    "TimerColor",
                                                                    "TimerBackColor",
                                                                    "RateStarsColor"};

    int64_t showSkinPrice = 10000;
    int64_t blackSkinPrice = 1000000;
    int64_t greenSkinPrice = 10000000;
    int64_t pinkSkinPrice = 30000000;
    int64_t blueSkinPrice = 50000000;
    int64_t goldSkinPrice = 100000000;

    // One skin's set, as JSON texts of the data file: a picture is a style block of an
    // image's look, with "stateColor", the tint it gives a button as a pressed or disabled
    // state; a colour is "#RRGGBBAA" or a pair of them (a gradient).
    struct SkinSet {
        std::map<std::string, std::string, std::less<>> pictures;
        std::map<std::string, std::string, std::less<>> colors;
    };
    using StyleBlocks = std::map<std::string, std::string, std::less<>>;

    // The game screen's layout styles, and where the skinned ones go; set with the scene.
    StyleBlocks gameStyles;
    std::function<void(StyleBlocks)> useGameStyles;

    // What the skin menu shows, also without a screen.
    struct MenuRow {
        std::string priceText;
        bool buyShown = true;
        bool chooseShown = true;
        bool choosenShown = false;
    };
    std::array<MenuRow, kSkinNames.size()> menuRows;
    std::string moneyText;
    bool skinMenuShown = false;
    // The skin whose set was applied last ("purple" for a name outside the list).
    std::string appliedSkin;

    struct RowElements {
        host::Label* priceText = nullptr;
        host::Button* buyButton = nullptr;
        host::Button* chooseButton = nullptr;
        host::Element* choosenImage = nullptr;
    };
    struct Elements {
        host::Animator* skinMenu = nullptr;
        host::Label* moneyText = nullptr;
        // purple has only its choose button and chosen mark.
        std::array<RowElements, kSkinNames.size()> rows{};
    };
    Elements elements;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void WriteState(nlohmann::json& out) const override;

    void Bind(host::Binder& bind);
    void RegisterActions(host::Engine& engine);

    // Stores `skinName` as the current skin and applies its set (a name outside the list
    // applies purple's); with `setSkinMenu` the menu is drawn again.
    void SetSkin(std::string_view skinName, bool setSkinMenu);
    // The choose button: an owned skin becomes current. Choosing one not owned is refused.
    void SetSkinButton(std::string_view skinName);
    // The buy button: the price leaves the wallet, the skin is owned and becomes current,
    // all in one commit. Refused (nothing changes) unless the wallet holds strictly more
    // than the price; a skin already owned is chosen without paying again.
    bool BuySkin(std::string_view skinName);
    void ShowSkinMenu();
    void HideSkinMenu();
    void SetSkinMenu();
    void ClearSkinMenu();

    // The price of a skin sold in the menu; -1 for purple and names outside the list.
    int64_t PriceOf(std::string_view skinName) const;
    // "blackSkin" for "black"; empty for purple and names outside the list.
    static std::string OwnershipKey(std::string_view skinName);
    bool IsOwned(std::string_view skinName) const;
    std::string CurrentSkin() const;
    int64_t Wallet() const;
    const SkinSet* FindSet(std::string_view skinName) const;
    // Reads the skins' data; false (logged) when it is missing or a skin lacks a part.
    bool LoadSets(std::string_view json);

 private:
    void ApplySet(const SkinSet& set);
    void DrawMenu();
    void PaintSwatches();
    // The menu's own texts in the edition's face (Lato for Greek and Russian).
    void UseEditionFont();
    std::string MoneyLabel(int64_t wallet) const;

    std::map<std::string, SkinSet, std::less<>> sets_;
    struct Swatch {
        host::Image* back = nullptr;
        host::Image* button = nullptr;
        host::Label* letter = nullptr;
    };
    std::array<Swatch, kSkinNames.size()> swatches_{};
};
