#pragma once
// How the content rules read a text across the editions' scripts (Latin with its diacritics,
// Greek, Cyrillic, Vietnamese): code points out of UTF-8, case and diacritics folded for
// comparison, the words of a text, and what kind of answer a right answer is.

#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class ContentText {
 public:
    enum class AnswerKind { Number, Year, Name, Other };

    // The code points of `text`; a byte that starts no valid sequence reads as itself.
    static std::vector<char32_t> Decode(std::string_view text);
    static void Encode(char32_t cp, std::string& out);
    static size_t Characters(std::string_view text);

    // Lower case without diacritics ("Đà Nẵng" and "da nang" fold alike, "Ὀδυσσεύς" and
    // "οδυσσευς" too), punctuation and symbols as blanks: the words as a player would say them.
    static std::vector<std::string> Words(std::string_view text);
    // The words joined by single spaces.
    static std::string Fold(std::string_view text);

    static bool IsUpper(char32_t cp);

    // A bare number is digits alone, perhaps grouped ("1 000", "10,000", "3.14", "-40"): a
    // year, a count, an atomic number. A year is a bare whole number from 1000 to 2100.
    static bool IsBareNumber(std::string_view text);
    // The folded words of `text` written in lower case: what an edition uses as common words.
    static std::vector<std::string> LowerCaseWords(std::string_view text);
    // Number and Year for bare numbers; Name when the first word starts with a capital letter
    // and so does every word of four or more letters ("Marie Curie", "Rio de Janeiro"), unless it
    // is one word that `commonWords` (folded) holds: "Yellow" where the edition writes "yellow"
    // elsewhere. A German noun the edition never writes in lower case counts as a name.
    // Other for the rest.
    static AnswerKind KindOf(std::string_view answer,
                             const std::set<std::string>& commonWords = {});
    static const char* KindName(AnswerKind kind);
};
