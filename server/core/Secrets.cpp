/*
 * Makes random hex strings and hashes with libsodium, and compares secrets through their hashes.
 * Each public function runs Ready first, directly or through RandomHex, so callers need no set-up
 * step.
 */
#include "core/Secrets.h"

#include <sodium.h>

#include <stdexcept>
#include <vector>

namespace server {
namespace {

void Ready() {
    // sodium_init returns 1 when the library was already started, hence >= 0. The static runs it
    // once, even when several threads arrive together.
    static const bool ok = sodium_init() >= 0;
    if (!ok) throw std::runtime_error("libsodium cannot start");
}

std::string Hex(const unsigned char* data, size_t size) {
    // sodium_bin2hex also writes a closing zero: 32 bytes need 65 characters, and pop_back leaves
    // 64.
    std::string out(size * 2 + 1, '\0');
    sodium_bin2hex(out.data(), out.size(), data, size);
    out.pop_back();
    return out;
}

}  // namespace

std::string Secrets::NewToken() { return RandomHex(32); }

std::string Secrets::RandomHex(size_t bytes) {
    Ready();
    std::vector<unsigned char> buf(bytes);
    randombytes_buf(buf.data(), buf.size());
    return Hex(buf.data(), buf.size());
}

std::string Secrets::Hash(std::string_view text) {
    Ready();
    unsigned char out[crypto_generichash_BYTES];
    // No key is used, so a text has the same hash in every process and a stored hash can be found
    // again.
    crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char*>(text.data()),
                       text.size(), nullptr, 0);
    return Hex(out, sizeof out);
}

bool Secrets::Same(std::string_view a, std::string_view b) {
    Ready();
    // Hashing first gives equal lengths, so the comparison says nothing about either text.
    std::string ha = Hash(a), hb = Hash(b);
    return sodium_memcmp(ha.data(), hb.data(), ha.size()) == 0;
}

}  // namespace server
