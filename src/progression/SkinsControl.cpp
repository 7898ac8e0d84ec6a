/*
 * Loads every skin's pictures and colours once, checks them, and keeps each part as JSON text,
 * which ApplySet later turns into style blocks for the element groups in the scene. The chosen
 * skin and the ownership flags live in the plain prefs, the wallet in the secure ones. SetSkin is
 * the common path for start-up, choosing and buying: it stores the name, optionally rebuilds the
 * menu, then applies the set. The menu is worked out into menuRows by SetSkinMenu and copied to
 * the elements by DrawMenu. Awake must load the sets before Start paints and applies them.
 */
#include "progression/SkinsControl.h"

#include <nlohmann/json.hpp>
#include <utility>

#include "host/animator.h"
#include "host/engine.h"
#include "host/host.h"
#include "host/layout.h"
#include "host/log.h"
#include "host/prefs.h"
#include "host/resources.h"
#include "host/save_batch.h"
#include "host/scene.h"
#include "host/screen.h"
#include "host/secure_prefs.h"
#include "localisation/Localisation.h"
#include "money/MoneyFormatter.h"
#include "progression/GameStats.h"

namespace {
constexpr std::string_view kTag = "SkinsControl";
using json = nlohmann::json;

// An unknown name gives kSkinNames.size(), one past the last index, so callers must compare before
// using the result as an index.
size_t IndexOf(std::string_view skinName) {
    for (size_t i = 0; i < SkinsControl::kSkinNames.size(); ++i)
        if (SkinsControl::kSkinNames[i] == skinName) return i;
    return SkinsControl::kSkinNames.size();
}

void SetShown(host::Element* e, bool shown) {
    // Leaves an element alone when it is missing or already in the wanted state, so redrawing an
    // unchanged menu does not switch anything.
    if (e && e->Active() != shown) e->SetActive(shown);
}

void SetText(host::Label* label, const std::string& text) {
    if (label) label->SetText(text);
}

bool IsColor(const json& v) {
    host::Color c;
    // The type test comes first because get<std::string> throws on a JSON value that is not a
    // string.
    return v.is_string() && host::Color::Parse(v.get<std::string>(), c);
}

// A colour part: one colour, or a gradient's two stops.
bool IsColorPart(const json& v) {
    // The size is checked before the stops are read, since indexing a const JSON array past its
    // end is undefined. A gradient of three stops is refused.
    return IsColor(v) || (v.is_array() && v.size() == 2 && IsColor(v[0]) && IsColor(v[1]));
}

// The elements of every group, in tree order.
void CollectGroups(host::Element& e, std::map<std::string, std::vector<host::Element*>>& out) {
    // An element in several groups is listed under each of them. The pointers are borrowed from
    // the tree, so the map must not outlive a change to it.
    for (const std::string& g : e.groups) out[g].push_back(&e);
    for (const auto& child : e.Children()) CollectGroups(*child, out);
}

// Applies a style block; elements of a type the block does not fit are left as they were.
void Restyle(host::Element& e, const json& block) {
    if (block.empty()) return;
    host::Layout::ApplyStyle(e, block.dump());
}

}  // namespace

void SkinsControl::Awake() {
    // If the file is missing or refused, sets_ stays empty: the component still runs, but SetSkin
    // then stores the choice, logs an error and restyles nothing.
    host::Resources* resources = GetHost().resources;
    std::optional<std::string> text =
        resources ? resources->LoadText(kDataPath) : std::optional<std::string>();
    if (!text) {
        host::Log::Error(kTag, "no skins data at \"" + std::string(kDataPath) + "\"");
        return;
    }
    LoadSets(*text);
}

void SkinsControl::OnEnable() {
    // A language change affects both the typeface and the "youHave" text, so the fonts are chosen
    // again and the rows rebuilt.
    Localisation::LangChange.Subscribe(this, [this] {
        UseEditionFont();
        SetSkinMenu();
    });
}

