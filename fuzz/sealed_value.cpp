// Stored values of the encrypted preferences, as another program (or a damaged file) could
// leave them under a key's stored name, opened with the game's fixed test secrets. The first
// byte chooses whether the rest is the stored text itself or the sealed bytes, which are
// stored in base64 as the store keeps them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "host/log.h"
#include "platform/desktop/SodiumSecurePrefs.h"
#include "platform/testing/MemoryPrefs.h"

namespace {

struct Store {
    testing::MemoryPrefs plain;
    desktop::SodiumSecurePrefs secure{plain, desktop::SodiumSecurePrefs::Stretch::Minimum};
    std::string textName;
    std::string numberName;

    Store() {
        if (!secure.Open("Tr1via-Night?", "Salt-12345").empty()) std::abort();
        textName = secure.StoredName("nickname");
        numberName = secure.StoredName("coins");
    }
};

Store& TheStore() {
    static Store* store = new Store();
    return *store;
}

std::string Base64(std::string_view bytes) {
    static constexpr char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        uint32_t v = static_cast<uint8_t>(bytes[i]) << 16 |
                     static_cast<uint8_t>(bytes[i + 1]) << 8 | static_cast<uint8_t>(bytes[i + 2]);
        for (int shift : {18, 12, 6, 0}) out += kDigits[(v >> shift) & 63];
    }
    if (size_t left = bytes.size() - i) {
        uint32_t v = static_cast<uint8_t>(bytes[i]) << 16;
        if (left == 2) v |= static_cast<uint8_t>(bytes[i + 1]) << 8;
        out += kDigits[(v >> 18) & 63];
        out += kDigits[(v >> 12) & 63];
        out += left == 2 ? kDigits[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    host::Log::SetStderr(false);
    TheStore();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    Store& store = TheStore();
    std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::string stored = (data[0] & 1) ? Base64(rest) : std::string(rest);
    store.plain.SetString(store.textName, stored);
    store.plain.SetString(store.numberName, stored);
    (void)store.secure.GetString("nickname", "none");
    (void)store.secure.GetInt("coins", -1);
    (void)store.secure.HasKey("nickname");
    host::Log::ClearRecent();
    return 0;
}
