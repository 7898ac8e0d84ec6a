// The tools that work on whole databases: renumbering, percentages, merging, listings,
// the reduced JSON and the Turkish fix.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>

#include "ToolsTestSupport.h"
#include "host/random.h"
#include "tools/AddIds.h"
#include "tools/AddPercents.h"
#include "tools/DatabaseCutToText.h"
#include "tools/DatabaseSimplify.h"
#include "tools/MigrateDatabases.h"
#include "tools/QuestionsFixer.h"

using namespace tools_test;

namespace {
// Each test builds a small database in memory, stores it in the source folder with WriteSource,
// points a tool at it through the tool's public fields, and runs it. The run returns false on
// failure and leaves the reason in Error(), so the success checks stream that text. Results are
// then read back from disk, from the asset folder or, for the text listing, the output folder, and
// compared with the input. The Database helper takes pairs of id and difficulty and derives the
// question text from the id, which lets a test recognise a question after its id has changed.
QuestJson Database(std::initializer_list<std::pair<int32_t, int32_t>> idAndD) {
    QuestJson db;
    for (auto [id, d] : idAndD)
        db.questions.push_back(MakeQuest(id, "Question " + std::to_string(id), d));
    return db;
}
}  // namespace

class DatabaseToolsTest : public ToolsTest {};

TEST_F(DatabaseToolsTest, AddIdsNumbersInFileOrderFromTheStartId) {
    // The ids are unsorted, repeated and negative, so 1000 to 1003 can only come from the position
    // in the file.
    WriteSource("EN", Database({{90, 1}, {3, 2}, {3, 3}, {-4, 4}}));
    AddIds tool(files);
    tool.databaseName = "EN";
    tool.startId = 1000;
    ASSERT_TRUE(tool.Renumber()) << tool.Error();
    const fs::path out = fs::path(files.assetFolder) / "databaseEN.json";
    EXPECT_EQ(tool.WrittenPath(), out.string());
    QuestJson db = ReadDatabase(out);
    std::vector<int32_t> ids;
    for (const auto& q : db.questions) ids.push_back(q->id);
    EXPECT_EQ(ids, (std::vector<int32_t>{1000, 1001, 1002, 1003}));
    // The two questions that shared id 3 differ in difficulty, 2 and 3; finding 3 at index 2 shows
    // that renumbering did not reorder them.
    EXPECT_EQ(db.questions[2]->d, 3);
    EXPECT_TRUE(host::Log::Contains("EN questions count now:4"));
    EXPECT_TRUE(host::Log::Contains("AssetPath:" + out.string()));
}