void SkinsControl::OnDisable() { Localisation::LangChange.Unsubscribe(this); }

void SkinsControl::UseEditionFont() {
    if (!Localisation::_instance) return;
    const host::Font face = Localisation::_instance->GetLabelFont();
    // Only the typeface family follows the localisation's label font: either Lato weight leads to
    // LatoRegular here, anything else to MontserratMedium. The first row has no bound price label,
    // hence the null test below.
    const bool lato = face == host::Font::LatoBold || face == host::Font::LatoRegular;
    std::vector<host::Label*> labels = {elements.moneyText};
    for (const RowElements& row : elements.rows) labels.push_back(row.priceText);
    for (host::Label* l : labels)
        if (l) l->font = lato ? host::Font::LatoRegular : host::Font::MontserratMedium;
    host::MarkDrawDirty();
}

bool SkinsControl::LoadSets(std::string_view text) {
    // With exceptions turned off, broken text yields a discarded value, which is tested next,
    // instead of throwing.
    json data = json::parse(text, nullptr, false);
    if (data.is_discarded() || !data.is_object() || !data.contains("skins") ||
        !data["skins"].is_object()) {
        host::Log::Error(kTag, "the skins data is not an object with \"skins\"");
        return false;
    }
    // The sets are built aside and moved in only when every skin has passed, so a failed load
    // leaves the earlier sets whole.
    std::map<std::string, SkinSet, std::less<>> sets;
    for (std::string_view name : kSkinNames) {
        const std::string key(name);
        if (!data["skins"].contains(key)) {
            host::Log::Error(kTag, "the skins data has no skin \"" + key + "\"");
            return false;
        }
        const json& skin = data["skins"][key];
        SkinSet set;
        for (std::string_view part : kPictureParts) {
            const std::string p(part);
            // contains goes before each lookup because operator[] on a const JSON object is
            // undefined for a missing key. It also answers false when the skin is not an object at
            // all.
            const json* pic = skin.contains("pictures") && skin["pictures"].contains(p)
                                  ? &skin["pictures"][p]
                                  : nullptr;
            // A picture may do without "stateColor", but one that is present has to parse as a
            // colour, since other parts' buttons borrow it for their pressed and disabled looks.
            if (!pic || !pic->is_object() ||
                (pic->contains("stateColor") && !IsColor((*pic)["stateColor"]))) {
                host::Log::Error(kTag, "skin \"" + key + "\" has no picture " + p);
                return false;
            }
            // Kept as text and parsed again at each use. The checks above are what let the later
            // parse and find calls go without tests of their own.
            set.pictures.emplace(p, pic->dump());
        }
        for (std::string_view part : kColorParts) {
            const std::string c(part);
            const json* color = skin.contains("colors") && skin["colors"].contains(c)
                                    ? &skin["colors"][c]
                                    : nullptr;
            if (!color || !IsColorPart(*color)) {
                host::Log::Error(kTag, "skin \"" + key + "\" has no colour " + c);
                return false;
            }
            set.colors.emplace(c, color->dump());
        }
        sets.emplace(key, std::move(set));
    }
    sets_ = std::move(sets);
    return true;
}

void SkinsControl::Start() {
    PaintSwatches();
    // This is the key OwnershipKey forms for "show", so from here on IsOwned accepts that skin
    // without a purchase.
    GetHost().prefs->SetInt("showSkin", 1);
    // Passing false skips the menu rows, which ShowSkinMenu works out anyway on opening. The
    // stored name, or the default on a first run, is written back and applied.
    SetSkin(GetHost().prefs->GetString(std::string(kSkinKey), std::string(kDefaultSkin)), false);
}

