/*
 * Loads the dictionary of texts for one language edition and answers lookups from it: a text by
 * key, a random line from either of two lists, and the key form that suits a number of wins. At
 * start the edition code comes from the "language" preference and passes through SetAndLoadLang to
 * LoadLang, which refills the dictionary and then notifies the subscribers of LangChange. Lookups
 * read whatever the last load left behind, so after a failed load they give empty texts. A fixed
 * table of editions supplies the multiplayer number and the label font for the current code.
 */
#include "localisation/Localisation.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "host/host.h"
#include "host/log.h"
#include "host/prefs.h"
#include "host/random.h"
#include "host/resources.h"

namespace {

constexpr std::string_view kTag = "Localisation";
// The edition code is appended with no separator, so "EN" is loaded from
// "Localisation/DictionaryEN".
constexpr std::string_view kDictionaryPath = "Localisation/Dictionary";

// The code becomes part of a resource path, and it comes from a stored preference:
// only short letter-and-digit codes are let through.
bool IsEditionCode(std::string_view code) {
    // Dots and slashes fail the character test, so a stored value such as "../x" cannot lead to
    // another folder. Only the shape is checked: "XX" passes here and fails later if no such
    // resource exists.
    return !code.empty() && code.size() <= 8 && std::all_of(code.begin(), code.end(), [](char ch) {
        return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9');
    });
}

// Every key a dictionary may hold, in declared order.
// clang-format off
const std::array<std::string_view, 214> kKeys = {
    "newGame", "recordsTable", "soundOn", "soundOff", "money", "answerThink", "takeMoneyQuestion",
    "badWin", "goodWin", "menuRecord", "takeMoneyLabel", "continueLabel", "shareFbLabel",
    "shareTwLabel", "menuLabel", "closeLabel", "appId", "adAppId", "bannerId", "interstitialId",
    "leaderboardId", "appURL", "rateText", "rate", "dontAskRate", "askLater", "language", "quit",
    "comment", "send", "badQuest", "endGame", "badLocale", "whatsWrong", "shouldBe", "velquor",
    "bank", "insuranceOff", "insuranceOn", "insuranceQuest", "yesLabel", "noLabel", "weeklyTop",
    "timeModeUnlimited", "timeModeLimited", "dailyTitle", "doubleReward", "takeReward", "day1",
    "day2", "day3", "day4", "day5", "day6", "day7", "dailyPush", "quotes", "skinsTitle", "buy",
    "purpleSkinName", "blueSkinName", "blackSkinName", "pinkSkinName", "goldSkinName",
    "greenSkinName", "choose", "multiplayerLabel", "cancelLabel", "signInLabel",
    "searchingOpponentsLabel", "pleaseSignLabel", "noAttemptsLeft", "dailyChallengePush",
    "dailyRules", "dailyChallenge", "rightAnswered", "howToPlayTitle", "rulesText1", "rulesText2",
    "rulesText3", "rulesText4", "rulesText5", "rulesText6", "rulesText7", "suggestTitle",
    "questionWord", "rightAnswerWord", "wrongAnswerWord", "animationWord", "snowAnimation",
    "confettiAnimation", "noneAnimation", "ChooseGameModeTitle", "questionsWord", "classicTitle",
    "originalTitle", "timeBasedTitle", "rulesText8", "rulesText9", "progressAnimationOff",
    "progressAnimationOn", "statsTitle", "totalAnswered", "answeredRight", "answeredWrong",
    "rightPercent", "gamesPlayed", "gamesWon", "totalMoneyWon", "dailyPassed", "level", "levelUp",
    "share", "answerQuestion", "playNow", "shareForBonus", "youWin", "youLost", "draw", "you",
    "noInternet", "reconnectTry", "opponentLeft", "noMoreLives", "disconnected", "reconnect",
    "youHave", "rulesText10", "rulesText11", "duel", "duelsPlayed", "duelsWon", "weeklyTournament",
    "win1", "win3422223", "win567", "winMany", "lastWeekWinner", "fortuneWheel", "congrats",
    "freeSpin", "spin", "thanksForInstall", "avatars", "photoPuzzleAdText",
    "photoPuzzleAdTitleText", "sudokuPuzzleAdText", "sudokuPuzzleAdTitleText",
    "tangramPuzzleAdText", "tangramPuzzleAdTitleText", "playHeader", "loadingLabel", "weekLabel",
    "monthLabel", "yearLabel", "inputNameLabel", "useNickLabel", "txtHeaderSelectTheme",
    "screenSleepTimeout", "never", "systemSet",
    // The notice the game shows when progress cannot be saved.
    "storeNotSaved", "storeDiskFull", "storeReadOnly", "storeLocked", "storeCannotOpen",
    "storeUnreadable", "storeOtherKey", "storeMovedAside",
    // Game screen: tension, big wins, How to Play pages.
    "timeUp", "safeHavenWin", "topPrizeWin", "timeButtonCount",
    // Desktop menu: back, quit, editions, achievements.
    "achievementsTitle", "achievementsSignIn", "achFirstAnswer", "achWinGame", "achWinTwoGames",
    "achRightAnswers", "achGamesPlayed", "achLoseFiveOnStart", "achBank", "quitQuestion",
    "endGameQuestion", "formMissing", "sendingLabel", "suggestSent", "suggestNotSent",
    // Skin menu: the free studio skin.
    "showSkinName",
    // Loading screen: the consent window, the refuse window, the new-version window.
    "consentTitle", "consentText", "consentPolicyOur", "consentPolicyAds", "consentPolicyPush",
    "consentPolicyCrash", "consentAcceptAll", "consentAccept", "consentRefuse",
    "consentRefusedText", "consentBack", "newVersionText", "newVersionGet",
    // Leaderboard window: signing out of the games service.
    "signOutLabel",
    // Sharing and reading the question aloud.
    "downloadNow", "shareFailed", "readAloudOn", "readAloudOff",
    // Settings: the text and motion page.
    "accessTitle", "textSizeWord", "textSizeNormal", "textSizeLarge", "textSizeLargest",
    "reducedMotionOn", "reducedMotionOff"
};
// clang-format on

}  // namespace

