// The JSON imports: the answer shuffle, the quota cycles of the adapting modes, renumbering
// on top of an old database and the other format's level.

#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>

#include "ToolsTestSupport.h"
#include "host/random.h"
#include "platform/testing/ScriptedRandom.h"
#include "tools/AnswerShuffle.h"
#include "tools/DifficultyQuota.h"
#include "tools/ParseQuestionsJson.h"

using namespace tools_test;

namespace {

// Index 0 holds a1, while c counts from 1, so the tests read the right answer's text at index c -
// 1.
std::array<std::string, 4> Answers(const Quest& q) { return {q.a1, q.a2, q.a3, q.a4}; }

// Every question gets the same d and c, and ids that run from 500. MakeQuest builds the answer
// texts from the id, so question 2 has the answers A502 to D502 and a shuffled answer can still be
// traced to its question and old place.
QuestJson Source(int count, int32_t d, int32_t c) {
    QuestJson db;
    for (int i = 0; i < count; ++i)
        db.questions.push_back(MakeQuest(500 + i, "Q" + std::to_string(i), d, c));
    return db;
}

}  // namespace

TEST(AnswerShuffle, EveryAnswerLeavesItsPlaceAndCFollowsTheRightOne) {
    // Sattolo's walk: over many draws the right answer is never where the import put it,
    // and every other place is reached.
    for (int right = 0; right < 4; ++right) {
        // Counts how often each value of c came up for this starting place. A fresh map per
        // starting place keeps the four checks apart.
        std::map<int32_t, int> places;
        for (uint64_t seed = 1; seed <= 400; ++seed) {
            host::PcgRandom random(seed);
            std::array<std::string, 4> in{"w", "x", "y", "z"};
            Quest q;
            // The right answer is passed as text, not as a position, so Apply has to find it again
            // after the shuffle to set c.
            AnswerShuffle::Apply(q, in, in[static_cast<size_t>(right)], random);
            ASSERT_NE(q.c, right + 1) << "seed " << seed;
            ASSERT_EQ(Answers(q)[static_cast<size_t>(q.c - 1)], in[static_cast<size_t>(right)]);
            // Checks the wrong answers too: Sattolo's walk makes one cycle through all four
            // places, so no text may stay at its old index.
            for (size_t i = 0; i < 4; ++i) ASSERT_NE(Answers(q)[i], in[i]) << "seed " << seed;
            ++places[q.c];
        }
        // Three of the four places can be reached, because the starting one is ruled out. A fourth
        // key would mean an answer stayed put, and fewer would mean the draws leave out a place.
        EXPECT_EQ(places.size(), 3u) << "right answer at " << right + 1;
    }
}

// Scripted draws fix each swap, so the exact order can be worked out by hand. With draws 2, 1, 0
// the list a b c d becomes a b d c, then a d b c, then d a b c, which puts the right answer a in
// place 2.
TEST(AnswerShuffle, DrawsFromZeroToKMinusOneAndTakesTheLastEqualAnswer) {
    struct Case {
        std::vector<double> draws;
        std::array<std::string, 4> expected;
        int32_t c;
    };
    // k = 3, 2, 1 with the drawn j: swap(3, j3), swap(2, j2), swap(1, j1).
    const Case cases[] = {
        {{0, 0, 0}, {"b", "c", "d", "a"}, 4},
        {{2, 1, 0}, {"d", "a", "b", "c"}, 2},
        {{1, 0, 0}, {"d", "c", "a", "b"}, 3},
    };
    for (const Case& k : cases) {
        testing::ScriptedRandom random;
        random.Script(k.draws);
        Quest q;
        AnswerShuffle::Apply(q, {"a", "b", "c", "d"}, "a", random);
        EXPECT_EQ(Answers(q), k.expected);
        EXPECT_EQ(q.c, k.c);
        // Four answers take one draw for each of k = 3, 2, 1. An extra draw would shift the random
        // sequence for the questions that follow and change what a given seed produces.
        EXPECT_EQ(random.Draws(), 3);
    }
    // Two answers with the right text: c names the later one.
    testing::ScriptedRandom random;
    // The same draws as the first case, so the texts end in the same places: the first "same" goes
    // to place 4 and the second to place 2. Both match the right text, and c must be 4.
    random.Script({0, 0, 0});
    Quest q;
    AnswerShuffle::Apply(q, {"same", "b", "same", "d"}, "same", random);
    EXPECT_EQ(Answers(q), (std::array<std::string, 4>{"b", "same", "d", "same"}));
    EXPECT_EQ(q.c, 4);
}