void SkinsControl::Bind(host::Binder& bind) {
    elements.skinMenu = bind.BindAnimator("skinMenu");
    elements.moneyText = bind.Bind<host::Label>("moneyText");
    for (size_t i = 0; i < kSkinNames.size(); ++i) {
        const std::string name(kSkinNames[i]);
        RowElements& row = elements.rows[i];
        // The first skin is never sold, so its row has no price or buy button and those pointers
        // stay null. For "black", the names looked up are "blackPriceText", "blackBuyButton" and
        // so on.
        if (i > 0) {
            row.priceText = bind.Bind<host::Label>(name + "PriceText");
            row.buyButton = bind.Bind<host::Button>(name + "BuyButton");
        }
        row.chooseButton = bind.Bind<host::Button>(name + "ChooseButton");
        row.choosenImage = bind.Bind<host::Element>(name + "ChoosenImage");
        // Start paints the swatches and passes over any that are still null, so they need to be
        // bound by then.
        swatches_[i].back = bind.Bind<host::Image>(name + "Swatch");
        swatches_[i].button = bind.Bind<host::Image>(name + "SwatchButton");
        swatches_[i].letter = bind.Bind<host::Label>(name + "SwatchText");
    }
    UseEditionFont();
    DrawMenu();
}

void SkinsControl::RegisterActions(host::Engine& engine) {
    engine.UnregisterActionsWithPrefix("SkinsControl.");
    engine.RegisterAction("SkinsControl.SetSkinButton", [this](const std::vector<std::string>& a) {
        // A call without arguments passes an empty name, which matches no skin: SetSkinButton
        // finds it not owned and BuySkin finds no price, so both refuse it.
        SetSkinButton(a.empty() ? std::string_view() : std::string_view(a[0]));
    });
    engine.RegisterAction("SkinsControl.BuySkin", [this](const std::vector<std::string>& a) {
        BuySkin(a.empty() ? std::string_view() : std::string_view(a[0]));
    });
    engine.RegisterAction("SkinsControl.ShowSkinMenu",
                          [this](const std::vector<std::string>&) { ShowSkinMenu(); });
    engine.RegisterAction("SkinsControl.HideSkinMenu",
                          [this](const std::vector<std::string>&) { HideSkinMenu(); });
}

int64_t SkinsControl::PriceOf(std::string_view skinName) const {
    if (skinName == "show") return showSkinPrice;
    if (skinName == "black") return blackSkinPrice;
    if (skinName == "green") return greenSkinPrice;
    if (skinName == "pink") return pinkSkinPrice;
    if (skinName == "blue") return blueSkinPrice;
    if (skinName == "gold") return goldSkinPrice;
    // -1 means not for sale and is also the answer for "purple"; a price of 0 would still count as
    // a real price.
    return -1;
}

std::string SkinsControl::OwnershipKey(std::string_view skinName) {
    const size_t i = IndexOf(skinName);
    // The first skin and unknown names have no key. IsOwned reads the empty result as not owned,
    // so a misspelt name never touches the prefs. "gold" gives "goldSkin".
    if (i == 0 || i >= kSkinNames.size()) return {};
    return std::string(skinName) + "Skin";
}

bool SkinsControl::IsOwned(std::string_view skinName) const {
    if (skinName == "purple") return true;
    const std::string key = OwnershipKey(skinName);
    // Only the exact value 1 counts as owned; a missing key reads as 0.
    return !key.empty() && GetHost().prefs->GetInt(key, 0) == 1;
}

std::string SkinsControl::CurrentSkin() const {
    return GetHost().prefs->GetString(std::string(kSkinKey), std::string(kDefaultSkin));
}

int64_t SkinsControl::Wallet() const {
    const host::SecurePrefs* secure = GetHost().securePrefs;
    // Without secure prefs the wallet reads as 0, so the menu can still be drawn, with no skin
    // above price 0 on sale.
    return secure ? GameStats::ReadTotal(*secure, GameStats::kWalletKey, 0) : 0;
}

const SkinsControl::SkinSet* SkinsControl::FindSet(std::string_view skinName) const {
    auto it = sets_.find(skinName);
    // The pointer leads into sets_, so it must not be kept across a later successful LoadSets,
    // which replaces the map.
    return it == sets_.end() ? nullptr : &it->second;
}