// Null until an Awake claims it, and null again once that same object has been through OnDestroy.
Localisation* Localisation::_instance = nullptr;
// Static, so subscriptions belong to no single Localisation object and stay when one is replaced.
Localisation::Notice Localisation::LangChange;

// An empty callback is dropped here because calling it in Send would throw. The owner serves only
// as an identity to compare, and one owner may hold several slots.
void Localisation::Notice::Subscribe(const void* owner, std::function<void()> callback) {
    if (!callback) return;
    auto slot = std::make_shared<Slot>();
    slot->owner = owner;
    slot->callback = std::move(callback);
    slots_.push_back(std::move(slot));
}

// Removes every slot of the owner. Each is marked dead before it is erased, because a Send in
// progress holds its own copy of the list and can learn of the removal only through the shared
// slot.
void Localisation::Notice::Unsubscribe(const void* owner) {
    for (auto& slot : slots_)
        if (slot->owner == owner) slot->live = false;
    std::erase_if(slots_, [](const std::shared_ptr<Slot>& slot) { return !slot->live; });
}

void Localisation::Notice::Send() {
    // A snapshot, so the list may change under the callbacks; the slots stay alive (and a
    // callback with them) until its call returns.
    const std::vector<std::shared_ptr<Slot>> round = slots_;
    // The flag is read just before each call: if the first callback unsubscribes the owner of the
    // second, the second is skipped in this same round. A slot added during the round is not in
    // the snapshot and waits for the next Send.
    for (const auto& slot : round)
        if (slot->live) slot->callback();
}

// The number in each row equals its position, 0 to 17, and the flag that selects the Lato label
// font is set for GR and RU alone. Codes are not all two letters long: see TRI and VIE. The array
// is built once and never changes, so pointers into it stay valid.
const std::array<Localisation::Edition, 18>& Localisation::Editions() {
    static const std::array<Edition, 18> editions = {{
        {"EN", "en-US", 0, false, "dollarMat"},
        {"BR", "pt-BR", 1, false, "bdollarMat"},
        {"CO", "es-CO", 2, false, "dollarMat"},
        {"DE", "de-DE", 3, false, "euroMat"},
        {"ES", "es-ES", 4, false, "euroMat"},
        {"FR", "fr-FR", 5, false, "euroMat"},
        {"GB", "en-GB", 6, false, "poundMat"},
        {"GR", "el-GR", 7, true, "euroMat"},
        {"HU", "hu", 8, false, "florintMat"},
        {"IT", "it-IT", 9, false, "euroMat"},
        {"NL", "nl-NL", 10, false, "euroMat"},
        {"PL", "pl", 11, false, "zlotyMat"},
        {"PR", "pt-PT", 12, false, "euroMat"},
        {"RO", "ro", 13, false, "leiMat"},
        {"RU", "ru-RU", 14, true, "rublesMat"},
        {"TRI", "tr", 15, false, "liraMat"},
        {"VIE", "vi", 16, false, "vieMat"},
        {"CZ", "cs", 17, false, "czMat"},
    }};
    return editions;
}