// One cycle of level 1 is 15 + 14 + 13 + 12 + 11 = 65 questions over difficulties 1 to 5. The
// remaining 5 of the 70 open a new cycle at difficulty 1, so that difficulty ends with 15 + 5 =
// 20.
TEST(DifficultyQuota, SeventyEasyQuestionsFillOneCycleThenStartAnother) {
    DifficultyQuota quota(DifficultyQuota::ThreeLevels());
    std::vector<int32_t> got;
    for (int i = 0; i < 70; ++i) got.push_back(quota.Next(1));
    std::vector<int32_t> expected;
    for (auto [d, n] : {std::pair{1, 15}, {2, 14}, {3, 13}, {4, 12}, {5, 11}, {1, 5}})
        expected.insert(expected.end(), static_cast<size_t>(n), d);
    EXPECT_EQ(got, expected);
    // Given() is indexed by difficulty - 1 and adds up over cycles, so a new cycle doesn't set it
    // back to zero.
    EXPECT_EQ(quota.Given()[0], 20);
    EXPECT_EQ(quota.Given()[4], 11);
    EXPECT_EQ(quota.Given()[5], 0);
}

TEST(DifficultyQuota, LevelsKeepTheirOwnCyclesAndUnknownLevelsGiveZero) {
    struct Case {
        const DifficultyQuota::Table* table;
        int32_t level;
        int questions;
        std::map<int32_t, int> expected;  // difficulty -> questions
    };
    // The sums show the cycles. Level 5 of the six-level table gives three 13s, then two 14s, so
    // 12 questions are two full cycles of 5 plus two more 13s. A level outside the table, such as
    // 7 or 0 here, gives 0 each time.
    const Case cases[] = {
        {&DifficultyQuota::SixLevels(), 6, 9, {{15, 9}}},
        {&DifficultyQuota::SixLevels(), 7, 3, {{0, 3}}},
        {&DifficultyQuota::SixLevels(), 0, 2, {{0, 2}}},
        {&DifficultyQuota::SixLevels(), 5, 12, {{13, 3 + 3 + 2}, {14, 2 + 2}}},
        {&DifficultyQuota::SixLevels(), 1, 42, {{1, 15}, {2, 14}, {3, 13}}},
        {&DifficultyQuota::ThreeLevels(), 3, 16, {{11, 6}, {12, 4}, {13, 3}, {14, 2}, {15, 1}}},
        {&DifficultyQuota::ThreeLevels(), 4, 1, {{0, 1}}},
    };
    for (const Case& k : cases) {
        DifficultyQuota quota(*k.table);
        std::map<int32_t, int> got;
        // Next both answers and advances the count, so it's called exactly once per question. The
        // map keeps only the totals; the test above checks the order.
        for (int i = 0; i < k.questions; ++i) ++got[quota.Next(k.level)];
        EXPECT_EQ(got, k.expected) << "level " << k.level;
    }
    // Interleaved levels do not disturb each other's counts.
    DifficultyQuota quota(DifficultyQuota::ThreeLevels());
    // Level 1 stays at difficulty 1 for 15 questions and level 2 at difficulty 6 for 10. With one
    // shared count, level 1 would leave difficulty 1 after about half of these rounds.
    for (int i = 0; i < 15; ++i) {
        EXPECT_EQ(quota.Next(1), 1);
        EXPECT_EQ(quota.Next(2), i < 10 ? 6 : 7);
    }
}

