#pragma once
// The encrypted store for tests, without the cryptography: values in the clear in memory,
// with the real store's rules for Open() (the same length checks, and refusing secrets other
// than the ones it was first opened with) and for use before it.

#include <map>
#include <string>
#include <string_view>
#include <variant>

#include "host/flush_batching.h"
#include "host/secure_prefs.h"

namespace testing {

class MemorySecurePrefs : public host::SecurePrefs {
 public:
    using Value = std::variant<int, std::string>;
    using Map = std::map<std::string, Value, std::less<>>;

    std::string Open(std::string_view passPhrase, std::string_view salt) override;
    bool IsOpen() const override { return open_; }

    int GetInt(std::string_view key, int defaultValue = 0) const override;
    void SetInt(std::string_view key, int value) override;
    std::string GetString(std::string_view key, std::string_view defaultValue = {}) const override;
    void SetString(std::string_view key, std::string_view value) override;
    bool HasKey(std::string_view key) const override;
    void DeleteKey(std::string_view key) override;
    bool Save() override;
    void BeginBatch() override;
    bool EndBatch() override;
    host::StoreHealth Health() const override { return health_; }
    // What Health() answers, as a real store would on a disk that misbehaves.
    void SetHealth(const host::StoreHealth& health) { health_ = health; }

    // Every call to Save(), failed ones included.
    int SaveCount() const { return saveCount_; }
    // Every flush actually attempted, as MemoryPrefs counts them.
    int FlushCount() const { return flushCount_; }
    void SetFailSaves(bool fail) { failSaves_ = fail; }

    // The values by their clear names, for tests to inspect or plant whether open or not.
    Map& Values() { return values_; }
    const Map& Values() const { return values_; }
    // The secrets the store was first opened with, standing for the real store's check of
    // them; empty until then. Values planted before any Open() open with any secrets.
    std::string& SealedWith() { return sealedWith_; }

 private:
    bool Refuse(const char* operation, std::string_view key) const;
    bool Flush();

    Map values_;
    std::string sealedWith_;
    bool open_ = false;
    int saveCount_ = 0;
    int flushCount_ = 0;
    host::FlushBatching batching_;
    bool failSaves_ = false;
    host::StoreHealth health_;
};

}  // namespace testing
