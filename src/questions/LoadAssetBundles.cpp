#include "questions/LoadAssetBundles.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "host/host.h"
#include "host/log.h"

namespace {

constexpr std::string_view kTag = "LoadAssetBundles";

// The code becomes part of a file name, and the stored preference it comes from is
// outside our control: only short letter-and-digit codes are let through.
bool IsEditionCode(std::string_view code) {
    return !code.empty() && code.size() <= 8 && std::all_of(code.begin(), code.end(), [](char ch) {
        return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9');
    });
}

}  // namespace

std::string LoadAssetBundles::QuestionPackageName(std::string_view questLang) {
    std::string name = "/data";
    for (char ch : questLang)
        name += (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch;
    return name;
}

std::string LoadAssetBundles::QuestionEntryName(std::string_view questLang) {
    return "database" + std::string(questLang);
}

void LoadAssetBundles::Awake() {
    if (GetHost().resources) bundlesFolder = GetHost().resources->BundlesFolder();
}

std::optional<std::string> LoadAssetBundles::LoadQuestions(std::string_view questLang) {
    questionsBundle.reset();
    const std::string package = QuestionPackageName(questLang);
    const std::string entry = QuestionEntryName(questLang);
    if (!IsEditionCode(questLang)) {
        host::Log::Error(kTag, "Refusing edition code \"" + std::string(questLang) +
                                   "\": not a language code (package " + bundlesFolder + package +
                                   ", entry " + entry + ")");
        return std::nullopt;
    }
    const host::Resources* resources = GetHost().resources;
    if (resources) questionsBundle = resources->OpenPackage(package);
    if (!questionsBundle) {
        host::Log::Error(kTag, "Question package " + bundlesFolder + package +
                                   " could not be opened (entry " + entry + " not read)");
        return std::nullopt;
    }
    std::optional<std::string> text = questionsBundle->ReadText(entry);
    if (!text) {
        host::Log::Error(kTag,
                         "Question package " + questionsBundle->Path() + " has no entry " + entry);
        return std::nullopt;
    }
    return text;
}

void LoadAssetBundles::OnDestroy() {
    questionsBundle.reset();
    soundsBundle.reset();
}

void LoadAssetBundles::WriteState(nlohmann::json& out) const {
    out["bundlesFolder"] = bundlesFolder;
    out["questionsBundle"] = questionsBundle ? nlohmann::json(questionsBundle->Path()) : nullptr;
    out["soundsBundle"] = soundsBundle ? nlohmann::json(soundsBundle->Path()) : nullptr;
}
