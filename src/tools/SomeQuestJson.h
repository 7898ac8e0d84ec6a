#pragma once
// The other-format source: questions with a level written as text, the right answer and
// a list of three wrong ones.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class SomeQuestJson {
 public:
    struct QuestiOther {
        std::vector<std::string> otherAnswer;  // the three wrong answers
    };
    struct Questi {
        std::string level;  // an integer difficulty, as text
        std::string ask;
        std::string correctAnswer;
        QuestiOther otherAnswers;
    };

    std::vector<Questi> questions;

    // Missing strings read empty; a numeric "level" is kept as its decimal text. Nothing,
    // with the reason in `error`, when the text is not JSON or has no "questions" array.
    static std::optional<SomeQuestJson> Parse(std::string_view text, std::string& error);
};
