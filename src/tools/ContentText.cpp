/*
 * Reads UTF-8 texts as words that compare alike across scripts, and sorts answers into kinds.
 * Decode yields code points, FoldInto turns each into base letters, a blank or nothing, and the
 * blanks mark where words end for Words, LowerCaseWords and KindOf alike. Capitals are tested on
 * the unfolded code points, because folding removes case. KindOf tries IsBareNumber first and
 * looks at capitals only when that fails. Nothing is kept between calls.
 */
#include "tools/ContentText.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

#include "host/utf8.h"

namespace {

// Latin-1 Supplement and Latin Extended-A, U+00C0 to U+017F: each letter's base letter, or
// '*' for the few that fold to two letters and '.' for what is no letter.
constexpr std::string_view kLatinBase =
    "aaaaaa*ceeeeiiiidnooooo.ouuuuy**"   // C0-DF
    "aaaaaa*ceeeeiiiidnooooo.ouuuuy*y"   // E0-FF
    "aaaaaaccccccccddddeeeeeeeeeegggg"   // 100-11F
    "gggghhhhiiiiiiiiii**jjkkklllllll"   // 120-13F
    "lllnnnnnnnnnoooooo**rrrrrrssssss"   // 140-15F
    "ssttttttuuuuuuuuuuuuwwyyyzzzzzzs";  // 160-17F

// The table is indexed by cp - 0xC0 and needs one character for each of the 192 code points; a
// missing one would shift every letter after it.
static_assert(kLatinBase.size() == 0x180 - 0xC0);

// Appends nothing, one character or two for a code point. Callers rely on the difference: a single
// blank ends a word, while an empty result leaves the current word open.
void FoldInto(char32_t cp, std::u32string& out) {
    if (cp < 0x80) {
        if (std::isalnum(static_cast<int>(cp)))
            out += static_cast<char32_t>(std::tolower(static_cast<int>(cp)));
        else
            out += U' ';
        return;
    }
    // With the mark dropped, "e" followed by U+0301 folds to the same "e" as the single code point
    // U+00E9.
    if (cp >= 0x300 && cp <= 0x36F) return;  // combining marks: the diacritic alone
    if (cp >= 0xC0 && cp <= 0x17F) {
        const char base = kLatinBase[cp - 0xC0];
        if (base == '.') {
            out += U' ';
        } else if (base != '*') {
            out += static_cast<char32_t>(base);
        } else {
            // The letters marked '*' are spelt out as two, so "Straße" folds to "strasse".
            switch (cp) {
                case 0xC6:
                case 0xE6:
                    out += U"ae";
                    break;
                case 0xDE:
                case 0xFE:
                    out += U"th";
                    break;
                case 0xDF:
                    out += U"ss";
                    break;
                case 0x132:
                case 0x133:
                    out += U"ij";
                    break;
                case 0x152:
                case 0x153:
                    out += U"oe";
                    break;
                default:
                    out += U' ';
            }
        }
        return;
    }
    // ASCII has returned above, so the first test covers U+0080..U+00BF, the no-break space among
    // them. The typographic apostrophe U+2019 becomes a blank just as the ASCII one does, so both
    // spellings of "l'eau" give "l" and "eau".
    if (cp < 0xC0 || cp == 0xD7 || cp == 0xF7 || (cp >= 0x2000 && cp <= 0x2BFF) ||
        (cp >= 0x3000 && cp <= 0x303F)) {
        out += U' ';  // blanks, punctuation, symbols
        return;
    }
    // These Vietnamese and Romanian letters lie beyond U+017F, where the table ends.
    if (cp == 0x1A0 || cp == 0x1A1) return void(out += U'o');
    if (cp == 0x1AF || cp == 0x1B0) return void(out += U'u');
    if (cp >= 0x218 && cp <= 0x219) return void(out += U's');
    if (cp >= 0x21A && cp <= 0x21B) return void(out += U't');
    if (cp >= 0x1EA0 && cp <= 0x1EF9) {  // Vietnamese letters with tone marks
        // The block runs through a, e, i, o, u and y in that order, so an upper bound is enough
        // for each: U+1EC7 is past 1EB7 and within 1EC7, hence "e".
        if (cp <= 0x1EB7) return void(out += U'a');
        if (cp <= 0x1EC7) return void(out += U'e');
        if (cp <= 0x1ECB) return void(out += U'i');
        if (cp <= 0x1EE3) return void(out += U'o');
        if (cp <= 0x1EF1) return void(out += U'u');
        return void(out += U'y');
    }
    // Folding final sigma to σ lets capitals match small letters: "ΟΔΟΣ" and "οδός" both become
    // "οδοσ".
    switch (cp) {  // Greek with tonos or dialytika, final sigma
        case 0x386:
        case 0x3AC:
            return void(out += U'α');
        case 0x388:
        case 0x3AD:
            return void(out += U'ε');
        case 0x389:
        case 0x3AE:
            return void(out += U'η');
        case 0x38A:
        case 0x3AA:
        case 0x3AF:
        case 0x390:
        case 0x3CA:
            return void(out += U'ι');
        case 0x38C:
        case 0x3CC:
            return void(out += U'ο');
        case 0x38E:
        case 0x3AB:
        case 0x3CD:
        case 0x3B0:
        case 0x3CB:
            return void(out += U'υ');
        case 0x38F:
        case 0x3CE:
            return void(out += U'ω');
        case 0x3C2:
            return void(out += U'σ');
        default:
            break;
    }
    if (cp >= 0x391 && cp <= 0x3A9) return void(out += static_cast<char32_t>(cp + 0x20));
    // Ё and Й must be caught before the two Cyrillic ranges below, which would otherwise lower
    // them to ё and й and keep them apart from е and и.
    if (cp == 0x401 || cp == 0x451) return void(out += U'е');  // ё as е
    if (cp == 0x419 || cp == 0x439) return void(out += U'и');  // й as и
    if (cp >= 0x410 && cp <= 0x42F) return void(out += static_cast<char32_t>(cp + 0x20));
    // This row of capitals lies 0x50 below its small letters, not 0x20: U+0404 becomes U+0454.
    if (cp >= 0x400 && cp <= 0x40F) return void(out += static_cast<char32_t>(cp + 0x50));
    if (cp == 0x131) return void(out += U'i');
    // Small letters without a diacritic rule, and scripts not treated above, pass unchanged.
    out += cp;
}

std::string Utf8(const std::u32string& text) {
    std::string out;
    for (char32_t cp : text) ContentText::Encode(cp, out);
    return out;
}

}  // namespace