std::string SkinsControl::MoneyLabel(int64_t wallet) const {
    const std::string youHave =
        Localisation::_instance ? Localisation::_instance->GetLocalisedValue("youHave") : "";
    return youHave + ": " + std::to_string(wallet);
}

void SkinsControl::SetSkin(std::string_view skinName, bool setSkinMenu) {
    // Stored before the menu is rebuilt, because SetSkinMenu reads the choice back through
    // CurrentSkin; the other way round, the mark would stay on the old skin. This does not save
    // the prefs to disk; that is left to the caller.
    GetHost().prefs->SetString(std::string(kSkinKey), std::string(skinName));
    if (setSkinMenu) SetSkinMenu();
    const size_t i = IndexOf(skinName);
    // An unknown name is stored as given but drawn as "purple", so the stored skin and appliedSkin
    // can differ.
    const std::string applied = i < kSkinNames.size() ? std::string(skinName) : "purple";
    const SkinSet* set = FindSet(applied);
    if (!set) {
        host::Log::Error(kTag, "no skin data to apply \"" + applied + "\"");
        return;
    }
    ApplySet(*set);
    // Reached only after a set was applied; when the data is missing, appliedSkin keeps naming the
    // look still on screen.
    appliedSkin = applied;
}

void SkinsControl::SetSkinButton(std::string_view skinName) {
    // Ownership is checked here because SetSkin itself accepts any name.
    if (!IsOwned(skinName)) {
        host::Log::Warning(kTag, "skin \"" + std::string(skinName) + "\" is not owned");
        return;
    }
    SetSkin(skinName, true);
    // A choice made is kept even if the game ends without a clean quit.
    GetHost().prefs->Save();
}

bool SkinsControl::BuySkin(std::string_view skinName) {
    host::SecurePrefs* secure = GetHost().securePrefs;
    const int64_t price = PriceOf(skinName);
    if (price < 0) {
        host::Log::Warning(kTag, "no skin \"" + std::string(skinName) + "\" for sale");
        if (secure) secure->Save();
        return false;
    }
    // Buying an owned skin only puts it on. This comes before the wallet is looked at, so nothing
    // is charged twice.
    if (IsOwned(skinName)) {
        SetSkin(skinName, true);
        return true;
    }
    if (!secure) {
        host::Log::Error(kTag, "no wallet to buy skin \"" + std::string(skinName) + "\" from");
        return false;
    }
    const int64_t wallet = Wallet();
    // The wallet must exceed the price, not just match it: 5000 does not buy a skin at 5000.
    // SetSkinMenu uses the same rule for its buy button, so the two have to change together.
    if (wallet <= price) {
        host::Log::Warning(kTag, "the wallet of " + std::to_string(wallet) +
                                     " does not buy skin \"" + std::string(skinName) + "\" at " +
                                     std::to_string(price));
        return false;
    }
    // The wallet, the ownership flag and the choice reach the disk together or not at all.
    host::SaveBatch batch(GetHost());
    // The money is taken first; if that fails, the method leaves before any ownership flag or
    // choice has been set.
    if (!GameStats::SpendFromWallet(*secure, price)) {
        host::Log::Warning(kTag,
                           "the wallet does not cover skin \"" + std::string(skinName) + "\"");
        return false;
    }
    GetHost().prefs->SetInt(OwnershipKey(skinName), 1);
    // Read again after the spending, so the label shows what is left and not the amount checked
    // above.
    moneyText = MoneyLabel(Wallet());
    SetText(elements.moneyText, moneyText);
    SetSkin(skinName, true);
    // Two stores take part: the plain prefs hold the ownership flag and the choice, the secure
    // ones the wallet. Both are saved before the batch ends; a failed flush is logged, and the
    // method still returns true.
    GetHost().prefs->Save();
    secure->Save();
    if (!batch.End()) host::Log::Error(kTag, "the skin purchase was not flushed");
    return true;
}

