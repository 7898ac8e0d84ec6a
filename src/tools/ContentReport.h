#pragma once
// What an edition's question database holds, for the people who write it: counts per level,
// the kinds of right answer (number, year, name, other: ContentText::KindOf), the lengths of
// questions and answers, how often each slot holds the right answer, and the spread of the
// percentages per level. As a table to read, as JSON, and as one summary row.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "questions/Quest.h"

class ContentReport {
 public:
    struct Spread {
        int32_t count = 0, min = 0, max = 0;
        int64_t sum = 0;
        void Add(int32_t v);
        double Mean() const { return count ? static_cast<double>(sum) / count : 0; }
    };
    struct Level {
        int32_t questions = 0;
        std::array<int32_t, 4> kinds{};  // by ContentText::AnswerKind
        Spread percentage;
    };

    std::string edition;
    int32_t questions = 0;
    std::array<Level, 16> levels{};  // 1..15; 0 holds the records outside them
    std::array<int32_t, 4> kinds{};
    std::array<int32_t, 4> slots{};       // how often c is 1, 2, 3, 4
    int32_t brokenSlots = 0;              // c outside 1..4
    int32_t unreadPercentages = 0;        // p that is no whole number 0..100
    Spread questionLength, answerLength;  // in characters; every answer, right or wrong
    int32_t topLevelNumbers = 0, topLevelAnswers = 0;  // bare numbers among levels 11..15

    static ContentReport Of(std::string_view edition, const QuestJson& database);

    std::string Table() const;
    std::string Json() const;
    // One row of the summary table, and its header rows.
    std::string SummaryRow() const;
    static std::string SummaryHeader();
};