std::vector<char32_t> ContentText::Decode(std::string_view text) {
    std::vector<char32_t> out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        // The high bits of the lead byte give the length of the sequence; 0 marks a byte that
        // cannot start one, such as a stray continuation byte.
        size_t length = b < 0x80         ? 1
                        : (b >> 5) == 6  ? 2
                        : (b >> 4) == 14 ? 3
                        : (b >> 3) == 30 ? 4
                                         : 0;
        char32_t cp = length == 1   ? b
                      : length == 2 ? (b & 0x1F)
                      : length == 3 ? (b & 0x0F)
                                    : (b & 0x07);
        // The length is checked against the end of the text before any continuation byte is read.
        bool ok = length != 0 && i + length <= text.size();
        for (size_t k = 1; ok && k < length; ++k) {
            const auto c = static_cast<unsigned char>(text[i + k]);
            ok = (c & 0xC0) == 0x80;
            // Each continuation byte adds six bits: C3 A9 starts as 0x03, and 0x03 << 6 with 0x29
            // gives U+00E9.
            cp = (cp << 6) | (c & 0x3F);
        }
        // Only one byte is used up on failure, so the valid text after it survives: C3 followed by
        // "A" gives U+00C3 and then "A".
        if (!ok) {
            out.push_back(b);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += length;
    }
    return out;
}

