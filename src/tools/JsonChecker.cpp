/*
 * Collects findings from two independent passes, one over dictionary files and one over question
 * packages. Both send each problem through Report, which logs it and appends it to findings_, and
 * then go on with the next file or edition. MissingKeys holds the dictionary rule by itself and
 * touches no object state, so it can be used on any text.
 */
#include "tools/JsonChecker.h"

#include <cctype>
#include <nlohmann/json.hpp>

#include "host/log.h"
#include "host/resources.h"
#include "localisation/Localisation.h"
#include "questions/Quest.h"

namespace {
constexpr std::string_view kTag = "JsonChecker";

std::string Lower(std::string_view code) {
    std::string out(code);
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char may hold.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}
}  // namespace

void JsonChecker::Report(std::string message) {
    // Logged first, because the next line moves the message away.
    host::Log::Error(kTag, message);
    findings_.push_back(std::move(message));
}

std::vector<std::string> JsonChecker::MissingKeys(std::string_view dictionaryText,
                                                  std::string& error) {
    error.clear();
    std::vector<std::string> missing;
    const nlohmann::json root = nlohmann::json::parse(dictionaryText, nullptr, false);
    if (root.is_discarded()) {
        error = "not valid JSON";
        return missing;
    }
    if (!root.is_object()) {
        error = "the root is not an object";
        return missing;
    }
    // Goes by the game's own key list, so the result is in that order and extra keys in the
    // dictionary are not reported.
    for (std::string_view key : Localisation::Keys()) {
        auto it = root.find(std::string(key));
        bool supplied = false;
        // Present with the right kind is supplied: some texts (the ad and leaderboard ids
        // the game reads from its settings instead) are empty on purpose.
        if (it != root.end())
            supplied = key == "answerThink" || key == "quotes" ? it->is_array() : it->is_string();
        if (!supplied) missing.emplace_back(key);
    }
    return missing;
}

void JsonChecker::CheckLocalisation() {
    std::string error;
    auto files = ToolFiles::ListTexts(files_.localisationFolder, error);
    // No result and an empty list are told apart: the first means the folder could not be listed,
    // the second that it holds no dictionaries.
    if (!files) {
        Report("NO Localisation folder: " + error);
    } else if (files->empty()) {
        Report("NO dictionaries in " + files_.localisationFolder);
    } else {
        for (const std::string& path : *files) {
            const std::string name = ToolFiles::ResourceName(path);
            auto text = ToolFiles::ReadText(path, error);
            if (!text) {
                Report(error + "   .Database name: " + name);
                continue;
            }
            std::vector<std::string> missing = MissingKeys(*text, error);
            // MissingKeys clears error on entry, so text in it here belongs to this file. It must
            // be tested before the list is used, because an unreadable dictionary also returns an
            // empty list, just as a complete one does.
            if (!error.empty()) {
                Report(path + ": " + error + "   .Database name: " + name);
                continue;
            }
            for (const std::string& key : missing)
                Report("NO such value!!!! " + key + "   .Database name: " + name);
        }
    }
    // Marks the end of the pass, whatever was found.
    host::Log::Info(kTag, "Localisation checked!");
}

void JsonChecker::CheckQuestions() {
    const std::string folder = resources_.BundlesFolder();
    // Does not return: each edition below then gets its own finding as well, so with the default
    // 18 editions a missing folder gives 19 findings.
    if (folder.empty()) Report("NO ASSET BUNDLES!!! in " + resources_.InstallDataFolder());
    for (const std::string& code : editions) {
        const std::string database = "database" + code;
        // Only the package name is in lower case; the entry keeps the case of the code. Edition
        // "TRI" opens /datatri and reads databaseTRI from it.
        auto package = folder.empty() ? nullptr : resources_.OpenPackage("/data" + Lower(code));
        if (!package) {
            Report("NO package " + folder + "/data" + Lower(code) +
                   "   .Database name: " + database);
            continue;
        }
        auto text = package->ReadText(database);
        if (!text) {
            Report("NO entry " + database + " in " + package->Path() +
                   "   .Database name: " + database);
            continue;
        }
        std::string why;
        auto questions = QuestJson::Parse(*text, why);
        if (!questions) {
            Report(package->Path() + ": " + why + "   .Database name: " + database);
            continue;
        }
        // The empty test must come first, since front() on an empty list is undefined. Only the
        // first question is looked at; the later ones just have to parse.
        if (questions->questions.empty() || questions->questions.front()->q.empty())
            Report("NO questions!!!!   .Database name: " + database);
    }
    host::Log::Info(kTag, "Questions checked!");
}

std::vector<std::string> JsonChecker::Check() {
    // Only Check starts from an empty list; calling one of the two passes directly adds to the
    // findings already there.
    findings_.clear();
    CheckLocalisation();
    CheckQuestions();
    return findings_;
}
