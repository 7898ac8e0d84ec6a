#pragma once
// One question of an edition's database, and the database as a whole. The records are
// shared: the game plays the bank's own record and rewrites its answer order and `c` in
// place, so the bank hands out pointers to them and a reload never pulls a record out
// from under a game that is still showing it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct Quest {
    int32_t id = 0;
    std::string q;
    std::string a1;
    std::string a2;
    std::string a3;
    std::string a4;
    int32_t d = 0;  // difficulty, asked as question number d
    int32_t c = 0;  // right answer 1..4; 0 marks a broken record
    std::string p;  // percentage of right answers, digits as text
};

class QuestJson {
 public:
    std::vector<std::shared_ptr<Quest>> questions;

    QuestJson();
    QuestJson(const QuestJson& other);
    QuestJson(QuestJson&& other) noexcept;
    QuestJson& operator=(const QuestJson& other);
    QuestJson& operator=(QuestJson&& other) noexcept;
    ~QuestJson() = default;

    // Another number for every database made or assigned, so whoever keeps something worked
    // out of `questions` can tell that a whole new list was put in its place.
    uint64_t Generation() const { return generation_; }

    // Reads a database text: an object whose "questions" member is an array of records.
    // Unknown members are ignored, a missing or mistyped number reads 0 and a missing or
    // mistyped string reads empty; the records themselves are not checked. On a text that
    // is not such a database, returns nothing and says why in `error`.
    static std::optional<QuestJson> Parse(std::string_view text, std::string& error);
    // The same reading through a general JSON parser over the whole document: slower, and
    // what Parse falls back to on anything its own reader does not take on. The two agree on
    // every text, records and refusals alike.
    static std::optional<QuestJson> ParseWholeDocument(std::string_view text, std::string& error);

    // Indented JSON with the members of each record in field order, readable by Parse.
    std::string ToJson() const;

 private:
    uint64_t generation_;
};
