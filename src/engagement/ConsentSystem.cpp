/*
 * Takes the app from its loading screen to the game. Awake fixes the edition's language, Start
 * fills in the texts, and a chain of requests follows: first the version list, then, if no new
 * version is announced and no consent is stored, the location. Each outcome either opens a window
 * that waits for the player or ends in ConsentAndLoadGame, which loads the game once. A failed
 * version request lets the start go on, while a failed location request asks for consent. The
 * window flags drive the back key even when no animators are set.
 */
#include "engagement/ConsentSystem.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <utility>

#include "host/animator.h"
#include "host/app.h"
#include "host/engine.h"
#include "host/host.h"
#include "host/log.h"
#include "host/prefs.h"
#include "host/resources.h"
#include "host/screen.h"
#include "host/settings.h"
#include "localisation/Localisation.h"

namespace {
constexpr std::string_view kTag = "ConsentSystem";

// Kept in the code so that a caption can be set without loading the edition's dictionary.
constexpr std::pair<std::string_view, std::string_view> kCaptions[] = {
    {"BR", "Carregando..."},
    {"PR", "Carregando..."},
    {"CO", "Cargando..."},
    {"ES", "Cargando..."},
    {"DE", "Lädt..."},
    {"EN", "Loading..."},
    {"GB", "Loading..."},
    {"FR", "Chargement..."},
    {"GR", "Φόρτωση..."},
    {"HU", "Betöltése..."},
    {"IT", "Caricamento in corso..."},
    {"NL", "Bezig met laden..."},
    {"PL", "Ładuję..."},
    {"RO", "Se incarca..."},
    {"RU", "Загрузка..."},
    {"TRI", "Yükleniyor..."},
    {"VIE", "Đang tải..."},
    {"CZ", "Načítání..."},
};

// Maps the platform's language names to edition codes where several editions could serve: Spanish
// gives CO, not ES, and Portuguese gives BR, not PR.
constexpr std::pair<std::string_view, std::string_view> kSystemLanguages[] = {
    {"Russian", "RU"},  {"Spanish", "CO"},    {"French", "FR"},    {"German", "DE"},
    {"Italian", "IT"},  {"Portuguese", "BR"}, {"Greek", "GR"},     {"Polish", "PL"},
    {"Romanian", "RO"}, {"Turkish", "TRI"},   {"Hungarian", "HU"}, {"Vietnamese", "VIE"},
    {"Czech", "CZ"},
};
}  // namespace

// The match is exact and case-sensitive. An unknown code gives an empty view, which Localise takes
// as leaving the label alone.
std::string_view ConsentSystem::LoadingCaption(std::string_view code) {
    for (auto& [c, caption] : kCaptions)
        if (c == code) return caption;
    return {};
}

std::string_view ConsentSystem::CodeForSystemLanguage(std::string_view language) {
    for (auto& [lang, code] : kSystemLanguages)
        if (lang == language) return code;
    // Languages missing from the table, English and Dutch among them, fall back to GB.
    return "GB";
}

