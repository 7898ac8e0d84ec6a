#pragma once
// The desktop encrypted preferences, kept inside the plain store. Names are replaced by a
// keyed hash so the file does not show which values exist; each value is sealed with an AEAD
// bound to its stored name, so values cannot be edited, forged or swapped between keys.
// Beside them, under a plain name, sits a keyed check of the secrets that sealed them, so a
// later Open() with other secrets is refused instead of finding every value missing.

#include <array>
#include <functional>
#include <future>
#include <map>
#include <string>
#include <string_view>

#include "host/prefs.h"
#include "host/secure_prefs.h"

namespace desktop {

class SodiumSecurePrefs : public host::SecurePrefs {
 public:
    // How hard the pass phrase is stretched. Interactive is the game's (tens of megabytes, a
    // fraction of a second, once per start); Minimum keeps tests fast.
    enum class Stretch { Interactive, Minimum };

    // The plain-store name of the check of the secrets (a keyed hash of a fixed text).
    static constexpr const char* kCheckName = "secureStoreCheck";

    explicit SodiumSecurePrefs(host::Prefs& plain, Stretch stretch = Stretch::Interactive);
    ~SodiumSecurePrefs() override;

    SodiumSecurePrefs(const SodiumSecurePrefs&) = delete;
    SodiumSecurePrefs& operator=(const SodiumSecurePrefs&) = delete;

    // Starts stretching the pass phrase on a thread of its own, so the key is ready (or
    // nearly) when Open() is called with the same secrets while the game starts up; Open()
    // with other secrets derives its own.
    void Prepare(std::string_view passPhrase, std::string_view salt);
    std::string Open(std::string_view passPhrase, std::string_view salt) override;
    bool IsOpen() const override { return open_; }

    int GetInt(std::string_view key, int defaultValue = 0) const override;
    void SetInt(std::string_view key, int value) override;
    std::string GetString(std::string_view key, std::string_view defaultValue = {}) const override;
    void SetString(std::string_view key, std::string_view value) override;
    bool HasKey(std::string_view key) const override;
    void DeleteKey(std::string_view key) override;
    // Flushes the plain store the values live in.
    bool Save() override;
    // Batches the plain store, so the values of both stores commit together.
    void BeginBatch() override;
    bool EndBatch() override;
    // The plain store's, unless Open() refused: then nothing it holds can be read or saved.
    host::StoreHealth Health() const override;

    // The name under which `key` sits in the plain store ("s." and 64 hex digits); empty
    // before Open(). For tools and tests that look at the plain store.
    std::string StoredName(std::string_view key) const;

 private:
    static constexpr size_t kKeyBytes = 32;
    enum class Kind : unsigned char { Int = 1, Text = 2 };

    struct MasterKey {
        bool ok = false;
        std::array<unsigned char, kKeyBytes> key{};
    };
    static MasterKey Derive(std::string_view passPhrase, std::string_view salt, Stretch stretch);
    // The prepared key, when it was prepared for these secrets; not ok otherwise.
    MasterKey TakePrepared(std::string_view passPhrase, std::string_view salt);

    struct Opened {
        bool present = false;
        Kind kind = Kind::Int;
        std::string payload;
    };

    std::string OpenWith(std::string_view passPhrase, std::string_view salt);
    Opened Read(std::string_view key) const;
    Opened Unseal(std::string_view name, std::string_view stored) const;
    std::string CheckAgainstStore(const std::string& check);
    void Write(std::string_view key, Kind kind, std::string_view payload);
    bool Refuse(const char* operation, std::string_view key) const;
    void Forget();

    host::Prefs& plain_;
    Stretch stretch_;
    bool open_ = false;
    std::future<MasterKey> prepared_;
    std::string preparedFor_;
    // Why the last Open() refused; empty when it opened or none was tried.
    std::string openError_;
    std::array<unsigned char, kKeyBytes> nameKey_{};
    std::array<unsigned char, kKeyBytes> sealKey_{};
    // Stored name -> the stored text last reported as unreadable, so a value read every frame
    // is reported once, and again only when it changes.
    mutable std::map<std::string, std::string, std::less<>> reported_;
};

}  // namespace desktop