TEST_F(DatabaseToolsTest, AddPercentsDrawsInsideEachDifficultysRange) {
    struct Band {
        int32_t d, low, high;
    };
    // Falling with the level, never as low as blind guessing among four answers (25%).
    const Band bands[] = {{1, 85, 95},  {2, 82, 93},  {3, 78, 90},  {4, 74, 87},  {5, 70, 84},
                          {6, 65, 80},  {7, 60, 76},  {8, 55, 72},  {9, 50, 67},  {10, 45, 62},
                          {11, 41, 57}, {12, 37, 52}, {13, 33, 47}, {14, 30, 43}, {15, 27, 39}};
    QuestJson db;
    int32_t id = 0;
    for (const Band& b : bands) {
        // The preset "keep" makes an untouched percentage visible: were one left in a band, the
        // std::stoi below would throw.
        for (int i = 0; i < 200; ++i) db.questions.push_back(MakeQuest(id++, "q", b.d, 1, "keep"));
    }
    // Difficulties 0 and 16 lie just outside the bands 1 to 15, and such questions must keep the
    // percentage they came with.
    db.questions.push_back(MakeQuest(id++, "outside", 0, 1, "keep"));
    db.questions.push_back(MakeQuest(id++, "outside", 16, 1, "keep"));
    WriteSource("IT", db);
    WriteSource("FR", Database({{1, 15}}));

    // The seed is fixed because the count of distinct values below depends on the draws. The
    // widest bands hold 18 values, such as 55 to 72 for difficulty 8, and all must turn up in 200
    // draws.
    host::PcgRandom random(21);
    AddPercents tool(files, random);
    // An entry may be a bare name or a full path; both end up in the asset folder under the name
    // without its extension.
    tool.databases = {"IT", fs::path(files.databasesFolder).append("FR.json").string()};
    ASSERT_TRUE(tool.AddPercentsToDatabases()) << tool.Error();
    ASSERT_EQ(tool.WrittenPaths().size(), 2u);
    EXPECT_EQ(tool.WrittenPaths()[0],
              (fs::path(files.assetFolder) / "IT").string());  // no extension

    QuestJson result = ReadDatabase(fs::path(files.assetFolder) / "IT");
    // This index runs on across the bands and is not reset, so after 15 times 200 questions it
    // stands at 3000, the first of the two outside ones.
    size_t i = 0;
    for (const Band& b : bands) {
        std::set<int32_t> seen;
        for (int k = 0; k < 200; ++k, ++i) {
            const int32_t p = std::stoi(result.questions[i]->p);
            ASSERT_GE(p, b.low) << "d " << b.d;
            ASSERT_LE(p, b.high) << "d " << b.d;
            seen.insert(p);
        }
        // 200 draws reach every value of a band, both ends included.
        EXPECT_EQ(seen.size(), static_cast<size_t>(b.high - b.low + 1)) << "d " << b.d;
    }
    EXPECT_EQ(result.questions[i]->p, "keep");
    EXPECT_EQ(result.questions[i + 1]->p, "keep");
    EXPECT_TRUE(fs::exists(fs::path(files.assetFolder) / "FR"));
}

TEST_F(DatabaseToolsTest, AListToolKeepsWhatItWroteBeforeTheFailingEntry) {
    WriteSource("EN", Database({{1, 1}}));
    host::PcgRandom random(1);
    AddPercents percents(files, random);
    // EN comes again after the failing entry, so a single written path shows that the tool stopped
    // at NOPE and did not skip over it.
    percents.databases = {"EN", "NOPE", "EN"};
    EXPECT_FALSE(percents.AddPercentsToDatabases());
    EXPECT_NE(percents.Error().find("NOPE"), std::string::npos);
    EXPECT_EQ(percents.WrittenPaths().size(), 1u);
    EXPECT_TRUE(fs::exists(fs::path(files.assetFolder) / "EN"));

    DatabaseSimplify simplify(files);
    simplify.databases = {"EN", "NOPE"};
    EXPECT_FALSE(simplify.Simplify());
    // The percentages run above has already left a file called EN in the asset folder, so the
    // count of paths is the evidence here, not the file's existence.
    EXPECT_EQ(simplify.WrittenPaths().size(), 1u);
}

TEST_F(DatabaseToolsTest, MigrateNumbersOnFromTheBasesLastId) {
    // The last question has id 42 while the highest id is 500. Numbering goes on from the last
    // one, so the added questions get 43, 44 and 45, not 501 onwards.
    WriteSource("base", Database({{10, 1}, {500, 2}, {42, 3}}));
    // The added ids repeat or are out of step on purpose, as they get replaced; the difficulties
    // 4, 5 and 6 tell which question landed where.
    WriteSource("more1", Database({{1, 4}, {1, 5}}));
    WriteSource("more2", Database({{9, 6}}));
    MigrateDatabases tool(files);
    tool.initialDatabase = "base";
    tool.databasesToAdd = {"more1", "more2"};
    ASSERT_TRUE(tool.SplitDatabases()) << tool.Error();
    QuestJson db = ReadDatabase(fs::path(files.assetFolder) / "base");
    std::vector<std::pair<int32_t, int32_t>> got;
    for (const auto& q : db.questions) got.emplace_back(q->id, q->d);
    EXPECT_EQ(got, (std::vector<std::pair<int32_t, int32_t>>{
                       {10, 1}, {500, 2}, {42, 3}, {43, 4}, {44, 5}, {45, 6}}));

    // An empty base has no last id to count on from, so the merge must refuse with an error, even
    // though there are questions to add.
    WriteSource("empty", QuestJson{});
    MigrateDatabases none(files);
    none.initialDatabase = "empty";
    none.databasesToAdd = {"more1"};
    EXPECT_FALSE(none.SplitDatabases());
    EXPECT_NE(none.Error().find("no questions"), std::string::npos);
}