// The match is exact and case-sensitive, so "en" finds nothing. Callers must handle null, since
// the current code may be one that is not in the table.
const Localisation::Edition* Localisation::FindEdition(std::string_view code) {
    for (const Edition& edition : Editions())
        if (edition.code == code) return &edition;
    return nullptr;
}

const std::array<std::string_view, 214>& Localisation::Keys() { return kKeys; }

// Compares exactly, including case: "ChooseGameModeTitle" is a key, "chooseGameModeTitle" is not.
bool Localisation::IsKey(std::string_view key) {
    return std::find(kKeys.begin(), kKeys.end(), key) != kKeys.end();
}

void Localisation::Awake() {
    // The first object to wake keeps the role. A later one asks for its own destruction and
    // returns before it can replace the pointer.
    if (_instance && _instance != this) {
        Destroy();
        return;
    }
    _instance = this;
}

void Localisation::Start() { CheckLocale(); }

void Localisation::OnDestroy() {
    // The check matters for a duplicate turned away in Awake: its teardown must not clear the
    // pointer to the object still in use.
    if (_instance == this) _instance = nullptr;
}

// The stored code goes through the same path as a language change, so it is also written back to
// the preference.
void Localisation::CheckLocale() { SetAndLoadLang(GetHost().prefs->GetString("language")); }

// The current code is set before loading because LoadLang runs the LangChange callbacks, and these
// may ask for win texts or the label font, which depend on it. During those callbacks the
// preference still holds its earlier value.
void Localisation::SetAndLoadLang(std::string_view lang) {
    curLang = std::string(lang);
    LoadLang(curLang);
    GetHost().prefs->SetString("language", curLang);
}

// Each failure leaves an empty dictionary and a filled dictionaryError_, and sends no notice.
// Success clears the error and notifies the subscribers.
void Localisation::LoadLang(std::string_view lang) {
    const std::string path = std::string(kDictionaryPath) + std::string(lang);
    host::Log::Info(kTag, "Trying to load: " + path);
    // The old texts go before any check, so a failed load never leaves one edition's texts showing
    // under another's code. The set of reported keys is emptied too, so gaps in the new dictionary
    // are logged afresh.
    locale = Dictionary{};
    reportedKeys_.clear();

    // Besides logging the reason, this keeps it in dictionaryError_, which silences the per-key
    // messages of GetLocalisedValue while no dictionary is loaded.
    auto fail = [&](const std::string& why) {
        dictionaryError_ =
            "No dictionary for edition \"" + std::string(lang) + "\" (" + path + "): " + why;
        host::Log::Error(kTag, dictionaryError_);
    };
    // Must come before LoadText, so that a malformed code is never used as a resource path.
    if (!IsEditionCode(lang)) return fail("not an edition code");
    std::optional<std::string> text = GetHost().resources->LoadText(path);
    if (!text) return fail("the resource is missing");
    // The last argument turns exceptions off: bad JSON comes back as a discarded value, tested on
    // the next line.
    const nlohmann::json root = nlohmann::json::parse(*text, nullptr, false);
    if (root.is_discarded()) return fail("not valid JSON");
    if (!root.is_object()) return fail("the root is not an object");

    // A misfit member does not fail the load. Its name is collected, the rest is still read, and
    // one warning lists them all.
    std::vector<std::string> ignored;
    for (const auto& [key, value] : root.items()) {
        // Two keys hold lists of texts; every other key holds one text.
        const bool listed = key == "answerThink" || key == "quotes";
        // The key must be known and its value of the expected kind: "quotes" holding a single text
        // is ignored, and so is "bank" holding a list.
        if (!IsKey(key) || !(listed ? value.is_array() : value.is_string())) {
            ignored.push_back(key);
        } else if (listed) {
            auto& list = key == "answerThink" ? locale.answerThink : locale.quotes;
            // Items that are not texts are passed over, since get<std::string>() would throw on
            // them.
            for (const auto& item : value)
                if (item.is_string()) list.push_back(item.get<std::string>());
        } else {
            locale.texts[key] = value.get<std::string>();
        }
    }
    if (!ignored.empty()) {
        std::string names;
        for (const auto& name : ignored) names += (names.empty() ? "" : ", ") + name;
        host::Log::Warning(
            kTag, path + ": ignored members that are not texts of a dictionary key: " + names);
    }
    // Cleared before the notice, so that a callback asking for a missing key gets it logged. The
    // notice comes last because callbacks read the finished dictionary.
    dictionaryError_.clear();
    LangChange.Send();
}

