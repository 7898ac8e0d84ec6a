/*
 * Checks a text's double quotation marks and French spacing against its edition. The text is
 * decoded to code points, so positions and neighbours are characters and not bytes. The quote
 * check looks for a foreign mark first and tests nesting only when there is none, while the
 * spacing check runs on its own, so one text can draw problems from both. The messages quote the
 * surrounding characters to make the place findable.
 */
#include "tools/Typography.h"

#include <algorithm>
#include <map>

#include "tools/ContentText.h"

namespace {

constexpr char32_t kStraight = U'"';
constexpr char32_t kNoBreak = 0xA0, kNarrowNoBreak = 0x202F;

// Every double quotation mark a text might use, of any language.
bool IsDoubleQuote(char32_t cp) {
    return cp == kStraight || cp == U'«' || cp == U'»' || cp == U'„' || cp == U'“' || cp == U'”' ||
           cp == U'‟';
}

// Either width satisfies the spacing rule.
bool IsNoBreak(char32_t cp) { return cp == kNoBreak || cp == kNarrowNoBreak; }
bool IsDigit(char32_t cp) { return cp >= U'0' && cp <= U'9'; }

std::string Char(char32_t cp) {
    std::string out;
    ContentText::Encode(cp, out);
    return out;
}

// Shows up to twelve characters before the place, the one at it and three after: position 20 shows
// 8 to 23. The dots appear only on a side where text was cut.
std::string Around(const std::vector<char32_t>& cps, size_t at) {
    // A few characters either side, so the place can be found in a long text.
    const size_t from = at > 12 ? at - 12 : 0, to = std::min(cps.size(), at + 4);
    std::string out = "\"";
    if (from > 0) out += "...";
    for (size_t i = from; i < to; ++i) ContentText::Encode(cps[i], out);
    if (to < cps.size()) out += "...";
    return out + "\"";
}

}  // namespace

// The table is built once, on the first call, and the caller gets a copy of the row. Codes match
// exactly, so "fr" finds nothing.
std::vector<Typography::Pair> Typography::QuotesFor(std::string_view edition) {
    static const std::map<std::string_view, std::vector<Pair>> table = {
        {"EN", {{U'“', U'”'}}},
        {"GB", {{U'“', U'”'}}},
        {"BR", {{U'“', U'”'}}},
        {"PR", {{U'“', U'”'}}},
        {"TRI", {{U'“', U'”'}}},
        {"VIE", {{U'“', U'”'}}},
        {"FR", {{U'«', U'»'}, {U'“', U'”'}}},
        {"RU", {{U'«', U'»'}, {U'„', U'“'}}},
        {"GR", {{U'«', U'»'}, {U'“', U'”'}}},
        {"IT", {{U'«', U'»'}, {U'“', U'”'}}},
        {"ES", {{U'«', U'»'}, {U'“', U'”'}}},
        {"CO", {{U'«', U'»'}, {U'“', U'”'}}},
        {"DE", {{U'„', U'“'}}},
        {"CZ", {{U'„', U'“'}}},
        {"PL", {{U'„', U'”'}, {U'«', U'»'}}},
        {"RO", {{U'„', U'”'}, {U'«', U'»'}}},
        {"HU", {{U'„', U'”'}}},
        {"NL", {{U'„', U'”'}}},
    };
    auto it = table.find(edition);
    return it == table.end() ? std::vector<Pair>{} : it->second;
}

bool Typography::WantsFrenchSpacing(std::string_view edition) { return edition == "FR"; }

std::string Typography::Describe(const std::vector<Pair>& pairs) {
    std::string out;
    for (const Pair& p : pairs)
        out += (out.empty() ? "" : ", ") + Char(p.open) + "..." + Char(p.close);
    return out;
}

