#pragma once
// Every amount the player sees, written in the edition's fixed currency format: symbol,
// its side and spacing, and the group separator every three digits, with no decimals.
// The formats are the game's own table, not the machine's locale data, so a screenshot
// reads the same on every device.

#include <cstdint>
#include <string>
#include <string_view>

class MoneyFormatter {
 public:
    // In the running edition (Localisation's curLang).
    static std::string GetMoneyString(int64_t money);
    // `money` is a stored 64-bit total in decimal text.
    static std::string GetMoneyStringFromString(std::string_view money);

    // The same for an explicit edition code ("EN", "RU", "TRI", ...). A code outside the
    // eighteen editions is written as "EN" is.
    static std::string GetMoneyString(int64_t money, std::string_view code);
    // A text that is not a decimal 64-bit integer is logged and shown as 0: a corrupt
    // total must not put garbage or a made-up number on screen.
    static std::string GetMoneyStringFromString(std::string_view money, std::string_view code);

    // Checked parse of a decimal 64-bit integer (optional leading '-', digits only, no
    // spaces); false on an empty, non-numeric or out-of-range text.
    static bool ParseAmount(std::string_view text, int64_t& out);
    static bool IsKnownCode(std::string_view code);
};
