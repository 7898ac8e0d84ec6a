#pragma once
// Plain stored preferences: integers and texts by key. Values live in memory; Save()
// writes what changed since the last save, durably, in one go.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/store_health.h"

namespace host {

class Prefs {
 public:
    // Told the key after each write or delete of a key starting with the watched prefix,
    // and an empty key when any value may have changed at once (the store reopened, or a
    // test handed out its values to edit).
    using Watcher = std::function<void(std::string_view key)>;

    Prefs();
    // A copy is another store: its own serial, and none of the original's watchers.
    Prefs(const Prefs& other);
    Prefs& operator=(const Prefs& other);
    virtual ~Prefs() = default;

    // The watcher stays registered while the returned handle lives; dropping the handle is
    // all it takes to stop, so a watcher may outlive the store or the store the watcher.
    [[nodiscard]] std::shared_ptr<const Watcher> Watch(std::string prefix, Watcher watcher);
    // Unique among the stores of this process, so a cache can tell a store from another
    // that took its address after it was destroyed.
    uint64_t Serial() const { return serial_; }

    virtual int GetInt(std::string_view key, int defaultValue = 0) const = 0;
    virtual void SetInt(std::string_view key, int value) = 0;
    virtual std::string GetString(std::string_view key,
                                  std::string_view defaultValue = {}) const = 0;
    virtual void SetString(std::string_view key, std::string_view value) = 0;
    virtual bool HasKey(std::string_view key) const = 0;
    virtual void DeleteKey(std::string_view key) = 0;
    // Every key that starts with `prefix`, in no particular order.
    virtual std::vector<std::string> KeysStartingWith(std::string_view prefix) const = 0;
    // Flushes dirty keys; returns false when the write failed (the values stay dirty).
    // Inside a batch it writes nothing and returns true: the batch's end flushes.
    virtual bool Save() = 0;
    // Groups the flushes of one action into one commit (use SaveBatch): from BeginBatch() to
    // its matching EndBatch(), Save() only notes that a flush is wanted. Batches nest; the
    // outermost EndBatch() flushes once if one was wanted and returns the outcome, the inner
    // ones return true.
    virtual void BeginBatch() = 0;
    virtual bool EndBatch() = 0;
    // Whether the values came from the disk and changes reach it; a Save() after the fault
    // clears writes what is pending. A store that keeps nothing on a disk is always fine.
    virtual StoreHealth Health() const { return {}; }

 protected:
    // Implementations call this after every change of a value (an empty key: any value).
    void Changed(std::string_view key) const;

 private:
    struct Watch_ {
        std::string prefix;
        std::weak_ptr<const Watcher> watcher;
    };
    uint64_t serial_;
    mutable std::vector<Watch_> watches_;
};

}  // namespace host
