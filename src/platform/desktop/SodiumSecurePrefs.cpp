/*
 * Keeps named integers and texts encrypted inside an ordinary preference store. Open stretches the
 * pass phrase into a master key, splits that into a name key and a seal key, and checks them
 * against what the store holds before reads and writes are let through. A write hashes the key
 * into a stored name, seals a kind byte and payload bound to that name, and saves the result as
 * base64; a read reverses this and treats whatever fails as absent. Prepare may run the slow
 * stretching on another thread ahead of Open.
 */
#include "platform/desktop/SodiumSecurePrefs.h"

#include <sodium.h>

#include <cstdint>
#include <cstring>
#include <future>
#include <vector>

#include "host/log.h"

namespace desktop {

namespace {

constexpr const char* kTag = "SecurePrefs";
// Marks the sealed values among the plain store's entries, so CheckAgainstStore can list them.
// Changing it would orphan the values already stored.
constexpr const char* kNamePrefix = "s.";
// Contexts for the subkeys drawn from the stretched pass phrase (eight bytes each).
constexpr const char kNameContext[] = "VQnames_";
constexpr const char kSealContext[] = "VQseals_";
// The third subkey only ever hashes this text into the store's check of its secrets.
constexpr const char kCheckContext[] = "VQcheck_";
// Changing this text changes every check, so existing stores would be refused as sealed with
// another key.
constexpr const char kCheckText[] = "the secrets that sealed this store";
// Two hex digits per digest byte: a 32-byte digest gives 64.
constexpr size_t kHashedNameDigits = 2 * crypto_generichash_BYTES;
constexpr size_t kIntBytes = 4;

static_assert(crypto_kdf_KEYBYTES == 32);
static_assert(crypto_aead_xchacha20poly1305_ietf_KEYBYTES == 32);
// The key derivation reads exactly eight context bytes and ignores the terminator, hence the minus
// one. A shorter literal would be read past its end.
static_assert(sizeof kNameContext - 1 == crypto_kdf_CONTEXTBYTES);
static_assert(sizeof kSealContext - 1 == crypto_kdf_CONTEXTBYTES);
static_assert(sizeof kCheckContext - 1 == crypto_kdf_CONTEXTBYTES);

// Writes the low byte first whatever the machine's byte order: 258 becomes 02 01 00 00, and -1
// becomes ff ff ff ff.
std::string EncodeInt(int value) {
    auto bits = static_cast<uint32_t>(value);
    std::string bytes(kIntBytes, '\0');
    for (size_t i = 0; i < kIntBytes; ++i) bytes[i] = static_cast<char>((bits >> (8 * i)) & 0xff);
    return bytes;
}

// Needs at least four bytes; Unseal ensures this by rejecting an Int whose payload has another
// length. The cast to unsigned char stops a byte such as 0xff from being sign-extended over the
// higher bits.
int DecodeInt(std::string_view bytes) {
    uint32_t bits = 0;
    for (size_t i = 0; i < kIntBytes; ++i)
        bits |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
    return static_cast<int>(bits);
}

// Only names the store itself writes: the prefix and a lowercase hex digest.
bool IsStoredName(std::string_view name) {
    std::string_view prefix(kNamePrefix);
    if (!name.starts_with(prefix) || name.size() != prefix.size() + kHashedNameDigits) return false;
    for (char c : name.substr(prefix.size()))
        if ((c < '0' || c > '9') && (c < 'a' || c > 'f')) return false;
    return true;
}

// Turns the master key into a hex text that can be compared on a later open. It hashes under a
// third subkey, so neither the name key nor the seal key goes into the stored value.
std::string CheckOf(const unsigned char* master) {
    unsigned char checkKey[crypto_kdf_KEYBYTES];
    crypto_kdf_derive_from_key(checkKey, sizeof checkKey, 3, kCheckContext, master);
    unsigned char digest[crypto_generichash_BYTES];
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(kCheckText),
                       sizeof kCheckText - 1, checkKey, sizeof checkKey);
    sodium_memzero(checkKey, sizeof checkKey);
    char hex[2 * sizeof digest + 1];
    sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
    return hex;
}

std::string Quoted(std::string_view key) {
    std::string quoted;
    quoted.reserve(key.size() + 2);
    quoted += '\'';
    quoted += key;
    quoted += '\'';
    return quoted;
}

}  // namespace