void SkinsControl::ShowSkinMenu() {
    // The rows are rebuilt before each showing, because ClearSkinMenu leaves buttons on that do
    // not match ownership or wallet.
    SetSkinMenu();
    skinMenuShown = true;
    if (elements.skinMenu) elements.skinMenu->SetTrigger("Show");
}

void SkinsControl::HideSkinMenu() {
    skinMenuShown = false;
    if (elements.skinMenu) elements.skinMenu->SetTrigger("Hide");
    // The rows keep their look for half a second after the Hide trigger, so the buttons do not
    // change the moment the menu starts to go.
    Invoke("ClearSkinMenu", 0.5f, [this] { ClearSkinMenu(); });
}

// Derives every row from one reading of the wallet and the choice. A row shows at most one of the
// chosen mark, the choose button and the buy button.
void SkinsControl::SetSkinMenu() {
    const int64_t wallet = Wallet();
    const std::string current = CurrentSkin();
    moneyText = MoneyLabel(wallet);
    for (size_t i = 0; i < kSkinNames.size(); ++i) {
        MenuRow& row = menuRows[i];
        const std::string_view name = kSkinNames[i];
        const bool chosen = name == current;
        row.choosenShown = chosen;
        if (i == 0) {
            row.priceText.clear();
            row.buyShown = false;
            row.chooseShown = !chosen;
            continue;
        }
        const int64_t price = PriceOf(name);
        row.priceText = MoneyFormatter::GetMoneyString(price);
        // The chosen test precedes the ownership test, so the skin in use shows its mark and
        // neither button. The price text is filled in for owned skins as well.
        if (chosen) {
            row.buyShown = false;
            row.chooseShown = false;
        } else if (IsOwned(name)) {
            row.buyShown = false;
            row.chooseShown = true;
        } else {
            row.chooseShown = false;
            // A skin beyond the wallet shows no button at all: with 3000 in the wallet and a price
            // of 5000, only the price remains.
            row.buyShown = wallet > price;
        }
    }
    DrawMenu();
}

void SkinsControl::ClearSkinMenu() {
    for (size_t i = 0; i < kSkinNames.size(); ++i) {
        // Switches on every button a row has, the first row having no buy button. Price texts and
        // chosen marks are left as they were.
        menuRows[i].buyShown = i > 0;
        menuRows[i].chooseShown = true;
    }
    DrawMenu();
}

// Only copies menuRows to the elements and decides nothing, so it may run at any time, even before
// binding, when the helpers skip the null pointers.
void SkinsControl::DrawMenu() {
    SetText(elements.moneyText, moneyText);
    for (size_t i = 0; i < kSkinNames.size(); ++i) {
        const MenuRow& row = menuRows[i];
        RowElements& el = elements.rows[i];
        SetText(el.priceText, row.priceText);
        SetShown(el.buyButton, row.buyShown);
        SetShown(el.chooseButton, row.chooseShown);
        SetShown(el.choosenImage, row.choosenShown);
    }
    host::MarkDrawDirty();
}

// Each row's swatch wears its skin: the background, a menu button and a title letter.
void SkinsControl::PaintSwatches() {
    for (size_t i = 0; i < kSkinNames.size(); ++i) {
        const SkinSet* set = FindSet(kSkinNames[i]);
        if (!set) continue;
        const Swatch& s = swatches_[i];
        json bg = json::parse(set->pictures.at("BgImage"));
        json button = json::parse(set->pictures.at("MenuButtonImage"));
        // "stateColor" is this data's own field, read by ApplySet for button states, so it is
        // taken out before the block goes to the layout's styling. Without "outlineColor" the
        // block leaves the swatch's outline colour as it is.
        bg.erase("stateColor");
        button.erase("stateColor");
        bg.erase("outlineColor");
        if (s.back) Restyle(*s.back, bg);
        if (s.button) Restyle(*s.button, button);
        json text = json::parse(set->colors.at("TextColor"));
        // The letter takes a single colour, so a gradient pair gives its first stop.
        if (s.letter) Restyle(*s.letter, {{"color", text.is_array() ? text[0] : text}});
    }
}

