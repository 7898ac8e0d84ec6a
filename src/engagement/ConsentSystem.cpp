#include "engagement/ConsentSystem.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <utility>

#include "host/app.h"
#include "host/engine.h"
#include "host/host.h"
#include "host/log.h"
#include "host/prefs.h"
#include "host/resources.h"
#include "host/screen.h"

namespace {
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

constexpr std::pair<std::string_view, std::string_view> kSystemLanguages[] = {
    {"Russian", "RU"},  {"Spanish", "CO"},    {"French", "FR"},    {"German", "DE"},
    {"Italian", "IT"},  {"Portuguese", "BR"}, {"Greek", "GR"},     {"Polish", "PL"},
    {"Romanian", "RO"}, {"Turkish", "TRI"},   {"Hungarian", "HU"}, {"Vietnamese", "VIE"},
    {"Czech", "CZ"},
};
}  // namespace

std::string_view ConsentSystem::LoadingCaption(std::string_view code) {
    for (auto& [c, caption] : kCaptions)
        if (c == code) return caption;
    return {};
}

std::string_view ConsentSystem::CodeForSystemLanguage(std::string_view language) {
    for (auto& [lang, code] : kSystemLanguages)
        if (lang == language) return code;
    return "GB";
}

std::string ConsentSystem::StoreEditionLanguage(host::Host& host) {
    auto lang = host.resources->LoadText("lang");
    if (!lang) {
        host::Log::Error("ConsentSystem",
                         "the build's \"lang\" resource is missing: the edition cannot be fixed");
        return {};
    }
    std::string code = *lang;
    std::transform(code.begin(), code.end(), code.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    code.erase(
        std::remove_if(code.begin(), code.end(), [](char c) { return c == '\n' || c == '\r'; }),
        code.end());
    host.prefs->SetString("language", code);
    return code;
}

void ConsentSystem::Awake() {
    std::string code = StoreEditionLanguage(GetHost());
    if (!code.empty()) curLang = std::move(code);
}

void ConsentSystem::Start() {
    CheckLocale();
    GetHost().engine->LoadScene("Game");
}

void ConsentSystem::CheckLocale() {
    auto& prefs = *GetHost().prefs;
    std::string code;
    if (prefs.HasKey("language")) {
        code = prefs.GetString("language");
        if (code == "TR") {
            code = "TRI";
            prefs.SetString("language", code);
        }
    } else {
        code = std::string(CodeForSystemLanguage(GetHost().app->SystemLanguage()));
    }
    Localise(code);
}

void ConsentSystem::Localise(const std::string& code) {
    std::string_view caption = LoadingCaption(code);
    if (!caption.empty() && loadingText) loadingText->SetText(caption);
}

void ConsentSystem::WriteState(nlohmann::json& out) const {
    out["curLang"] = curLang;
    out["loadingText"] = loadingText ? loadingText->Text() : "";
}
