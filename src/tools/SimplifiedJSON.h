#pragma once
// The reduced database for translators and reviewers: id, question and answers only,
// without difficulty, right answer or percentage.

#include <cstdint>
#include <string>
#include <vector>

#include "questions/Quest.h"

class SimplifiedJSON {
 public:
    struct QuestS {
        int32_t id = 0;
        std::string Question;
        std::string Answer1;
        std::string Answer2;
        std::string Answer3;
        std::string Answer4;
    };

    std::vector<QuestS> questions;

    static SimplifiedJSON From(const QuestJson& database);
    // Indented, the members of each record in field order.
    std::string ToJson() const;
};
