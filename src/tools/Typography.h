#pragma once
// The typography an edition's texts follow where its language has a rule that can be
// checked by reading: the quotation marks it uses, and in French the no-break space that
// keeps "?", "!", ":" and ";" and the insides of « » on the line of the word they belong to.

#include <string>
#include <string_view>
#include <vector>

class Typography {
 public:
    // An opening and a closing quotation mark.
    struct Pair {
        char32_t open, close;
    };
    struct Problem {
        bool warning = false;
        std::string rule;  // "quotes", "quote-balance", "french-spacing"
        std::string message;
    };

    // The double quotation marks of each edition, outer pair first; empty for a code the
    // table does not know, whose quotes go unchecked.
    static std::vector<Pair> QuotesFor(std::string_view edition);
    static bool WantsFrenchSpacing(std::string_view edition);

    // What `text` breaks of the edition's typography.
    static std::vector<Problem> Check(std::string_view edition, std::string_view text);

    // "“…”, ‘…’" for messages and help.
    static std::string Describe(const std::vector<Pair>& pairs);
};
