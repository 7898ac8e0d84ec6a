// The per-edition content report: its figures on a database built for them, and the
// command's three forms.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "ToolsTestSupport.h"
#include "tools/ContentReport.h"

using namespace tools_test;

namespace {

// Eight questions: levels 1, 1, 2, 11, 11, 12, 15 and one outside 1..15; right answers of
// every kind in slots 1, 2, 2, 3, 4, 4, 4 and one c that is broken.
QuestJson Sample() {
    QuestJson db;
    // Builds one question and puts its right answer into the slot that c names, leaving the other
    // three answers as MakeQuest made them.
    auto add = [&](int32_t id, std::string q, std::string right, int32_t d, int32_t c,
                   std::string p) {
        auto quest = MakeQuest(id, std::move(q), d, c, std::move(p));
        std::string* answers[] = {&quest->a1, &quest->a2, &quest->a3, &quest->a4};
        // Slots count from 1 and the array from 0. The range check keeps a broken c from indexing
        // outside the array: for question 8, c is 0, so its "x" is dropped.
        if (c >= 1 && c <= 4) *answers[c - 1] = std::move(right);
        db.questions.push_back(quest);
    };
    add(1, "Which city is the capital of France?", "Paris", 1, 1, "90");
    add(2, "Which colour is a ripe banana?", "Yellow", 1, 2, "80");
    add(3, "How many legs does a spider have?", "8", 2, 2, "70");
    add(4, "When did the Berlin Wall fall?", "1989", 11, 3, "20");
    add(5, "What is the atomic number of gold?", "79", 11, 4, "10");
    add(6, "What is a yellow fruit?", "a banana", 12, 4, "12");
    add(7, "Who wrote Hamlet?", "William Shakespeare", 15, 4, "3");
    // Broken in three ways at once, and each is tallied separately: the level lands in levels[0],
    // the slot in brokenSlots and the word "high" in unreadPercentages.
    add(8, "Broken?", "x", 16, 0, "high");
    return db;
}

}  // namespace

class ContentReportTest : public ToolsTest {};

TEST_F(ContentReportTest, CountsKindsSlotsLengthsAndPercentages) {
    // The kinds and the slots each add up to 7, not 8, because question 8 has no usable right
    // answer. It still counts towards the questions and the text lengths.
    const ContentReport r = ContentReport::Of("EN", Sample());
    EXPECT_EQ(r.questions, 8);
    EXPECT_EQ(r.levels[1].questions, 2);
    EXPECT_EQ(r.levels[2].questions, 1);
    EXPECT_EQ(r.levels[11].questions, 2);
    EXPECT_EQ(r.levels[0].questions, 1) << "level 16 is outside the ladder";
    // number, year, name, other: "Yellow" is a common word of this edition ("yellow fruit").
    EXPECT_EQ(r.kinds, (std::array<int32_t, 4>{2, 1, 2, 2}));
    // Level 11 has "79" as a number and "1989" as a year, which are kept apart here but both count
    // as bare numbers in the top-level figure below.
    EXPECT_EQ(r.levels[11].kinds, (std::array<int32_t, 4>{1, 1, 0, 0}));
    EXPECT_EQ(r.slots, (std::array<int32_t, 4>{1, 2, 1, 3}));
    EXPECT_EQ(r.brokenSlots, 1);
    EXPECT_EQ(r.unreadPercentages, 1);
    EXPECT_EQ(r.levels[1].percentage.min, 80);
    EXPECT_EQ(r.levels[1].percentage.max, 90);
    EXPECT_DOUBLE_EQ(r.levels[1].percentage.Mean(), 85);
    EXPECT_EQ(r.levels[11].percentage.count, 2);
    EXPECT_EQ(r.topLevelNumbers, 2);
    // The four are the right answers at levels 11, 11, 12 and 15. Question 8 at level 16 stays
    // out.
    EXPECT_EQ(r.topLevelAnswers, 4);
    EXPECT_EQ(r.questionLength.min, 7);  // "Broken?"
    EXPECT_EQ(r.questionLength.max, 36);
    // Four answers for each of the eight questions, wrong ones and those of the broken question
    // included.
    EXPECT_EQ(r.answerLength.count, 32);
    EXPECT_EQ(r.answerLength.max, 19);  // "William Shakespeare"

    const std::string table = r.Table();
    EXPECT_EQ(table.rfind("EN: 8 questions\n", 0), 0u) << table;
    // The line breaks at both ends pin the whole row, column widths included. Its last three
    // figures are the lowest, mean and highest percentage: 10, 15.0 and 20.
    EXPECT_NE(table.find("\n11             2       1     1     0      0      10    15.0     20\n"),
              std::string::npos)
        << table;
    // The shares are taken of the 7 usable slots, so 3 of 7 gives 43%; the broken one is listed
    // after them and not counted in.
    EXPECT_NE(table.find("right answer's slot: 1: 1 (14%), 2: 2 (29%), 3: 1 (14%), 4: 3 (43%), "
                         "outside 1..4: 1"),
              std::string::npos)
        << table;
    EXPECT_NE(table.find("bare numbers at levels 11..15: 2 of 4 right answers (50%)"),
              std::string::npos);
    // The range 0..2 is the fewest and the most questions on a level from 1 to 15. Each share is
    // rounded on its own, so the kinds, 2, 1, 2 and 2 of 7, add up to 101%. The mean question
    // length is 210 / 8, shown as 26.
    EXPECT_EQ(r.SummaryRow(),
              "| EN | 8 | 0..2 | 29% / 14% / 29% / 29% | 14% / 29% / 14% / 43% | 26, 3 | 85, 3 | "
              "2 of 4 (50%) |\n");
}

