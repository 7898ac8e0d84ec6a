#pragma once
// Plain preferences in memory for tests: the same reads and writes as the desktop store, a
// record of what the last successful Save() flushed, and saves that can be told to fail.
// Batches behave as the desktop store's do.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "host/flush_batching.h"
#include "host/prefs.h"

namespace testing {

class MemoryPrefs : public host::Prefs {
 public:
    using Value = std::variant<int, std::string>;
    // Hashed, with lookups by string_view: the game reads hundreds of "quest<id>" counters per
    // pick, and ordered keys sharing that prefix cost a long compare at every tree level.
    struct KeyHash {
        using is_transparent = void;
        size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
    };
    using Map = std::unordered_map<std::string, Value, KeyHash, std::equal_to<>>;

    int GetInt(std::string_view key, int defaultValue = 0) const override;
    void SetInt(std::string_view key, int value) override;
    std::string GetString(std::string_view key, std::string_view defaultValue = {}) const override;
    void SetString(std::string_view key, std::string_view value) override;
    bool HasKey(std::string_view key) const override;
    void DeleteKey(std::string_view key) override;
    std::vector<std::string> KeysStartingWith(std::string_view prefix) const override;
    // Counts the call; when told to fail, logs and keeps the changes unsaved. Inside a batch
    // it only notes that the batch's end has to flush.
    bool Save() override;
    void BeginBatch() override;
    bool EndBatch() override;
    host::StoreHealth Health() const override { return health_; }
    // What Health() answers, as a real store would on a disk that misbehaves.
    void SetHealth(const host::StoreHealth& health) { health_ = health; }

    // Every call to Save(), failed ones included.
    int SaveCount() const { return saveCount_; }
    // Every flush actually attempted, failed ones included: a Save() outside a batch, or the
    // end of an outermost batch in which a Save() was asked for.
    int FlushCount() const { return flushCount_; }
    void SetFailSaves(bool fail) { failSaves_ = fail; }
    // Whether there are changes no successful Save() has flushed yet.
    bool HasUnsavedChanges() const { return values_ != saved_; }

    // The current values, for tests to inspect or plant directly. Handing them out to edit
    // tells the watchers that any value may change.
    Map& Values() {
        Changed({});
        return values_;
    }
    const Map& Values() const { return values_; }
    // The values as of the last successful Save(): what a restart would find.
    const Map& SavedValues() const { return saved_; }

 private:
    Map values_;
    Map saved_;
    bool Flush();

    int saveCount_ = 0;
    int flushCount_ = 0;
    host::FlushBatching batching_;
    bool failSaves_ = false;
    host::StoreHealth health_;
};

}  // namespace testing