SodiumSecurePrefs::SodiumSecurePrefs(host::Prefs& plain, Stretch stretch)
    : plain_(plain), stretch_(stretch) {}

// Waits for a preparation still running, since get blocks until its thread has finished.
SodiumSecurePrefs::~SodiumSecurePrefs() {
    Forget();
    // A key prepared and never used is wiped too.
    if (prepared_.valid()) {
        MasterKey unused = prepared_.get();
        sodium_memzero(unused.key.data(), unused.key.size());
    }
}

// Returns the store to its closed state. openError_ is left alone, because Health still needs the
// reason after a failed open calls this.
void SodiumSecurePrefs::Forget() {
    sodium_memzero(nameKey_.data(), nameKey_.size());
    sodium_memzero(sealKey_.data(), sealKey_.size());
    reported_.clear();
    open_ = false;
}

SodiumSecurePrefs::MasterKey SodiumSecurePrefs::Derive(std::string_view passPhrase,
                                                       std::string_view salt, Stretch stretch) {
    // Argon2id takes a 16-byte salt; the configured one is ten characters, so it is hashed to
    // that size rather than padded.
    unsigned char stretchSalt[crypto_pwhash_SALTBYTES];
    crypto_generichash(stretchSalt, sizeof stretchSalt,
                       reinterpret_cast<const unsigned char*>(salt.data()), salt.size(), nullptr,
                       0);
    // The limits help decide the key: the same pass phrase under the other setting gives a
    // different one, and a store sealed under the first would not open.
    const bool interactive = stretch == Stretch::Interactive;
    const unsigned long long ops =
        interactive ? crypto_pwhash_OPSLIMIT_INTERACTIVE : crypto_pwhash_OPSLIMIT_MIN;
    const size_t memory =
        interactive ? crypto_pwhash_MEMLIMIT_INTERACTIVE : crypto_pwhash_MEMLIMIT_MIN;
    // The stretching fails when its memory cannot be had; ok carries that to the caller, and the
    // key must not be used without it.
    MasterKey derived;
    derived.ok =
        crypto_pwhash(derived.key.data(), derived.key.size(), passPhrase.data(), passPhrase.size(),
                      stretchSalt, ops, memory, crypto_pwhash_ALG_ARGON2ID13) == 0;
    sodium_memzero(stretchSalt, sizeof stretchSalt);
    return derived;
}

// Starts the stretching early so that Open has less to wait for. Badly shaped secrets are passed
// over silently here, as OpenWith checks them again and reports the problem.
void SodiumSecurePrefs::Prepare(std::string_view passPhrase, std::string_view salt) {
    if (!host::CheckSecretShape(passPhrase, salt).empty() || sodium_init() < 0) return;
    std::string pass(passPhrase);
    std::string saltText(salt);
    // Remembers which secrets the key belongs to, for TakePrepared to compare.
    preparedFor_ = pass + '\n' + saltText;
    // The task owns copies of both texts and of the stretch setting, so it touches no member and
    // does not depend on the caller's views staying alive. The lambda is mutable so that it can
    // wipe its pass phrase.
    prepared_ = std::async(
        std::launch::async,
        [pass = std::move(pass), saltText = std::move(saltText), stretch = stretch_]() mutable {
            MasterKey key = Derive(pass, saltText, stretch);
            sodium_memzero(pass.data(), pass.size());
            return key;
        });
}