// A missing text gives an empty string and is logged once per key until the next load, because
// insert reports true only the first time. The list keys "answerThink" and "quotes" are never
// stored among the texts, so asking for them here also gives an empty string.
std::string Localisation::GetLocalisedValue(std::string_view key) const {
    if (auto it = locale.texts.find(key); it != locale.texts.end()) return it->second;
    // With no dictionary at all, the load failure has been reported once already.
    if (dictionaryError_.empty() && reportedKeys_.insert(std::string(key)).second) {
        // A known key without a text is a gap in the dictionary and gets a warning; an unknown key
        // is a mistake in the calling code and gets an error.
        if (IsKey(key))
            host::Log::Warning(kTag, "Dictionary of edition " + curLang + " has no text for key " +
                                         std::string(key));
        else
            host::Log::Error(kTag, "Unknown dictionary key " + std::string(key) +
                                       " asked in edition " + curLang);
    }
    return {};
}

std::string Localisation::DrawFrom(const std::vector<std::string>& list) const {
    // Has to precede the clamp: with no items its upper bound would be -1, below the lower bound,
    // which std::clamp does not allow.
    if (list.empty()) return {};
    const int count = static_cast<int>(list.size());
    // The clamp keeps the index inside the list whatever the generator returns: with three items,
    // a 3 would become 2.
    const int index = std::clamp(GetHost().random->Range(0, count), 0, count - 1);
    return list[static_cast<size_t>(index)];
}

std::string Localisation::GetCallText() const { return DrawFrom(locale.answerThink); }

std::string Localisation::GetQuote() const { return DrawFrom(locale.quotes); }

// The last digit picks the form: 21 gives "win1", 3 and 22 give "win3422223", 5 to 8 give
// "win567", and 9, 10 or a negative number stay with "winMany".
std::string Localisation::GetWinLocalisation(int winNo) const {
    std::string_view key = "winMany";
    if (winNo >= 0) {
        const int last = winNo % 10;
        const int lastTwo = winNo % 100;
        if (last == 1)
            key = "win1";
        else if (last >= 2 && last <= 4)
            key = "win3422223";
        else if (last >= 5 && last <= 8)
            key = "win567";
        // Russian uses the "many" form for 11 to 14, also within larger numbers. For 112 the last
        // digit 2 has already chosen "win3422223", but the last two digits, 12, turn it back to
        // "winMany". This must therefore run after the last-digit choice.
        if (curLang == "RU" && lastTwo >= 11 && lastTwo <= 14) key = "winMany";
    }
    return GetLocalisedValue(key);
}

// A code outside the table gives 0, the same number as EN.
int Localisation::GetMultiplayerVariationNo() const {
    const Edition* edition = FindEdition(curLang);
    return edition ? edition->multiplayerVariationNo : 0;
}

// A code outside the table gets the Montserrat font, like the editions without the Lato flag.
host::Font Localisation::GetLabelFont() const {
    const Edition* edition = FindEdition(curLang);
    return edition && edition->latoLabels ? lato : montserratSemiBold;
}

// Writes the sizes of the collections, not the texts themselves. After a failed load the three
// counts are 0 and dictionaryError holds the reason.
void Localisation::WriteState(nlohmann::json& out) const {
    out["curLang"] = curLang;
    out["texts"] = locale.texts.size();
    out["answerThink"] = locale.answerThink.size();
    out["quotes"] = locale.quotes.size();
    out["dictionaryError"] = dictionaryError_;
}