TEST_F(ContentReportTest, TheCommandPrintsATableJsonOrSummaryRows) {
    WriteSource("EN", Sample());
    WriteSource("DE", Sample());
    Outcome table = Tools({"report", "EN"});
    ASSERT_EQ(table.exitCode, 0) << table.err;
    // Sample() builds equal data on each call, so the command must print exactly the library's
    // table and nothing else on standard output.
    EXPECT_EQ(table.out, ContentReport::Of("EN", Sample()).Table());

    Outcome json = Tools({"report", "en", "--json"});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    const auto j = nlohmann::json::parse(json.out);
    EXPECT_EQ(j["edition"], "EN");
    // The JSON leaves out the bucket for levels outside the ladder, so its indexes are one lower
    // than in the C++ array: index 10 holds level 11.
    EXPECT_EQ(j["levels"].size(), 15u);
    EXPECT_EQ(j["levels"][10]["level"], 11);
    EXPECT_EQ(j["levels"][10]["answers"]["year"], 1);
    EXPECT_EQ(j["levels"][10]["percentage"]["mean"], 15.0);
    EXPECT_EQ(j["slots"], nlohmann::json::parse("[1, 2, 1, 3]"));
    EXPECT_EQ(j["topLevelNumbers"]["numbers"], 2);

    // Every source in the folder, in the editions' order, as Markdown rows.
    Outcome summary = Tools({"report", "--summary"});
    ASSERT_EQ(summary.exitCode, 0) << summary.err;
    EXPECT_EQ(summary.out.rfind(ContentReport::SummaryHeader(), 0), 0u) << summary.out;
    EXPECT_NE(summary.out.find("\n| EN | 8 |"), std::string::npos) << summary.out;
    EXPECT_NE(summary.out.find("\n| DE | 8 |"), std::string::npos) << summary.out;
    // EN before DE is not alphabetical, so a plain sort by code would fail here. A missing DE row
    // would give npos, the largest value, and pass this check, which is why both rows are looked
    // for first.
    EXPECT_LT(summary.out.find("| EN |"), summary.out.find("| DE |"));
    // The two output forms exclude each other, and asking for both is a wrong call even with valid
    // editions.
    Outcome both = Tools({"report", "--summary", "EN", "DE", "--json"});
    EXPECT_EQ(both.exitCode, 2);

    // This is valid JSON of the wrong shape, a number where a list belongs. The command must name
    // the file in the error and print no partial report.
    WriteFile(dir / "broken.json", "{\"questions\": 3}");
    Outcome broken = Tools({"report", "EN=" + (dir / "broken.json").string()});
    EXPECT_EQ(broken.exitCode, 1);
    EXPECT_NE(broken.err.find("broken.json"), std::string::npos) << broken.err;
    EXPECT_EQ(broken.out, "");
}