// Adds nothing to ToolsTest but its own suite name, which also goes into the name of the temporary
// folder.
class ParseQuestionsJsonTest : public ToolsTest {};

TEST_F(ParseQuestionsJsonTest, SimpleImportOnTopOfAThousandOldQuestionsRenumbersBoth) {
    // The old questions get scattered ids, c = 2 and p = "77", so the checks below can tell which
    // fields are kept and which are rewritten.
    QuestJson old;
    for (int i = 0; i < 1000; ++i)
        old.questions.push_back(
            MakeQuest(7000 + i, "old" + std::to_string(i), 1 + i % 15, 2, "77"));
    WriteSource("old", old);
    WriteSource("new", Source(30, 9, 3));  // the source's right answer is a3

    host::PcgRandom random(11);
    ParseQuestionsJson tool(files, random);
    tool.oldQuestionsDatabaseName = "old";
    tool.newQuestionsDatabaseName = "new";
    // A start id that would show up in the result if it were used: the new questions must start at
    // 1000, right after the old ones.
    tool.newId = 123456;  // replaced by the old database's size
    tool.fileNameToSave = "merged";
    ASSERT_TRUE(tool.JsonSimpleParse()) << tool.Error();

    const fs::path out = fs::path(files.assetFolder) / "merged.json";
    EXPECT_EQ(tool.WrittenPath(), out.string());
    EXPECT_TRUE(host::Log::Contains("AssetPath:" + out.string()));
    QuestJson result = ReadDatabase(out);
    ASSERT_EQ(result.questions.size(), 1030u);
    for (int i = 0; i < 1000; ++i) {
        const Quest& q = *result.questions[static_cast<size_t>(i)];
        ASSERT_EQ(q.id, i);
        EXPECT_EQ(q.q, "old" + std::to_string(i));
        EXPECT_EQ(q.c, 2);   // old answers are not reshuffled
        EXPECT_EQ(q.p, "");  // percentages are not carried over
    }
    // New questions follow the old ones in source order. Question i must still carry the text
    // C(500 + i) at the place c names, which shows that c moved with the answer and that no
    // question was swapped for another.
    for (int i = 0; i < 30; ++i) {
        const Quest& q = *result.questions[static_cast<size_t>(1000 + i)];
        EXPECT_EQ(q.id, 1000 + i);
        EXPECT_EQ(q.d, 9);
        EXPECT_NE(q.c, 3);
        EXPECT_EQ(Answers(q)[static_cast<size_t>(q.c - 1)], "C" + std::to_string(500 + i));
        EXPECT_EQ(q.p, "");
    }
    // The output is indented, one member per line.
    EXPECT_NE(ReadFile(out).find("\n            \"id\": 0,\n"), std::string::npos);
}

// With c = 0 the source names no right answer, so the import takes a1. The shuffle then has to
// move it away from place 1, and c must lead back to the text A500 for the first question.
TEST_F(ParseQuestionsJsonTest, SimpleImportTakesA1WhenCIsNotOneToFour) {
    WriteSource("new", Source(20, 4, 0));
    host::PcgRandom random(3);
    ParseQuestionsJson tool(files, random);
    tool.newQuestionsDatabaseName = "new";
    // No old database is named here, so newId is used as it stands and the ids run from 40 to 59.
    tool.newId = 40;
    tool.fileNameToSave = "out";
    ASSERT_TRUE(tool.JsonSimpleParse());
    ASSERT_EQ(tool.questions.questions.size(), 20u);
    for (size_t i = 0; i < 20; ++i) {
        const Quest& q = *tool.questions.questions[i];
        EXPECT_EQ(q.id, 40 + static_cast<int32_t>(i));
        EXPECT_NE(q.c, 1);
        EXPECT_EQ(Answers(q)[static_cast<size_t>(q.c - 1)], "A" + std::to_string(500 + i));
    }
}

