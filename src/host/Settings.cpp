/*
 * Keeps settings as one flat map from dotted keys to text, filled from JSON files, then
 * environment variables or direct sets. A later write to a key replaces the earlier one, so the
 * order of these calls decides which value wins. The typed getters parse the text on each call and
 * return the caller's fallback when the key is missing or the text does not fit.
 */
#include "host/settings.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace host {

namespace {
// Recurses through objects, joining keys with dots: {"a":{"b":5}} stores "5" under "a.b". Arrays
// are not descended into but kept whole as JSON text, and a null is skipped, so it cannot clear a
// value from an earlier file.
void Flatten(const nlohmann::json& j, const std::string& prefix,
             std::map<std::string, std::string, std::less<>>& out) {
    if (j.is_object()) {
        for (auto it = j.begin(); it != j.end(); ++it)
            Flatten(it.value(), prefix.empty() ? it.key() : prefix + "." + it.key(), out);
    } else if (j.is_string()) {
        out[prefix] = j.get<std::string>();
    } else if (j.is_boolean()) {
        out[prefix] = j.get<bool>() ? "true" : "false";
    } else if (!j.is_null()) {
        out[prefix] = j.dump();
    }
}
}  // namespace

std::vector<std::string> Settings::LoadFolder(const std::string& folder) {
    std::vector<std::string> problems;
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    for (auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.path().extension() == ".json") files.push_back(entry.path());
    if (ec) {
        problems.push_back("settings folder " + folder + " cannot be read: " + ec.message());
        return problems;
    }
    // Directory order is unspecified; sorting fixes which file overrides which. The comparison is
    // by text, so "10.json" loads before "9.json" and the latter wins.
    std::sort(files.begin(), files.end());
    for (auto& f : files) {
        std::ifstream in(f, std::ios::binary);
        if (!in) {
            problems.push_back("settings file " + f.string() + " cannot be read");
            continue;
        }
        std::stringstream ss;
        ss << in.rdbuf();
        std::string err = LoadJson(ss.str(), f.string());
        if (!err.empty()) problems.push_back(err);
    }
    return problems;
}

std::string Settings::LoadJson(std::string_view json, std::string_view origin) {
    // With exceptions off, bad text yields a discarded value, and the return below leaves the map
    // untouched.
    nlohmann::json j = nlohmann::json::parse(json, nullptr, false);
    if (j.is_discarded() || !j.is_object())
        return "settings file " + std::string(origin) + " is not a JSON object";
    Flatten(j, "", values_);
    return {};
}

std::string Settings::EnvironmentName(std::string_view key) {
    std::string name = "VELQUOR_";
    for (char c : key)
        name += c == '.' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

void Settings::ApplyEnvironment() {
    // Only keys already in the map are looked up, so this has to run after the files are loaded.
    for (auto& [key, value] : values_)
        if (const char* v = std::getenv(EnvironmentName(key).c_str())) value = v;
}

void Settings::Set(std::string key, std::string value) {
    values_[std::move(key)] = std::move(value);
}

bool Settings::Has(std::string_view key) const { return values_.find(key) != values_.end(); }

std::string Settings::Get(std::string_view key, std::string_view fallback) const {
    auto it = values_.find(key);
    return it == values_.end() ? std::string(fallback) : it->second;
}

int Settings::GetInt(std::string_view key, int fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    char* end = nullptr;
    long v = std::strtol(it->second.c_str(), &end, 10);
    // The whole text must be a number: "12px" stops at 'p' and gives the fallback. Empty text also
    // ends at a terminator, hence its own test.
    return (end && *end == 0 && !it->second.empty()) ? static_cast<int>(v) : fallback;
}

double Settings::GetDouble(std::string_view key, double fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    char* end = nullptr;
    double v = std::strtod(it->second.c_str(), &end);
    return (end && *end == 0 && !it->second.empty()) ? v : fallback;
}

bool Settings::GetBool(std::string_view key, bool fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    // Matching is exact, so "True" or "yes" gives the fallback.
    if (it->second == "true" || it->second == "1") return true;
    if (it->second == "false" || it->second == "0") return false;
    return fallback;
}

}  // namespace host
