/*
 * Reads single form fields and turns bad input into an ApiError 400 whose message quotes the field
 * name. Text, Integer and Edition each start from Raw, which insists on exactly one occurrence,
 * and then apply their own checks to that string. Nothing is cached, so a field can be read twice
 * under different rules. The reader holds only a reference to the request, which must outlive it.
 */
#include "webservice/FormReader.h"

#include <charconv>

#include "webservice/Editions.h"

namespace server {
namespace {

std::string Quoted(const char* name) { return std::string("\"") + name + "\""; }

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

// Decodes one sequence at a time: the lead byte gives the number of continuation bytes and the top
// bits, and each continuation byte adds six more. E2 82 AC, for example, builds 0x2, then 0x82,
// then 0x20AC.
bool FormReader::ValidUtf8(const std::string& text) {
    size_t i = 0;
    while (i < text.size()) {
        auto c = static_cast<unsigned char>(text[i]);
        size_t extra = 0;
        uint32_t code = 0;
        if (c < 0x80) {
            ++i;
            continue;
        }
        if ((c & 0xE0) == 0xC0) {
            extra = 1;
            code = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            code = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            code = c & 0x07;
        } else {
            return false;
        }
        // i + extra is the last byte the sequence needs, so one cut off by the end of the text is
        // refused before it is read.
        if (i + extra >= text.size()) return false;
        for (size_t k = 1; k <= extra; ++k) {
            auto n = static_cast<unsigned char>(text[i + k]);
            if ((n & 0xC0) != 0x80) return false;
            code = (code << 6) | (n & 0x3F);
        }
        // Overlong forms, surrogates and code points past Unicode's end.
        static constexpr uint32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
        // C0 80 decodes to 0, below the two-byte minimum of 0x80, and is refused.
        if (code < kMinimum[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

std::string FormReader::Raw(const char* name) const {
    size_t count = request_.http.get_param_value_count(name);
    if (count == 0) throw ApiError(400, Quoted(name) + " is missing");
    if (count > 1) throw ApiError(400, Quoted(name) + " is given more than once");
    return request_.http.get_param_value(name);
}

std::string FormReader::Text(const char* name, size_t maxBytes, bool allowEmpty,
                             bool multiLine) const {
    std::string value = Raw(name);
    if (!ValidUtf8(value)) throw ApiError(400, Quoted(name) + " is not UTF-8 text");
    // This runs before trimming, so a line break at the end of a single-line field is refused, not
    // trimmed away.
    for (char ch : value) {
        auto c = static_cast<unsigned char>(ch);
        bool lineBreak = c == '\n' || c == '\r' || c == '\t';
        if ((c < 0x20 && !(multiLine && lineBreak)) || c == 0x7F)
            throw ApiError(400, Quoted(name) + " holds a control character");
    }
    size_t first = 0;
    size_t last = value.size();
    while (first < last && Blank(value[first])) ++first;
    while (last > first && Blank(value[last - 1])) --last;
    value = value.substr(first, last - first);
    if (value.size() > maxBytes)
        throw ApiError(400,
                       Quoted(name) + " is longer than " + std::to_string(maxBytes) + " bytes");
    if (value.empty() && !allowEmpty) throw ApiError(400, Quoted(name) + " is empty");
    return value;
}

int64_t FormReader::Integer(const char* name, int64_t min, int64_t max) const {
    std::string value = Raw(name);
    int64_t parsed = 0;
    const char* end = value.data() + value.size();
    auto [stop, ec] = std::from_chars(value.data(), end, parsed);
    // from_chars skips no blanks and must stop at the end, so " 5" and "5x" fail, as does a value
    // beyond 64 bits.
    if (value.empty() || ec != std::errc() || stop != end || value[0] == '+')
        throw ApiError(400, Quoted(name) + " must be a whole number");
    if (parsed < min || parsed > max)
        throw ApiError(400, Quoted(name) + " must be between " + std::to_string(min) + " and " +
                                std::to_string(max));
    return parsed;
}

std::string FormReader::Edition(const char* name) const {
    std::string value = Raw(name);
    if (!Editions::Known(value)) throw ApiError(400, Quoted(name) + " is not an edition code");
    return value;
}

}  // namespace server