TEST_F(ParseQuestionsJsonTest, DiffAdoptSpreadsSeventyEasyQuestionsAndCountsThem) {
    QuestJson source = Source(70, 1, 4);  // c is ignored: a1 is right
    // Level 3 has a cycle of its own and starts at difficulty 11. Level 9 isn't in the table: the
    // question is still written, with difficulty 0, which is why 72 come out.
    source.questions.push_back(MakeQuest(1, "hard", 3, 4));
    source.questions.push_back(MakeQuest(2, "unknown level", 9, 4));
    WriteSource("easy", source);
    host::PcgRandom random(5);
    ParseQuestionsJson tool(files, random);
    tool.newQuestionsDatabaseName = "easy";
    tool.fileNameToSave = "adapted";
    ASSERT_TRUE(tool.JsonParseWithDiffAdopt());

    QuestJson result = ReadDatabase(fs::path(files.assetFolder) / "adapted.json");
    ASSERT_EQ(result.questions.size(), 72u);
    std::vector<int32_t> ds;
    for (const auto& q : result.questions) ds.push_back(q->d);
    std::vector<int32_t> expected;
    for (auto [d, n] :
         {std::pair{1, 15}, {2, 14}, {3, 13}, {4, 12}, {5, 11}, {1, 5}, {11, 1}, {0, 1}})
        expected.insert(expected.end(), static_cast<size_t>(n), d);
    // Compares the order, not just the totals: the difficulties are handed out in source order,
    // one quota after the other.
    EXPECT_EQ(ds, expected);
    for (const auto& q : result.questions) EXPECT_NE(q->c, 1);
    // noQuest is indexed by difficulty - 1, so the 20 at index 0 are 15 from the first cycle and 5
    // from the second.
    EXPECT_EQ(tool.noQuest[0], 20);
    EXPECT_EQ(tool.noQuest[1], 14);
    EXPECT_EQ(tool.noQuest[10], 1);
    EXPECT_EQ(tool.noQuest[14], 0);
}

TEST_F(ParseQuestionsJsonTest, GeoJsonLevelsSixAndSeven) {
    nlohmann::json features = nlohmann::json::array();
    // Builds one feature with the question in its properties. The right answer's text includes the
    // question, so the check at the end can match the two after the shuffle.
    auto feature = [&](int level, const std::string& q) {
        features.push_back({{"type", "Feature"},
                            {"geometry", nullptr},
                            {"properties",
                             {{"question", q},
                              {"answer1", "right " + q},
                              {"answer2", "w2"},
                              {"answer3", "w3"},
                              {"answer4", "w4"},
                              {"difficulty", level}}}});
    };
    for (int i = 0; i < 4; ++i) feature(6, "six" + std::to_string(i));
    feature(7, "seven");
    feature(1, "one");
    WriteFile(fs::path(files.databasesFolder) / "map.json",
              nlohmann::json{{"type", "FeatureCollection"}, {"features", features}}.dump());

    host::PcgRandom random(9);
    ParseQuestionsJson tool(files, random);
    tool.newQuestionsDatabaseName = "map";
    tool.fileNameToSave = "geo";
    ASSERT_TRUE(tool.GeoJsonerParseWithDiffAdopt()) << tool.Error();
    const auto& qs = tool.questions.questions;
    ASSERT_EQ(qs.size(), 6u);
    // Level 6 gives 15, which only the six-level table can do; the three-level table gives 0 for
    // levels above 3. Level 7 is outside both tables and gives 0.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(qs[static_cast<size_t>(i)]->d, 15);
    EXPECT_EQ(qs[4]->d, 0);
    EXPECT_EQ(qs[5]->d, 1);
    for (const auto& q : qs) {
        EXPECT_NE(q->c, 1);
        EXPECT_EQ(Answers(*q)[static_cast<size_t>(q->c - 1)], "right " + q->q);
    }
    EXPECT_EQ(tool.noQuest[14], 4);
}