std::string ConsentSystem::StoreEditionLanguage(host::Host& host) {
    // Without the resource nothing is stored, so a language saved by an earlier start stays in
    // force.
    auto lang = host.resources->LoadText("lang");
    if (!lang) {
        host::Log::Error("ConsentSystem",
                         "the build's \"lang\" resource is missing: the edition cannot be fixed");
        return {};
    }
    std::string code = *lang;
    std::transform(code.begin(), code.end(), code.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    // A text file often ends in a line break, which would keep the code from matching a table:
    // "gb\r\n" becomes "GB". Spaces are not removed.
    code.erase(
        std::remove_if(code.begin(), code.end(), [](char c) { return c == '\n' || c == '\r'; }),
        code.end());
    host.prefs->SetString("language", code);
    return code;
}

void ConsentSystem::Awake() {
    std::string code = StoreEditionLanguage(GetHost());
    // An empty result keeps the value curLang already had.
    if (!code.empty()) curLang = std::move(code);
}

void ConsentSystem::Start() {
    // Relies on Awake having stored the language. The windows are put in their hidden state before
    // the version check starts, since that check may open one of them.
    CheckLocale();
    ShowWindow(newVersionWindow, false, newVersionWindowShown_);
    ShowWindow(consentWindow, false, consentWindowShown_);
    backHandler_ = GetScene().GetEngine().AddBackHandler([this] { return HandleBack(); });
    StartCoroutine(CheckForNewVersion());
}

void ConsentSystem::OnDestroy() {
    // Ids from zero up are valid here, so -1 marks that no handler is registered.
    if (backHandler_ >= 0) GetScene().GetEngine().RemoveBackHandler(backHandler_);
    backHandler_ = -1;
    // pending_ is set only while a routine waits for an answer, so this ends a request that nobody
    // is left to read.
    if (pending_ && GetHost().http) GetHost().http->Abort(pending_);
    pending_.reset();
}

void ConsentSystem::RegisterActions(host::Engine& engine) {
    // Clears the actions of an earlier instance, which would still point to that object.
    engine.UnregisterActionsWithPrefix("ConsentSystem.");
    const std::pair<const char*, void (ConsentSystem::*)()> ops[] = {
        {"ConsentSystem.AcceptFullConsent", &ConsentSystem::AcceptFullConsent},
        {"ConsentSystem.AcceptConsent", &ConsentSystem::AcceptConsent},
        {"ConsentSystem.RefuseConsent", &ConsentSystem::RefuseConsent},
        {"ConsentSystem.Back", &ConsentSystem::Back},
        {"ConsentSystem.OpenOurPolicy", &ConsentSystem::OpenOurPolicy},
        {"ConsentSystem.OpenAdPartnerPolicy", &ConsentSystem::OpenAdPartnerPolicy},
        {"ConsentSystem.OpenPushPolicy", &ConsentSystem::OpenPushPolicy},
        {"ConsentSystem.OpenCrashReportPolicy", &ConsentSystem::OpenCrashReportPolicy},
        {"ConsentSystem.OpenNewVersionLink", &ConsentSystem::OpenNewVersionLink},
    };
    for (const auto& entry : ops) {
        auto op = entry.second;
        engine.RegisterAction(entry.first,
                              [this, op](const std::vector<std::string>&) { (this->*op)(); });
    }
}

void ConsentSystem::CheckLocale() {
    auto& prefs = *GetHost().prefs;
    std::string code;
    // The stored edition wins over the system language, which is asked only when nothing is
    // stored.
    if (prefs.HasKey("language")) {
        code = prefs.GetString("language");
        if (code == "TR") {
            // The tables know Turkish as TRI. The corrected code is written back so that later
            // readers of the preference find it too.
            code = "TRI";
            prefs.SetString("language", code);
        }
    } else {
        code = std::string(CodeForSystemLanguage(GetHost().app->SystemLanguage()));
    }
    Localise(code);
    LocaliseWindows(code);
}

void ConsentSystem::Localise(const std::string& code) {
    std::string_view caption = LoadingCaption(code);
    if (!caption.empty() && loadingText) loadingText->SetText(caption);
}

// The loading scene runs before the game's localisation exists, so its windows read their
// texts from the edition's dictionary themselves; a label whose key the dictionary lacks keeps
// the layout's English text.
void ConsentSystem::LocaliseWindows(const std::string& code) {
    if (!windowsRoot) return;
    const Localisation::Edition* edition = Localisation::FindEdition(code);
    if (!edition) return;
    auto text = GetHost().resources->LoadText("Localisation/Dictionary" + code);
    // Exceptions are turned off in the parser, so broken JSON comes back as a discarded value.
    // That and a missing file both fail the is_object test below and share one warning.
    const nlohmann::json dictionary =
        text ? nlohmann::json::parse(*text, nullptr, false) : nlohmann::json();
    if (!dictionary.is_object()) {
        host::Log::Warning(kTag, "no readable dictionary for edition " + code +
                                     ": the consent windows stay in English");
        return;
    }
    // A std::function, because the lambda calls itself to walk the whole tree under the root.
    std::function<void(host::Element&)> fill = [&](host::Element& e) {
        if (auto* label = dynamic_cast<host::Label*>(&e)) {
            auto it = dictionary.find(label->Name());
            // A label's element name doubles as its dictionary key. IsKey must accept the name as
            // well, so a label whose name only happens to occur in the dictionary keeps its text.
            if (it != dictionary.end() && it->is_string() && Localisation::IsKey(label->Name()))
                label->SetText(it->get<std::string>());
            // Applies to every label in an edition that labels in Lato, including those whose text
            // was not replaced.
            if (edition->latoLabels) label->font = host::Font::LatoBold;
        }
        for (auto& child : e.Children()) fill(*child);
    };
    fill(*windowsRoot);
}

// Gives an empty text when the host has no settings.
std::string ConsentSystem::Setting(std::string_view key) const {
    const host::Settings* settings = GetHost().settings;
    return settings ? settings->Get(key) : std::string();
}

host::Routine ConsentSystem::CheckForNewVersion() {
    const std::string url = Setting("web.baseAddress") + "/admin/getjson.php";
    pending_ = GetHost().http->Post(url, {{"tag_name", "version"}}, false);
    // The local copy keeps the request readable after pending_ is reset, and the wait condition's
    // raw pointer relies on it too.
    host::RequestPtr request = pending_;
    co_await host::WaitUntil{[r = request.get()] { return r->isDone; }};
    pending_.reset();
    // An unreachable or failing server must not keep the player out of the game, so the start goes
    // on to the consent check.
    if (request->isNetworkError || request->isHttpError) {
        host::Log::Info(kTag, "Server error: " + request->error);
        CheckConsent();
        co_return;
    }
    const nlohmann::json answer = nlohmann::json::parse(request->text, nullptr, false);
    if (answer.is_discarded()) {
        // An answer that is not JSON cannot announce anything: the start goes on as it does
        // when the server fails.
        host::Log::Warning(kTag, "Server error: the version list is not JSON");
        CheckConsent();
        co_return;
    }
    // Each level is checked before it is used: an answer that is not an object, or has no
    // Additions array, counts as announcing nothing.
    auto additions = answer.is_object() ? answer.find("Additions") : answer.end();
    if (!answer.is_object() || additions == answer.end() || !additions->is_array()) {
        CheckConsent();
        co_return;
    }
    const std::string appId = Setting("consent.appIdPrefix") + curLang;
    bool matched = false;
    for (const auto& add : *additions) {
        if (!add.is_object()) continue;
        // A member that is missing or not a string reads as empty. A JSON true for newVersion
        // therefore does not match; it has to be the text "true".
        auto text = [&add](const char* member) {
            auto it = add.find(member);
            return it != add.end() && it->is_string() ? it->get<std::string>() : std::string();
        };
        // Entries for other editions are passed over. The loop does not stop at a match, so with
        // several matching entries the link of the last one stays.
        if (text("newVersion") == "true" && text("appid") == appId) {
            matched = true;
            newVersionLink = text("link");
        }
    }
    if (!matched) {
        CheckConsent();
        co_return;
    }
    host::Log::Info(kTag, "a new version of " + appId + " is announced: " + newVersionLink);
    // The routine ends here without calling CheckConsent, so the game is not loaded from this path
    // while the window stands.
    ShowWindow(newVersionWindow, true, newVersionWindowShown_);
}

void ConsentSystem::CheckConsent() {
    // Only the presence of the key counts, not its value: a stored 1 and a stored 2 both skip the
    // question.
    if (GetHost().prefs->HasKey("acceptedGDRP")) {
        ConsentAndLoadGame();
        return;
    }
    StartCoroutine(CheckCountry());
}

host::Routine ConsentSystem::CheckCountry() {
    // Runs driven by the automation console (tests, tools) may answer for the location
    // endpoint: "outside" or "inside" the area.
    const std::string assumed = Setting("consent.locationAnswer");
    // Starts from the stricter case, so consent is asked for unless an answer says otherwise.
    bool inArea = true;
    if (assumed == "outside" || assumed == "inside") {
        inArea = assumed == "inside";
    } else {
        pending_ = GetHost().http->Get(Setting("consent.locationEndpoint"));
        host::RequestPtr request = pending_;
        co_await host::WaitUntil{[r = request.get()] { return r->isDone; }};
        pending_.reset();
        const nlohmann::json answer = request->isNetworkError || request->isHttpError
                                          ? nlohmann::json()
                                          : nlohmann::json::parse(request->text, nullptr, false);
        auto member = answer.is_object() ? answer.find("is_request_in_eea_or_unknown")
                                         : nlohmann::json::const_iterator();
        // A failed request leaves a null value and broken JSON a discarded one. Either fails this
        // test, as does a member that is not a boolean, and the player is then asked as if inside
        // the area.
        if (!answer.is_object() || member == answer.end() || !member->is_boolean()) {
            const std::string error =
                !request->error.empty() ? request->error : "the location answer is unreadable";
            host::Log::Info(kTag, "ERROR: " + error);
            ShowWindow(consentWindow, true, consentWindowShown_);
            co_return;
        }
        inArea = member->get<bool>();
    }
    if (inArea) {
        ShowWindow(consentWindow, true, consentWindowShown_);
        co_return;
    }
    // Outside the area the same value is stored as for full consent. It is saved at once, so the
    // next start skips the location request.
    GetHost().prefs->SetInt("acceptedGDRP", 2);
    GetHost().prefs->Save();
    ShowWindow(consentWindow, false, consentWindowShown_);
    ConsentAndLoadGame();
}

void ConsentSystem::ConsentAndLoadGame() {
    // Lets the load happen once, however many paths or repeated presses lead here. The flag also
    // makes the accept buttons and the back key step aside from then on.
    if (gameLoading_) return;
    gameLoading_ = true;
    // The callback runs before the scene change is requested, with the choice already in the
    // preferences.
    if (consentGiven) consentGiven();
    GetScene().GetEngine().LoadScene("Game");
}

void ConsentSystem::AcceptFullConsent() {
    // A second press during loading must not overwrite the choice already stored.
    if (gameLoading_) return;
    ShowWindow(consentWindow, false, consentWindowShown_);
    GetHost().prefs->SetInt("acceptedGDRP", 2);
    GetHost().prefs->Save();
    ConsentAndLoadGame();
}

void ConsentSystem::AcceptConsent() {
    if (gameLoading_) return;
    ShowWindow(consentWindow, false, consentWindowShown_);
    // Stores 1, where full consent stores 2; the rest of the path is the same.
    GetHost().prefs->SetInt("acceptedGDRP", 1);
    GetHost().prefs->Save();
    ConsentAndLoadGame();
}

// Stores nothing and leaves the consent window open underneath, so Back returns the player to the
// same question.
void ConsentSystem::RefuseConsent() { ShowWindow(consentWindow2, true, consentWindow2Shown_); }

void ConsentSystem::Back() { ShowWindow(consentWindow2, false, consentWindow2Shown_); }

void ConsentSystem::OpenOurPolicy() {
    GetHost().app->OpenUrl(Setting("web.baseAddress") + "/privacy_policy.html");
}

void ConsentSystem::OpenAdPartnerPolicy() {
    GetHost().app->OpenUrl(Setting("consent.adPartnerPolicy"));
}

void ConsentSystem::OpenPushPolicy() { GetHost().app->OpenUrl(Setting("consent.pushPolicy")); }

void ConsentSystem::OpenCrashReportPolicy() {
    GetHost().app->OpenUrl(Setting("consent.crashReportPolicy"));
}

void ConsentSystem::OpenNewVersionLink() {
    // An announcement without a link leaves this empty, and the button then does nothing.
    if (!newVersionLink.empty()) GetHost().app->OpenUrl(newVersionLink);
}

void ConsentSystem::ShowWindow(host::Animator* window, bool shown, bool& flag) {
    // The flag is set even when no animator is bound, because HandleBack and WriteState go by the
    // flags, not by what is drawn.
    flag = shown;
    if (window) window->SetTrigger(shown ? "Show" : "Hide");
}

// Escape closes the refuse window as its back button does. On the consent window or the
// new-version window, the first screen of the app, it leaves the app, as a phone's back key
// does there; while the screen still waits for an answer it does nothing.
bool ConsentSystem::HandleBack() {
    if (gameLoading_) return false;
    // Asked before the consent window, whose flag is still set while the refuse window lies over
    // it. In the other order back would quit the app instead of closing the upper window.
    if (consentWindow2Shown_) {
        Back();
        return true;
    }
    if (consentWindowShown_ || newVersionWindowShown_) {
        GetHost().app->Quit();
        return true;
    }
    return true;
}

void ConsentSystem::WriteState(nlohmann::json& out) const {
    out["curLang"] = curLang;
    out["loadingText"] = loadingText ? loadingText->Text() : "";
    out["waiting"] = Waiting();
    out["consentWindowShown"] = consentWindowShown_;
    out["consentWindow2Shown"] = consentWindow2Shown_;
    out["newVersionWindowShown"] = newVersionWindowShown_;
    out["newVersionLink"] = newVersionLink;
}