void SkinsControl::ApplySet(const SkinSet& set) {
    auto picture = [&set](std::string_view part) {
        // find is used without a test, so a part named anywhere in ApplySet must also be among the
        // parts LoadSets demands; a name missing there would dereference the end of the map.
        json look = json::parse(set.pictures.find(part)->second);
        look.erase("stateColor");
        return look;
    };
    auto stateColor = [&set](std::string_view part) {
        json pic = json::parse(set.pictures.find(part)->second);
        // A picture without a state colour counts as opaque white.
        return pic.contains("stateColor") ? pic["stateColor"] : json("#FFFFFFFF");
    };
    auto color = [&set](std::string_view part) {
        return json::parse(set.colors.find(part)->second);
    };
    // A colour restyles an image's fill (a pair: its gradient) or a label's text.
    auto colorBlock = [](const host::Element& e, const json& c) {
        // A label has no gradient here, so a pair gives it the first stop alone, while other
        // elements get both stops as "gradient".
        if (e.Type() == host::ElementType::Label) return json{{"color", c.is_array() ? c[0] : c}};
        if (c.is_array()) return json{{"gradient", c}};
        return json{{"color", c}};
    };

    // The game screen's state pictures, which it puts on again as an answer changes state.
    if (!gameStyles.empty()) {
        json normal = picture("AnswerButtonImage");
        // The normal answer button needs its disabled look in the same block, and borrows the grey
        // picture's state colour for it.
        normal["disabledColor"] = stateColor("AnswerButtonGreyImage");
        const std::pair<const char*, json> overrides[] = {
            {"gameAnswerNormal", normal},
            {"gameAnswerPressed", picture("AnswerButtonYellowImage")},
            {"gameAnswerWin", picture("AnswerButtonGreenImage")},
            {"gameAnswerLoose", picture("AnswerButtonRedImage")},
            {"gameAnswerWrong", picture("AnswerButtonGreyImage")},
            {"gameAnswerNormalLetter", json{{"color", color("TextColor")}}},
            {"gameTimerCalm", json{{"color", color("TimerColor")}}},
        };
        // The overrides go onto a copy, so each skin starts from the untouched gameStyles and
        // leaves no traces in the next one.
        StyleBlocks skinned = gameStyles;
        for (const auto& [name, fields] : overrides) {
            auto it = skinned.find(name);
            // A block the game styles lack is not created, and one that does not parse to an
            // object is passed on unchanged.
            if (it == skinned.end()) continue;
            json block = json::parse(it->second, nullptr, false);
            if (!block.is_object()) continue;
            // update replaces only the fields the skin names; the block's other fields stay as
            // they were.
            block.update(fields);
            it->second = block.dump();
        }
        if (useGameStyles) useGameStyles(std::move(skinned));
    }

    std::map<std::string, std::vector<host::Element*>> groups;
    // The tree is walked once and then looked up by group name. Only elements present now are
    // restyled; those added later wait for the next ApplySet.
    CollectGroups(GetScene().Root(), groups);
    auto each = [&groups](const char* group, const std::function<void(host::Element&)>& fn) {
        auto it = groups.find(group);
        // A group with no element in the current scene is simply skipped.
        if (it == groups.end()) return;
        for (host::Element* e : it->second) fn(*e);
    };
    // Puts a part's picture on a group. Buttons also get pressed and disabled colours taken from
    // the state colours of other parts; images get the plain picture, and other element types are
    // left alone. An empty part name means the block sets no colour for that state.
    auto pictureOn = [&](const char* group, std::string_view part, std::string_view pressed,
                         std::string_view disabled) {
        const json look = picture(part);
        json asButton = look;
        if (!pressed.empty()) asButton["pressedColor"] = stateColor(pressed);
        if (!disabled.empty()) asButton["disabledColor"] = stateColor(disabled);
        each(group, [&](host::Element& e) {
            if (e.Type() == host::ElementType::Button)
                Restyle(e, asButton);
            else if (e.Type() == host::ElementType::Image)
                Restyle(e, look);
        });
    };
    auto colorOn = [&](const char* group, std::string_view part) {
        const json c = color(part);
        // Unlike textOn, this restyles every element of the group whatever its type, and
        // colorBlock picks the fitting field for each.
        each(group, [&](host::Element& e) { Restyle(e, colorBlock(e, c)); });
    };
    auto textOn = [&](const char* group, std::string_view part) {
        const json c = color(part);
        each(group, [&](host::Element& e) {
            if (e.Type() == host::ElementType::Label) Restyle(e, colorBlock(e, c));
        });
    };

    // The calls run in order, so for an element in several of these groups a later block overrides
    // the fields it shares with an earlier one.
    pictureOn("timerContinueImage", "AnswerButtonGreyImage", {}, {});
    pictureOn("bgImages", "BgImage", {}, {});
    pictureOn("alertBackImages", "AlertBackImage", {}, {});
    pictureOn("alertButtons", "AlertButtonImage", {}, {});
    pictureOn("whiteButtons", "WhiteButton", {}, {});
    pictureOn("menuButtons", "MenuButtonImage", "AnswerButtonYellowImage", "AnswerButtonGreyImage");
    pictureOn("answerButtons", "AnswerButtonImage", "AnswerButtonYellowImage",
              "AnswerButtonGreyImage");
    pictureOn("answerGreenButtons", "AnswerButtonGreenImage", "AnswerButtonYellowImage",
              "AnswerButtonGreyImage");
    colorOn("audienceVoteBacks", "AudienceVoteBackColor");
    colorOn("audienceVoteFronts", "AudienceVoteFrontColor");
    colorOn("elipses", "ElipseColor");
    pictureOn("roundButtonsImages", "MenuRoundButtonImage", {}, {});
    // Uses the same picture as the line before, but with pressed and disabled colours for the
    // buttons that react to touch.
    pictureOn("menuRoundButtons", "MenuRoundButtonImage", "MenuRoundButtonPressedImage",
              "MenuRoundButtonDisabledImage");
    colorOn("handleScrollImage", "TableDividerColor");
    colorOn("timerImage", "TimerColor");
    colorOn("timerBackImage", "TimerBackColor");
    textOn("orangeTexts", "TextColor");
    textOn("whiteButtonTexts", "WhiteButtonTextColor");
    colorOn("rateStarsImage", "RateStarsColor");
    host::MarkDrawDirty();
}

void SkinsControl::WriteState(nlohmann::json& out) const {
    out["skin"] = CurrentSkin();
    // "skin" is the stored choice and this the look last applied; they differ when the stored name
    // is unknown or no data could be applied.
    out["appliedSkin"] = appliedSkin;
    out["wallet"] = Wallet();
    out["skinMenuShown"] = skinMenuShown;
    out["moneyText"] = moneyText;
    json skins = json::object();
    for (size_t i = 0; i < kSkinNames.size(); ++i) {
        const std::string name(kSkinNames[i]);
        const MenuRow& row = menuRows[i];
        // "price" comes straight from PriceOf, so "purple" is written as -1. The shown flags are
        // those last computed, not worked out afresh here.
        skins[name] = {{"owned", IsOwned(name)},         {"price", PriceOf(name)},
                       {"priceText", row.priceText},     {"buyShown", row.buyShown},
                       {"chooseShown", row.chooseShown}, {"choosenShown", row.choosenShown}};
    }
    out["skins"] = std::move(skins);
}
