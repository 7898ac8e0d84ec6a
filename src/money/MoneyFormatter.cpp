#include "money/MoneyFormatter.h"

#include <charconv>
#include <mutex>
#include <set>

#include "host/log.h"
#include "localisation/Localisation.h"

namespace {

struct MoneyFormat {
    std::string_view code;
    std::string_view prefix;     // symbol before the digits, with its space if any
    std::string_view suffix;     // symbol after the digits, with its space if any
    std::string_view separator;  // between groups of three digits
};

// The separators the table calls no-break are U+00A0 (not the narrow U+202F that newer
// locale data use for French); the space beside a symbol is an ordinary space.
constexpr std::string_view kNbsp = "\u00A0";

// clang-format off
constexpr MoneyFormat kFormats[] = {
    {"EN",  "$",   "",     ","},
    {"GB",  "£",   "",     ","},
    {"DE",  "",    " €",   "."},
    {"ES",  "",    " €",   "."},
    {"CO",  "$",   "",     "."},
    {"FR",  "",    " €",   kNbsp},
    {"GR",  "",    "€",    "."},
    {"IT",  "€ ",  "",     "."},
    {"PR",  "",    " €",   "."},
    {"BR",  "R$ ", "",     "."},
    {"NL",  "€ ",  "",     "."},
    {"PL",  "",    " zł",  kNbsp},
    {"RO",  "",    " lei", "."},
    {"HU",  "",    " Ft",  kNbsp},
    {"RU",  "",    "р.",   kNbsp},
    {"TRI", "",    " TL",  "."},
    {"VIE", "",    " đ",   "."},
    {"CZ",  "",    " Kč",  kNbsp},
};
// clang-format on

const MoneyFormat* FindFormat(std::string_view code) {
    for (const auto& f : kFormats)
        if (f.code == code) return &f;
    return nullptr;
}

// Reported once per code: the ladder window formats fifteen amounts at a time and the log
// would drown in the same line.
void ReportUnknownCode(std::string_view code) {
    static std::mutex mutex;
    static std::set<std::string, std::less<>> reported;
    std::lock_guard<std::mutex> lock(mutex);
    if (reported.contains(code)) return;
    reported.emplace(code);
    host::Log::Warning("MoneyFormatter", "no money format for edition \"" + std::string(code) +
                                             "\"; amounts are written as in \"EN\"");
}

std::string CurrentCode() {
    return Localisation::_instance ? Localisation::_instance->curLang : std::string();
}

}  // namespace

bool MoneyFormatter::IsKnownCode(std::string_view code) { return FindFormat(code) != nullptr; }

bool MoneyFormatter::ParseAmount(std::string_view text, int64_t& out) {
    if (text.empty()) return false;
    int64_t value = 0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    auto [end, ec] = std::from_chars(first, last, value);
    if (ec != std::errc() || end != last) return false;
    out = value;
    return true;
}

std::string MoneyFormatter::GetMoneyString(int64_t money, std::string_view code) {
    const MoneyFormat* format = FindFormat(code);
    if (!format) {
        ReportUnknownCode(code);
        format = &kFormats[0];
    }

    // The magnitude as unsigned so that the most negative value has one too.
    uint64_t magnitude =
        money < 0 ? 0 - static_cast<uint64_t>(money) : static_cast<uint64_t>(money);
    char digits[24];
    auto [end, ec] = std::to_chars(digits, digits + sizeof digits, magnitude);
    (void)ec;  // 20 digits always fit
    const std::string_view text(digits, static_cast<size_t>(end - digits));

    std::string out;
    out.reserve(text.size() + text.size() / 3 * format->separator.size() + 8);
    // Negative amounts do not occur in play; if one ever does, the sign leads the symbol.
    if (money < 0) out += '-';
    out += format->prefix;
    for (size_t i = 0; i < text.size(); ++i) {
        if (i > 0 && (text.size() - i) % 3 == 0) out += format->separator;
        out += text[i];
    }
    out += format->suffix;
    return out;
}

std::string MoneyFormatter::GetMoneyStringFromString(std::string_view money,
                                                     std::string_view code) {
    int64_t value = 0;
    if (!ParseAmount(money, value)) {
        // A corrupt total can be any length; a short prefix is enough to recognise it.
        std::string shown(money.substr(0, 32));
        if (money.size() > shown.size()) shown += "...";
        host::Log::Error("MoneyFormatter",
                         "\"" + shown + "\" is not a 64-bit decimal amount; shown as 0");
        value = 0;
    }
    return GetMoneyString(value, code);
}

std::string MoneyFormatter::GetMoneyString(int64_t money) {
    return GetMoneyString(money, CurrentCode());
}

std::string MoneyFormatter::GetMoneyStringFromString(std::string_view money) {
    return GetMoneyStringFromString(money, CurrentCode());
}
