#pragma once
// Random tokens and one-way hashes (libsodium). A token is shown to its owner once and only
// its hash is stored; comparisons of secrets take the same time whatever they hold.

#include <string>
#include <string_view>

namespace server {

class Secrets {
 public:
    // 32 random bytes as 64 lowercase hex digits.
    static std::string NewToken();
    // `bytes` random bytes as hex (ids).
    static std::string RandomHex(size_t bytes);
    // The BLAKE2b-256 hash of a text, as hex.
    static std::string Hash(std::string_view text);
    // Equal texts, compared in constant time for equal lengths.
    static bool Same(std::string_view a, std::string_view b);
};

}  // namespace server
