#pragma once
// The server's settings: built-in defaults, then a JSON settings file, then the command line
// (--port, --data-dir, --database, --set key=value). Keys are dotted paths into the file's
// objects ("consent.inEeaOrUnknown"). Secrets (the admin token, a database password) come
// from here and are never logged.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace server {

class ServerSettings {
 public:
    ServerSettings();

    // Reads a settings file over the defaults. False with `error` set when it cannot be read
    // or is not a JSON object.
    bool LoadFile(const std::string& path, std::string& error);
    // "key=value": the value is read as JSON when it parses ("8431", "true"), else as text.
    bool SetFromText(const std::string& assignment, std::string& error);
    void Set(const std::string& key, nlohmann::json value);

    bool Has(const std::string& key) const;
    std::string GetString(const std::string& key, const std::string& fallback = {}) const;
    int64_t GetInt(const std::string& key, int64_t fallback = 0) const;
    bool GetBool(const std::string& key, bool fallback = false) const;
    const nlohmann::json* Find(const std::string& key) const;

    // The folder of the SQLite file and anything else the server writes.
    std::string DataDir() const { return GetString("dataDir", "velquor-server-data"); }
    // The database address: the "database" setting, or the SQLite file under the data folder.
    std::string DatabaseAddress() const;
    // The address as it may be shown: a password in a PostgreSQL address is replaced by "***".
    static std::string Redacted(const std::string& databaseAddress);

    const nlohmann::json& All() const { return values_; }

 private:
    nlohmann::json values_;
};

}  // namespace server
