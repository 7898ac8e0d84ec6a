#pragma once
// The encrypted preferences store: the same operations as Prefs, over the plain store,
// usable once opened with the pass phrase and salt from settings. Before Open() (or
// after a failed one) reads return the defaults and writes are dropped, with a log line.

#include <string>
#include <string_view>

namespace host {

class SecurePrefs {
 public:
    static constexpr size_t kPassPhraseLength = 13;
    static constexpr size_t kSaltLength = 10;

    virtual ~SecurePrefs() = default;

    // Checks the lengths (13 and 10 ASCII characters) and derives the keys. Returns an
    // empty text on success, otherwise the reason.
    virtual std::string Open(std::string_view passPhrase, std::string_view salt) = 0;
    virtual bool IsOpen() const = 0;

    virtual int GetInt(std::string_view key, int defaultValue = 0) const = 0;
    virtual void SetInt(std::string_view key, int value) = 0;
    virtual std::string GetString(std::string_view key,
                                  std::string_view defaultValue = {}) const = 0;
    virtual void SetString(std::string_view key, std::string_view value) = 0;
    virtual bool HasKey(std::string_view key) const = 0;
    virtual void DeleteKey(std::string_view key) = 0;
    virtual bool Save() = 0;
};

// Checks pass phrase and salt lengths and ASCII; empty text when fine.
std::string CheckSecretShape(std::string_view passPhrase, std::string_view salt);

}  // namespace host
