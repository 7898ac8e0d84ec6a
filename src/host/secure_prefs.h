#pragma once
// The encrypted preferences store: the same operations as Prefs, over the plain store,
// usable once opened with the pass phrase and salt from settings. Before Open() (or
// after a failed one) reads return the defaults and writes are dropped, with a log line.
// The store remembers which secrets sealed it: opened with others, it stays closed, so the
// values it holds are neither shown as missing nor overwritten.

#include <string>
#include <string_view>

#include "host/store_health.h"

namespace host {

class SecurePrefs {
 public:
    static constexpr size_t kPassPhraseLength = 13;
    static constexpr size_t kSaltLength = 10;
    // What Open() returns for secrets other than the ones the stored values were sealed with.
    static constexpr std::string_view kSealedWithAnotherKey =
        "the encrypted store was sealed with another pass phrase or salt";

    virtual ~SecurePrefs() = default;

    // Checks the lengths (13 and 10 ASCII characters), derives the keys and checks them
    // against the store: a store without values takes any secrets and remembers them; one
    // with values opens only with the secrets that sealed them (kSealedWithAnotherKey
    // otherwise). Returns an empty text on success, otherwise the reason.
    virtual std::string Open(std::string_view passPhrase, std::string_view salt) = 0;
    virtual bool IsOpen() const = 0;

    virtual int GetInt(std::string_view key, int defaultValue = 0) const = 0;
    virtual void SetInt(std::string_view key, int value) = 0;
    virtual std::string GetString(std::string_view key,
                                  std::string_view defaultValue = {}) const = 0;
    virtual void SetString(std::string_view key, std::string_view value) = 0;
    virtual bool HasKey(std::string_view key) const = 0;
    virtual void DeleteKey(std::string_view key) = 0;
    // As Prefs: inside a batch, writes nothing and returns true.
    virtual bool Save() = 0;
    // As Prefs. A store kept inside a plain store batches that store, so both commit as one.
    virtual void BeginBatch() = 0;
    virtual bool EndBatch() = 0;
    // As Prefs. A store refused for other secrets is unreadable and saves nothing.
    virtual StoreHealth Health() const { return {}; }
};

// Checks pass phrase and salt lengths and ASCII; empty text when fine.
std::string CheckSecretShape(std::string_view passPhrase, std::string_view salt);

}  // namespace host