void ContentText::Encode(char32_t cp, std::string& out) { host::Utf8::Append(cp, out); }

// Counts the bytes that do not continue a sequence, without decoding: "né" has three bytes and
// counts as 2. A combining mark counts as a character of its own.
size_t ContentText::Characters(std::string_view text) {
    return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

std::vector<std::string> ContentText::Words(std::string_view text) {
    std::u32string folded;
    for (char32_t cp : Decode(text)) FoldInto(cp, folded);
    std::vector<std::string> out;
    std::u32string word;
    // The added blank closes the last word, and the test for an empty word keeps runs of blanks
    // from producing empty entries.
    for (char32_t cp : folded + U" ") {
        if (cp != U' ') {
            word += cp;
        } else if (!word.empty()) {
            out.push_back(Utf8(word));
            word.clear();
        }
    }
    return out;
}

std::string ContentText::Fold(std::string_view text) {
    std::string out;
    for (const std::string& w : Words(text)) out += (out.empty() ? "" : " ") + w;
    return out;
}

bool ContentText::IsUpper(char32_t cp) {
    if (cp < 0x80) return cp >= 'A' && cp <= 'Z';
    // Capitals fill this range except for U+00D7, the multiplication sign.
    if (cp >= 0xC0 && cp <= 0xDE) return cp != 0xD7;
    if (cp >= 0x100 && cp <= 0x17F) {
        // Latin Extended-A pairs capital and small letters, even first, except in the run
        // U+0139..U+0148 and U+0179..U+017E, where the odd one is the capital; U+0138 and
        // U+0149 have no capital.
        if (cp == 0x138 || cp == 0x149 || cp == 0x17F) return false;
        if ((cp >= 0x139 && cp <= 0x148) || (cp >= 0x179 && cp <= 0x17E)) return cp % 2 == 1;
        if (cp == 0x178) return true;
        return cp % 2 == 0;
    }
    if (cp == 0x1A0 || cp == 0x1AF || cp == 0x218 || cp == 0x21A) return true;
    // Capitals are the even ones here: U+1EA4 is Ấ, U+1EA5 is ấ.
    if (cp >= 0x1EA0 && cp <= 0x1EF9) return cp % 2 == 0;
    // U+038B, U+038D and, below, U+03A2 are unassigned gaps among the Greek capitals.
    if (cp == 0x386 || (cp >= 0x388 && cp <= 0x38F && cp != 0x38B && cp != 0x38D)) return true;
    if (cp >= 0x391 && cp <= 0x3AB) return cp != 0x3A2;
    return cp >= 0x400 && cp <= 0x42F;
}

bool ContentText::IsBareNumber(std::string_view text) {
    const std::vector<char32_t> cps = Decode(text);
    size_t begin = 0, end = cps.size();
    while (begin < end && (cps[begin] == U' ' || cps[begin] == 0xA0 || cps[begin] == 0x202F))
        ++begin;
    while (end > begin && (cps[end - 1] == U' ' || cps[end - 1] == 0xA0 || cps[end - 1] == 0x202F))
        --end;
    // One sign is allowed, after trimming. Moving `begin` past it makes the loop refuse a
    // separator straight after the sign, so "-40" passes and "- 40" does not.
    if (begin < end && (cps[begin] == U'-' || cps[begin] == 0x2212 || cps[begin] == U'+')) ++begin;
    bool digit = false;
    for (size_t i = begin; i < end; ++i) {
        const char32_t cp = cps[i];
        if (cp >= U'0' && cp <= U'9') {
            digit = true;
            continue;
        }
        // A separator between digits groups them or marks the decimals.
        const bool separator = cp == U' ' || cp == U',' || cp == U'.' || cp == U'\'' ||
                               cp == 0xA0 || cp == 0x202F || cp == 0x2009;
        // A separator needs a digit after it, which also rules out two in a row: "1,,000" fails at
        // the first comma, "5." at the end and ".5" at the start. Group sizes are not checked, so
        // "1,2" passes.
        if (!separator || i == begin || i + 1 == end || !(cps[i + 1] >= U'0' && cps[i + 1] <= U'9'))
            return false;
    }
    // False for an empty text or a sign alone, which get through the loop without a digit.
    return digit;
}

std::vector<std::string> ContentText::LowerCaseWords(std::string_view text) {
    std::vector<std::string> out;
    const std::vector<char32_t> cps = Decode(text);
    std::u32string word;
    bool lower = false;
    // The loop runs one step past the end to close the last word; cps[i] is not read in that step.
    for (size_t i = 0; i <= cps.size(); ++i) {
        std::u32string f;
        if (i < cps.size()) FoldInto(cps[i], f);
        if (i == cps.size() || f == U" ") {
            if (lower && !word.empty()) out.push_back(Utf8(word));
            word.clear();
            continue;
        }
        // The first code point that folds to something decides for the whole word, so "iPhone"
        // counts as lower case, while a word led by a digit does not.
        if (word.empty() && !f.empty())
            lower = !IsUpper(cps[i]) && !(cps[i] >= U'0' && cps[i] <= U'9');
        word += f;
    }
    return out;
}

ContentText::AnswerKind ContentText::KindOf(std::string_view answer,
                                            const std::set<std::string>& commonWords) {
    if (IsBareNumber(answer)) {
        const std::vector<char32_t> cps = Decode(answer);
        std::string digits;
        bool plain = true;
        for (char32_t cp : cps) {
            if (cp >= U'0' && cp <= U'9')
                digits += static_cast<char>(cp);
            else
                plain = false;
        }
        // With exactly four digits on both sides, comparing strings gives the numeric order.
        // "1969" is a Year; "1 969", "-1969", "0999" and "2101" are Numbers.
        if (plain && digits.size() == 4 && digits >= "1000" && digits <= "2100")
            return AnswerKind::Year;
        return AnswerKind::Number;
    }
    // Words split at what folds to a blank; a word's letters are what folds to a letter.
    const std::vector<char32_t> cps = Decode(answer);
    bool first = true;
    size_t words = 0;
    for (size_t i = 0; i < cps.size();) {
        std::u32string f;
        FoldInto(cps[i], f);
        if (f == U" " || f.empty()) {
            ++i;
            continue;
        }
        const char32_t lead = cps[i];
        size_t letters = 0;
        // Starts again at the lead itself, so it is counted too, and stops on the blank after the
        // word. Combining marks add nothing, so a decomposed accent does not push a short word to
        // the four-letter limit.
        for (; i < cps.size(); ++i) {
            f.clear();
            FoldInto(cps[i], f);
            if (f == U" ") break;
            letters += f.empty() ? 0 : 1;
        }
        const bool digit = lead >= U'0' && lead <= U'9';
        // A name leads with a capital ("Apollo 11", not "8 km"); a long word in lower case
        // ("river", "the oldest") makes a description of it.
        if (first ? !IsUpper(lead) : (!digit && letters >= 4 && !IsUpper(lead)))
            return AnswerKind::Other;
        first = false;
        ++words;
    }
    // An answer of punctuation alone has no words and would otherwise end up as a Name.
    if (words == 0) return AnswerKind::Other;
    // The set holds folded words, so the answer is folded before the lookup: "Yellow" is found as
    // "yellow". With the default empty set this test changes nothing.
    if (words == 1 && commonWords.count(Fold(answer))) return AnswerKind::Other;
    return AnswerKind::Name;
}

// ContentReport::Json uses these strings as keys, so renaming one changes the JSON it writes.
const char* ContentText::KindName(AnswerKind kind) {
    switch (kind) {
        case AnswerKind::Number:
            return "number";
        case AnswerKind::Year:
            return "year";
        case AnswerKind::Name:
            return "name";
        case AnswerKind::Other:
            return "other";
    }
    return "other";
}
