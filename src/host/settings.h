#pragma once
// Settings: every configured value of the game (addresses, ids, the encrypted store's
// secrets), read from data/config/*.json and overridable by environment and flags.
// Keys are dotted paths of the JSON objects: {"web": {"baseAddress": ...}} gives
// "web.baseAddress". The environment override of a key is VELQUOR_ + the key in upper
// case with dots as underscores (VELQUOR_WEB_BASEADDRESS); the flag is --set key=value.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

class Settings {
 public:
    // Loads every *.json of the folder in name order; later files override earlier ones.
    // Returns the problems found (unreadable file, invalid JSON), each naming the file.
    std::vector<std::string> LoadFolder(const std::string& folder);
    // Loads one JSON text; returns an error text or empty.
    std::string LoadJson(std::string_view json, std::string_view origin = "settings");
    // Applies VELQUOR_* variables of the environment to keys already known.
    void ApplyEnvironment();
    void Set(std::string key, std::string value);

    bool Has(std::string_view key) const;
    std::string Get(std::string_view key, std::string_view fallback = {}) const;
    int GetInt(std::string_view key, int fallback = 0) const;
    double GetDouble(std::string_view key, double fallback = 0) const;
    bool GetBool(std::string_view key, bool fallback = false) const;
    const std::map<std::string, std::string, std::less<>>& All() const { return values_; }

    static std::string EnvironmentName(std::string_view key);

 private:
    std::map<std::string, std::string, std::less<>> values_;
};

}  // namespace host