TEST_F(ParseQuestionsJsonTest, OtherFormatReadsTheLevelAndLogsWhatItCannotRead) {
    // The levels come as strings. Blanks around a number are accepted, so " 12 " is read as 12,
    // while "abc" and "2.5" give 0.
    nlohmann::json list = nlohmann::json::array();
    for (auto level : {"7", "abc", "0", " 12 ", "", "2.5"})
        list.push_back({{"level", level},
                        {"ask", std::string("level ") + level},
                        {"correctAnswer", "right"},
                        {"otherAnswers", {{"otherAnswer", {"w1", "w2", "w3"}}}}});
    WriteFile(fs::path(files.databasesFolder) / "other.json",
              nlohmann::json{{"questions", list}}.dump());

    host::PcgRandom random(2);
    ParseQuestionsJson tool(files, random);
    tool.newQuestionsDatabaseName = "other";
    tool.fileNameToSave = "fromOther";
    ASSERT_TRUE(tool.ParseOtherJson()) << tool.Error();
    std::vector<int32_t> ds;
    for (const auto& q : tool.questions.questions) {
        ds.push_back(q->d);
        EXPECT_NE(q->c, 1);
    }
    EXPECT_EQ(ds, (std::vector<int32_t>{7, 0, 0, 12, 0, 0}));
    // Four of the six levels come out as 0 and four failure lines are expected, so the plain "0"
    // counts as unreadable too. SetUp clears the recent log lines, so earlier tests add nothing to
    // this count.
    int failures = 0;
    for (const auto& line : host::Log::Recent(100))
        failures += line.find("DIFFICULTY PARSE FAILED") != std::string::npos;
    EXPECT_EQ(failures, 4);
}

TEST_F(ParseQuestionsJsonTest, StopsAtTheFirstErrorNamingTheFileAndWritesNothing) {
    WriteFile(fs::path(files.databasesFolder) / "broken.json", "{\"questions\": [ {\"id\": 1,");
    nlohmann::json shortList = {{"questions",
                                 {{{"level", "3"},
                                   {"ask", "?"},
                                   {"correctAnswer", "r"},
                                   {"otherAnswers", {{"otherAnswer", {"only one"}}}}}}}};
    WriteFile(fs::path(files.databasesFolder) / "short.json", shortList.dump());
    // A sound source for the cases that must fail later, on the old database's name or on the name
    // to save under.
    WriteSource("good", Source(3, 2, 1));

    struct Case {
        std::string source, old, save;
        bool other;
        std::string expectInError;
    };
    const Case cases[] = {
        {"broken", "", "out", false, "broken.json: "},
        {"missing", "", "out", false, "no file missing"},
        {"good", "missingOld", "out", false, "no file missingOld"},
        {"short", "", "out", true, "short.json: question 1 has 1 wrong answers"},
        {"good", "", "../escape", false, "not a plain file name"},
    };
    // Each case gets a new tool, so an error left by one case can't satisfy the next. The message
    // has to be both kept in Error() and logged.
    for (const Case& k : cases) {
        host::PcgRandom random(1);
        ParseQuestionsJson tool(files, random);
        tool.newQuestionsDatabaseName = k.source;
        tool.oldQuestionsDatabaseName = k.old;
        tool.fileNameToSave = k.save;
        EXPECT_FALSE(k.other ? tool.ParseOtherJson() : tool.JsonSimpleParse());
        EXPECT_NE(tool.Error().find(k.expectInError), std::string::npos) << tool.Error();
        EXPECT_TRUE(host::Log::Contains(tool.Error()));
    }
    // SetUp only sets this path and doesn't create the folder, so its absence after all five cases
    // shows that none of them wrote there.
    EXPECT_FALSE(fs::exists(files.assetFolder));
}
