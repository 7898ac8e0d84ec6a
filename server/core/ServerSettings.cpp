/*
 * Keeps all settings in one JSON tree. The constructor puts in defaults, LoadFile merges a file
 * over them, and SetFromText and Set change single values, so whichever call comes later wins.
 * Dots in a key lead down through nested objects; Find walks them for reading, and the typed
 * getters build on it, converting related types and giving the caller's fallback when there is no
 * usable value.
 */
#include "core/ServerSettings.h"

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace server {

ServerSettings::ServerSettings() {
    values_ = {
        {"bind", "127.0.0.1"}, {"port", 8431},
        {"threads", 8},        {"bodyLimitBytes", 64 * 1024},
        {"sessionDays", 30},   {"accessLog", "-"},
        {"adminToken", ""},
    };
}

bool ServerSettings::LoadFile(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read the settings file " + path;
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    // The last two arguments turn exceptions off and let the file contain comments.
    nlohmann::json file = nlohmann::json::parse(text.str(), nullptr, false, true);
    if (file.is_discarded() || !file.is_object()) {
        error = "the settings file " + path + " is not a JSON object";
        return false;
    }
    // A merge patch leaves settings the file does not name as they were, merges nested objects,
    // replaces arrays whole, and removes a setting given as null, so that its getters return their
    // fallback.
    values_.merge_patch(file);
    return true;
}

bool ServerSettings::SetFromText(const std::string& assignment, std::string& error) {
    auto eq = assignment.find('=');
    // Only the first "=" splits, so a value may contain more of them; an empty key is refused.
    if (eq == std::string::npos || eq == 0) {
        error = "--set takes key=value, not \"" + assignment + "\"";
        return false;
    }
    std::string key = assignment.substr(0, eq), text = assignment.substr(eq + 1);
    nlohmann::json value = nlohmann::json::parse(text, nullptr, false);
    Set(key, value.is_discarded() ? nlohmann::json(text) : value);
    return true;
}

// For "versions.file" the first round steps into "versions" and moves start to 9, the second steps
// into "file" and ends the loop with at on the place to fill.
void ServerSettings::Set(const std::string& key, nlohmann::json value) {
    nlohmann::json* at = &values_;
    size_t start = 0;
    for (;;) {
        size_t dot = key.find('.', start);
        std::string part =
            key.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        // Missing levels are created on the way down. A value that is not an object but has a key
        // below it is replaced, and its old content is lost.
        if (!at->is_object()) *at = nlohmann::json::object();
        at = &(*at)[part];
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    *at = std::move(value);
}

// The same walk as in Set, but it creates nothing: a missing member or a plain value in mid-path
// gives null. The result points into values_, so it must not be kept across a change to the
// settings.
const nlohmann::json* ServerSettings::Find(const std::string& key) const {
    const nlohmann::json* at = &values_;
    size_t start = 0;
    for (;;) {
        size_t dot = key.find('.', start);
        std::string part =
            key.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        if (!at->is_object()) return nullptr;
        auto it = at->find(part);
        if (it == at->end()) return nullptr;
        at = &*it;
        if (dot == std::string::npos) return at;
        start = dot + 1;
    }
}

bool ServerSettings::Has(const std::string& key) const { return Find(key) != nullptr; }

std::string ServerSettings::GetString(const std::string& key, const std::string& fallback) const {
    const nlohmann::json* v = Find(key);
    if (!v || v->is_null()) return fallback;
    if (v->is_string()) return v->get<std::string>();
    // Other types come back as their JSON text: the number 8431 gives "8431", so a token of digits
    // stored as a number can still be read.
    return v->dump();
}

int64_t ServerSettings::GetInt(const std::string& key, int64_t fallback) const {
    const nlohmann::json* v = Find(key);
    if (v && v->is_number()) return v->get<int64_t>();
    if (v && v->is_string()) {
        try {
            // stoll throws on text that does not start with a number or does not fit 64 bits; both
            // end in the fallback.
            return std::stoll(v->get<std::string>());
        } catch (...) {
        }
    }
    return fallback;
}

bool ServerSettings::GetBool(const std::string& key, bool fallback) const {
    const nlohmann::json* v = Find(key);
    if (v && v->is_boolean()) return v->get<bool>();
    if (v && v->is_number()) return v->get<double>() != 0;
    if (v && v->is_string()) {
        const auto& s = v->get_ref<const std::string&>();
        if (s == "true" || s == "1") return true;
        if (s == "false" || s == "0") return false;
    }
    // Text other than the four accepted words, such as "yes", gives the fallback instead of
    // counting as true or false.
    return fallback;
}

std::string ServerSettings::DatabaseAddress() const {
    std::string address = GetString("database");
    if (!address.empty()) return address;
    return "sqlite:" + (std::filesystem::path(DataDir()) / "velquor-server.sqlite").string();
}

// Masks a password in both places an address can carry one: between the user name's colon and the
// "@" of a URL, and in a password= parameter up to the next "&" or space. "host=db password=pw
// user=ann" becomes "host=db password=*** user=ann".
std::string ServerSettings::Redacted(const std::string& address) {
    static const std::regex password(R"(^(postgres(?:ql)?://[^:/@]*:)[^@]*@)");
    std::string out = std::regex_replace(address, password, "$1***@");
    static const std::regex param(R"((password=)[^&\s]*)");
    return std::regex_replace(out, param, "$1***");
}

}  // namespace server
