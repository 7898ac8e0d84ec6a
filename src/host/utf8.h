#pragma once
// UTF-8 as the game's texts are stored: one code point written out as its bytes.

#include <string>

namespace host {

class Utf8 {
 public:
    // Appends `cp` (at most U+10FFFF) to `out` in one to four bytes.
    static void Append(char32_t cp, std::string& out);
};

}  // namespace host
