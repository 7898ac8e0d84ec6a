/*
 * These helpers let a store test look at a file's bytes from outside the store, or put other bytes
 * in their place. A value can be decoded, altered, encoded again and written back.
 */
#pragma once
// Small helpers for the store tests: a scratch folder, a log recorder, whole-file reads and
// writes, and base64 so tests can alter sealed values the way an editor of the file would.

#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "support/LogCapture.h"
#include "support/TempFolder.h"

namespace stores_test {

class TempFolder : public test_support::TempFolder {
 public:
    TempFolder() : test_support::TempFolder("stores") {}
};

using LogRecorder = test_support::LogCapture;

// Binary mode keeps every byte as it is on disk. A file that cannot be opened reads as an empty
// string, the same as an empty file.
inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline constexpr std::string_view kBase64 =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Three bytes become four characters. One byte left over, such as "A" (0x41), gives "QQ==", and
// two left over give three characters and one "=".
inline std::string Base64Encode(std::string_view bytes) {
    std::string out;
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        unsigned n = static_cast<unsigned char>(bytes[i]) << 16 |
                     static_cast<unsigned char>(bytes[i + 1]) << 8 |
                     static_cast<unsigned char>(bytes[i + 2]);
        for (int s = 18; s >= 0; s -= 6) out += kBase64[(n >> s) & 63];
    }
    size_t rest = bytes.size() - i;
    if (rest > 0) {
        unsigned n = static_cast<unsigned char>(bytes[i]) << 16;
        if (rest == 2) n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += kBase64[(n >> 18) & 63];
        out += kBase64[(n >> 12) & 63];
        out += rest == 2 ? kBase64[(n >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// Stops at the first "=" and returns an empty string on a character outside the alphabet, line
// breaks included.
inline std::string Base64Decode(std::string_view text) {
    std::string out;
    unsigned acc = 0;
    int bits = 0;
    for (char c : text) {
        if (c == '=') break;
        size_t v = kBase64.find(c);
        if (v == std::string_view::npos) return {};
        // Old bits shift out of the top of acc, which is harmless because only the lowest bits are
        // still to be read.
        acc = (acc << 6) | static_cast<unsigned>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((acc >> bits) & 0xff);
        }
    }
    return out;
}

}  // namespace stores_test
