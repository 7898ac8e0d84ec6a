#pragma once
// The editions a picture test draws. The ordinary build draws every edition, so every text of
// every edition is measured in its font. The sanitizer build checks the drawing code's memory
// and behaviour, which four editions exercise completely (the Latin face, the Lato faces of
// Greek and Russian, and Vietnamese with its stacked accents and longest texts) at a quarter
// of the cost.

#include <string>
#include <vector>

namespace test_support {

inline const std::vector<std::string>& PictureEditions() {
#if defined(__SANITIZE_ADDRESS__)
    static const std::vector<std::string> editions = {"EN", "RU", "GR", "VIE"};
#else
    static const std::vector<std::string> editions = {"EN", "BR", "CO", "CZ", "DE",  "ES",
                                                      "FR", "GB", "GR", "HU", "IT",  "NL",
                                                      "PL", "PR", "RO", "RU", "TRI", "VIE"};
#endif
    return editions;
}

}  // namespace test_support
