#pragma once
// The map-question source of the six-level import: a feature collection whose features
// carry the question in their properties, the right answer first.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class GeoJsoner {
 public:
    struct Propin {
        std::string question;
        std::string answer1;  // the right answer
        std::string answer2;
        std::string answer3;
        std::string answer4;
        int32_t difficulty = 0;  // 1 to 6
    };
    struct QuestionsNewGeo {
        Propin properties;
    };

    std::vector<QuestionsNewGeo> features;

    // Missing strings read empty and a missing or non-integer difficulty reads 0; nothing,
    // with the reason in `error`, when the text is not JSON or has no "features" array.
    static std::optional<GeoJsoner> Parse(std::string_view text, std::string& error);
};