// Hands out the prepared key at most once, waiting for it if need be; get leaves the future
// invalid, so a second Open derives afresh. A key prepared for other secrets is wiped and dropped.
SodiumSecurePrefs::MasterKey SodiumSecurePrefs::TakePrepared(std::string_view passPhrase,
                                                             std::string_view salt) {
    if (!prepared_.valid()) return {};
    MasterKey key = prepared_.get();
    const bool same = preparedFor_ == std::string(passPhrase) + '\n' + std::string(salt);
    sodium_memzero(preparedFor_.data(), preparedFor_.size());
    preparedFor_.clear();
    if (same) return key;
    sodium_memzero(key.key.data(), key.key.size());
    return {};
}

// Keeps the outcome for Health; a later successful open replaces an old error with empty text.
std::string SodiumSecurePrefs::Open(std::string_view passPhrase, std::string_view salt) {
    openError_ = OpenWith(passPhrase, salt);
    return openError_;
}

host::StoreHealth SodiumSecurePrefs::Health() const {
    // Before the first Open, and while open, the plain store's health is the whole answer. After a
    // failed open the values are reported as neither readable nor saving, whatever the plain store
    // says.
    if (open_ || openError_.empty()) return plain_.Health();
    host::StoreHealth health;
    health.readable = false;
    health.saving = false;
    health.problem = openError_ == kSealedWithAnotherKey ? host::StoreProblem::OtherKey
                                                         : host::StoreProblem::CannotOpen;
    health.detail = openError_;
    return health;
}

std::string SodiumSecurePrefs::OpenWith(std::string_view passPhrase, std::string_view salt) {
    // Closes first, so a failed reopening does not leave the previous keys in use.
    Forget();
    std::string problem = host::CheckSecretShape(passPhrase, salt);
    if (!problem.empty()) {
        host::Log::Error(kTag, problem);
        return problem;
    }
    // A negative result is failure; a repeated start returns 1, so running after Prepare is fine.
    if (sodium_init() < 0) {
        problem = "the cryptography library could not start";
        host::Log::Error(kTag, problem);
        return problem;
    }

    MasterKey derived = TakePrepared(passPhrase, salt);
    // Covers three cases: nothing was prepared, it was for other secrets, or its stretching failed
    // and is tried once more.
    if (!derived.ok) derived = Derive(passPhrase, salt, stretch_);
    unsigned char* master = derived.key.data();
    if (!derived.ok) {
        sodium_memzero(master, derived.key.size());
        problem = "not enough memory to derive the encrypted store's key";
        host::Log::Error(kTag, problem);
        return problem;
    }
    // The subkey numbers 1 and 2 here, 3 in CheckOf, and their contexts are part of the stored
    // format. Changing one makes existing names or values unreachable.
    crypto_kdf_derive_from_key(nameKey_.data(), nameKey_.size(), 1, kNameContext, master);
    crypto_kdf_derive_from_key(sealKey_.data(), sealKey_.size(), 2, kSealContext, master);
    std::string check = CheckOf(master);
    sodium_memzero(master, derived.key.size());
    // Runs while open_ is still false but after sealKey_ is set, because the check may have to
    // unseal old values.
    problem = CheckAgainstStore(check);
    if (!problem.empty()) {
        Forget();
        host::Log::Error(kTag, problem + "; it stays closed, and its values are kept as they are");
        return problem;
    }
    open_ = true;
    host::Log::Info(kTag, "opened");
    return {};
}