// A code without a row skips the quote check, and one other than FR skips the spacing check, so an
// unknown edition yields no problems.
std::vector<Typography::Problem> Typography::Check(std::string_view edition,
                                                   std::string_view text) {
    std::vector<Problem> out;
    const std::vector<char32_t> cps = ContentText::Decode(text);
    const std::vector<Pair> pairs = QuotesFor(edition);

    if (!pairs.empty()) {
        // Marks of another language first: where one shows, which mark closes which is that
        // language's and cannot be read with this edition's pairs.
        size_t foreign = cps.size();
        // The size of the text stands for "none found"; the loop stops at the first foreign mark,
        // so one problem is reported however many there are.
        for (size_t i = 0; i < cps.size() && foreign == cps.size(); ++i) {
            if (!IsDoubleQuote(cps[i])) continue;
            const bool own = std::any_of(pairs.begin(), pairs.end(), [&](const Pair& p) {
                return p.open == cps[i] || p.close == cps[i];
            });
            if (!own) foreign = i;
        }
        // With a foreign mark present the balance is not judged at all.
        if (foreign < cps.size()) {
            out.push_back(
                {false, "quotes",
                 (cps[foreign] == kStraight ? std::string("a straight quote")
                                            : "the quotation mark " + Char(cps[foreign])) +
                     " at " + Around(cps, foreign) + "; this edition quotes with " +
                     Describe(pairs)});
        } else {
            // Nested pairs close in the order they opened. A mark that is both a pair's
            // closing and another's opening (German “ closes „ ... “) closes when it can.
            std::vector<Pair> open;
            // `open` is a stack of the pairs not yet closed. In Russian «a „b“ c» it grows to two,
            // “ takes off the inner pair and » the outer one.
            for (size_t i = 0; i < cps.size(); ++i) {
                if (!IsDoubleQuote(cps[i])) continue;
                // Closing is tried before opening, and only against the innermost pair, so crossed
                // quotations are caught.
                if (!open.empty() && open.back().close == cps[i]) {
                    open.pop_back();
                    continue;
                }
                auto opener = std::find_if(pairs.begin(), pairs.end(),
                                           [&](const Pair& p) { return p.open == cps[i]; });
                if (opener != pairs.end()) {
                    open.push_back(*opener);
                    continue;
                }
                out.push_back({false, "quote-balance",
                               Char(cps[i]) + " at " + Around(cps, i) + " closes no quotation"});
                // Checking ends at the first stray mark. Emptying the stack keeps the pairs still
                // open from being reported as unclosed too. In English “a”” the third mark is the
                // stray one.
                open.clear();
                break;
            }
            // Only the innermost open pair is named, even when several are unclosed.
            if (!open.empty())
                out.push_back(
                    {false, "quote-balance",
                     Char(open.back().open) + " is never closed by " + Char(open.back().close)});
        }
    }

    if (WantsFrenchSpacing(edition)) {
        // All misses share one problem: it gives their number and shows the first place.
        size_t count = 0, first = 0;
        auto miss = [&](size_t at) {
            if (count++ == 0) first = at;
        };
        for (size_t i = 0; i < cps.size(); ++i) {
            const char32_t cp = cps[i];
            const bool high = cp == U'?' || cp == U'!' || cp == U':' || cp == U';';
            // A mark that opens the text has nothing before it and passes.
            if (high && i > 0) {
                const char32_t before = cps[i - 1];
                // "?!" and "…!" share one space; "10:30" and "1:25 000" take none.
                const bool paired = before == U'?' || before == U'!' || before == U'…';
                // Needs a digit on both sides, so "10:30" passes while "10: 30" is a miss.
                const bool numeric = (cp == U':' || cp == U';') && IsDigit(before) &&
                                     i + 1 < cps.size() && IsDigit(cps[i + 1]);
                if (!IsNoBreak(before) && !paired && !numeric) miss(i);
            }
            // A « at the end of the text is a miss, as is a » at its start. With plain spaces, «
            // oui » counts two misses, one for each mark.
            if (cp == U'«' && (i + 1 >= cps.size() || !IsNoBreak(cps[i + 1]))) miss(i);
            if (cp == U'»' && (i == 0 || !IsNoBreak(cps[i - 1]))) miss(i);
        }
        // `first` has a meaning only once something was counted.
        if (count > 0)
            out.push_back({false, "french-spacing",
                           std::to_string(count) + (count == 1 ? " place wants" : " places want") +
                               " a no-break space (U+202F, or at least U+00A0), first " +
                               Char(cps[first]) + " at " + Around(cps, first)});
    }
    return out;
}