TEST_F(DatabaseToolsTest, CutToTextListsIdQuestionAndAnswersOnly) {
    QuestJson db = Database({{7, 3}, {8, 4}});
    // The comma and the non-ASCII letters must reach the listing unchanged, without quoting or
    // escaping.
    db.questions[1]->q = "Second, with ünïcode";
    WriteSource("DE", db);
    DatabaseCutToText tool(files);
    tool.databases = {"DE"};
    ASSERT_TRUE(tool.CutToText());
    const fs::path out = fs::path(files.outputFolder) / "QuestionsCut" / "DE.txt";
    // A block is the id, the question, four answers and an empty line, which also follows the last
    // block. The difficulties 3 and 4 must not appear.
    EXPECT_EQ(ReadFile(out),
              "7\nQuestion 7\nA7\nB7\nC7\nD7\n\n"
              "8\nSecond, with ünïcode\nA8\nB8\nC8\nD8\n\n");
    EXPECT_TRUE(host::Log::Contains("AssetPath:" + out.string()));
}

TEST_F(DatabaseToolsTest, SimplifyKeepsIdQuestionAndAnswersInOrder) {
    WriteSource("NL", Database({{5, 3}}));
    DatabaseSimplify tool(files);
    tool.databases = {"NL"};
    ASSERT_TRUE(tool.Simplify());
    const std::string text = ReadFile(fs::path(files.assetFolder) / "NL");
    // ordered_json keeps the keys in file order; plain nlohmann::json would sort them by name and
    // hide a wrong order.
    const auto j = nlohmann::ordered_json::parse(text);
    ASSERT_EQ(j["questions"].size(), 1u);
    std::vector<std::string> keys;
    for (auto& [k, v] : j["questions"][0].items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "Question", "Answer1", "Answer2", "Answer3",
                                              "Answer4"}));
    EXPECT_EQ(j["questions"][0]["Answer3"], "C5");
    // The indent is checked on the raw text, since parsing drops white space.
    EXPECT_NE(text.find("\n    \"questions\": [\n"), std::string::npos);
}

TEST_F(DatabaseToolsTest, FixerRemovesListeningQuestions) {
    QuestJson db = Database({{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}});
    // The word is tried capitalised at the start, in lower case inside a sentence, and as the
    // whole text; questions 1, 3 and 4 must go.
    db.questions[0]->q = "Duyduğunuz şarkı hangisi?";
    db.questions[2]->q = "Bu sesi duyduğunuz hayvan hangisi?";
    db.questions[3]->q = "duyduğunuz";
    db.questions[4]->q =
        "DUYDUĞUNUZ büyük harfle kalır";  // only the two spellings are listening questions
    WriteSource("databaseTR", db);
    QuestionsFixer tool(files);
    ASSERT_TRUE(tool.FixQuestions()) << tool.Error();
    EXPECT_EQ(tool.Removed(), 3);
    EXPECT_TRUE(host::Log::Contains("removed questions: 3"));
    QuestJson kept = ReadDatabase(fs::path(files.assetFolder) / "databaseTR.json");
    std::vector<int32_t> ids;
    for (const auto& q : kept.questions) ids.push_back(q->id);
    // The remaining questions keep their ids, so a gap stays where others were removed.
    EXPECT_EQ(ids, (std::vector<int32_t>{2, 5}));
}