// Returns empty text when the secrets fit the store. A store with neither a check nor sealed
// values accepts the secrets given and is tied to them from then on.
std::string SodiumSecurePrefs::CheckAgainstStore(const std::string& check) {
    if (plain_.HasKey(kCheckName)) {
        std::string stored = plain_.GetString(kCheckName);
        // The sizes are compared first because sodium_memcmp reads the same number of bytes from
        // both sides.
        if (stored.size() == check.size() &&
            sodium_memcmp(stored.data(), check.data(), check.size()) == 0)
            return {};
        return std::string(kSealedWithAnotherKey);
    }
    // A store written before the check existed: its values tell. One that opens proves the
    // secrets; values of which none opens were sealed with others.
    bool sealedValues = false;
    bool oneOpens = false;
    for (const std::string& name : plain_.KeysStartingWith(kNamePrefix)) {
        if (!IsStoredName(name)) continue;
        sealedValues = true;
        // One value that opens is enough, so a few damaged ones do not lock the store.
        if (Unseal(name, plain_.GetString(name)).present) {
            oneOpens = true;
            break;
        }
    }
    if (sealedValues && !oneOpens) return std::string(kSealedWithAnotherKey);
    if (sealedValues)
        host::Log::Info(kTag, "the store had no check of its secrets; it has one now");
    // Reached only when a value has opened or there were none; writing it earlier would tie the
    // store to wrong secrets.
    plain_.SetString(kCheckName, check);
    return {};
}

// The hash is keyed but has no random part, so a key maps to the same name on each call, which
// lookups depend on. A closed store gives an empty name.
std::string SodiumSecurePrefs::StoredName(std::string_view key) const {
    if (!open_) return {};
    unsigned char digest[crypto_generichash_BYTES];
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(key.data()),
                       key.size(), nameKey_.data(), nameKey_.size());
    char hex[2 * sizeof digest + 1];
    sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
    return kNamePrefix + std::string(hex);
}

SodiumSecurePrefs::Opened SodiumSecurePrefs::Read(std::string_view key) const {
    if (!open_) return {};
    std::string name = StoredName(key);
    if (!plain_.HasKey(name)) return {};
    // A number under that name (written by something else) reads as an empty text and fails
    // to open like any other foreign value.
    std::string stored = plain_.GetString(name);

    // Logs once per distinct stored value, so polling a broken entry does not flood the log, while
    // a different broken value is reported again.
    auto unreadable = [&]() {
        auto it = reported_.find(name);
        if (it == reported_.end() || it->second != stored) {
            host::Log::Error(kTag, "the stored value of " + Quoted(key) +
                                       " cannot be opened (changed outside the game, or sealed "
                                       "with another pass phrase); it reads as absent");
            reported_[name] = stored;
        }
        return Opened{};
    };

    Opened opened = Unseal(name, stored);
    if (!opened.present) return unreadable();
    return opened;
}

// Does not look at open_, so CheckAgainstStore can use it during opening. The result stays not
// present on any failure.
SodiumSecurePrefs::Opened SodiumSecurePrefs::Unseal(std::string_view name,
                                                    std::string_view stored) const {
    if (stored.empty()) return {};
    std::vector<unsigned char> sealed(stored.size());
    size_t sealedSize = 0;
    const char* end = nullptr;
    // Given an end pointer, the decoder stops at a foreign character without failing, so the end
    // is compared to reject trailing text.
    if (sodium_base642bin(sealed.data(), sealed.size(), stored.data(), stored.size(), nullptr,
                          &sealedSize, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != stored.data() + stored.size())
        return {};
    constexpr size_t kNonce = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
    constexpr size_t kTagBytes = crypto_aead_xchacha20poly1305_ietf_ABYTES;
    // The layout is nonce, ciphertext, tag. With 24 and 16 bytes for nonce and tag, the least is
    // 41, which guarantees the kind byte read below.
    if (sealedSize < kNonce + kTagBytes + 1) return {};

    std::vector<unsigned char> plain(sealedSize - kNonce - kTagBytes);
    unsigned long long plainSize = 0;
    // The stored name is authenticated along with the value, so a value copied under another name
    // fails to open.
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(
            plain.data(), &plainSize, nullptr, sealed.data() + kNonce, sealedSize - kNonce,
            reinterpret_cast<const unsigned char*>(name.data()), name.size(), sealed.data(),
            sealKey_.data()) != 0)
        return {};

    Opened opened;
    opened.kind = static_cast<Kind>(plain[0]);
    if (opened.kind != Kind::Int && opened.kind != Kind::Text) return {};
    if (opened.kind == Kind::Int && plainSize != 1 + kIntBytes) return {};
    opened.present = true;
    opened.payload.assign(reinterpret_cast<const char*>(plain.data()) + 1, plainSize - 1);
    sodium_memzero(plain.data(), plain.size());
    return opened;
}

// Callers must pass Refuse first: on a closed store the name would be empty and the seal key
// wiped.
void SodiumSecurePrefs::Write(std::string_view key, Kind kind, std::string_view payload) {
    std::string name = StoredName(key);
    std::vector<unsigned char> message(1 + payload.size());
    message[0] = static_cast<unsigned char>(kind);
    // Empty text still seals its kind byte, so it reads back as present.
    if (!payload.empty()) std::memcpy(message.data() + 1, payload.data(), payload.size());

    constexpr size_t kNonce = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
    std::vector<unsigned char> sealed(kNonce + message.size() +
                                      crypto_aead_xchacha20poly1305_ietf_ABYTES);
    // Each write draws a new nonce, so storing the same value twice gives different texts. It is
    // kept in front of the ciphertext for Unseal.
    randombytes_buf(sealed.data(), kNonce);
    unsigned long long cipherSize = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(
        sealed.data() + kNonce, &cipherSize, message.data(), message.size(),
        reinterpret_cast<const unsigned char*>(name.data()), name.size(), nullptr, sealed.data(),
        sealKey_.data());
    sodium_memzero(message.data(), message.size());

    size_t sealedSize = kNonce + cipherSize;
    // The computed length includes a terminator, which the resize below removes. An Int has a
    // 5-byte message, 45 sealed bytes, and 61 characters cut to 60.
    std::string text(sodium_base64_ENCODED_LEN(sealedSize, sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), sealed.data(), sealedSize,
                      sodium_base64_VARIANT_ORIGINAL);
    text.resize(std::strlen(text.c_str()));
    // Forgets the old complaint, so a later failure under this name is logged again.
    reported_.erase(name);
    plain_.SetString(name, text);
}

// Returns true when the caller must drop the change. Reads do not come here; on a closed store
// they quietly give the default.
bool SodiumSecurePrefs::Refuse(const char* operation, std::string_view key) const {
    if (open_) return false;
    host::Log::Warning(kTag, std::string(operation) + "(" + Quoted(key) +
                                 ") before the encrypted store was opened; dropped");
    return true;
}

// A value of the other kind gives the default too, although HasKey reports it as present.
int SodiumSecurePrefs::GetInt(std::string_view key, int defaultValue) const {
    Opened opened = Read(key);
    return opened.present && opened.kind == Kind::Int ? DecodeInt(opened.payload) : defaultValue;
}

void SodiumSecurePrefs::SetInt(std::string_view key, int value) {
    if (Refuse("SetInt", key)) return;
    Write(key, Kind::Int, EncodeInt(value));
}

std::string SodiumSecurePrefs::GetString(std::string_view key,
                                         std::string_view defaultValue) const {
    Opened opened = Read(key);
    return opened.present && opened.kind == Kind::Text ? opened.payload : std::string(defaultValue);
}

void SodiumSecurePrefs::SetString(std::string_view key, std::string_view value) {
    if (Refuse("SetString", key)) return;
    Write(key, Kind::Text, value);
}

// Decrypts the value rather than just looking up its name, so an entry that cannot be opened
// counts as missing, as it does for the getters.
bool SodiumSecurePrefs::HasKey(std::string_view key) const { return Read(key).present; }

void SodiumSecurePrefs::DeleteKey(std::string_view key) {
    if (Refuse("DeleteKey", key)) return;
    std::string name = StoredName(key);
    reported_.erase(name);
    plain_.DeleteKey(name);
}

// Saving and batching go straight to the plain store and work even while this one is closed.
bool SodiumSecurePrefs::Save() { return plain_.Save(); }

void SodiumSecurePrefs::BeginBatch() { plain_.BeginBatch(); }

bool SodiumSecurePrefs::EndBatch() { return plain_.EndBatch(); }

}  // namespace desktop
