// The question review scene, built from its real layout on the testing host, and once
// through the real game binary's automation console.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "ToolsTestSupport.h"
#include "host/engine.h"
#include "host/layout.h"
#include "host/scene.h"
#include "platform/testing/MemoryResources.h"
#include "platform/testing/TestHost.h"
#include "tools/CheckQuestionsScene.h"

using namespace tools_test;

namespace {

// Ids run on from `firstId` and the text repeats the id, so a label tells which question is shown.
// The right answer cycles through 1 to 4: in Numbered(15, 1, 3) the last question has i = 14, so
// its right answer is 1 + 14 % 4 = 3.
QuestJson Numbered(int count, int32_t firstId, int32_t d) {
    QuestJson db;
    for (int i = 0; i < count; ++i)
        db.questions.push_back(
            MakeQuest(firstId + i, "Question " + std::to_string(firstId + i), d, 1 + i % 4));
    return db;
}

// The whole text expected in diffsTexts: all 15 difficulties are listed, those not named in
// `nonZero` with 0, and each is followed by the separator, the last one too. Counts({{3, 15}})
// starts "1 - 0 || 2 - 0 || 3 - 15 || 4 - 0 || ".
std::string Counts(std::initializer_list<std::pair<int, int>> nonZero) {
    std::string text;
    for (int d = 1; d <= 15; ++d) {
        int n = 0;
        for (auto [k, v] : nonZero)
            if (k == d) n = v;
        text += std::to_string(d) + " - " + std::to_string(n) + " || ";
    }
    return text;
}

}  // namespace

// Hosts the review scene in memory while its databases and results are real files. A test writes
// its databases and sets the review.* settings first, then calls Open(), and drives the scene by
// action name, by button or by typed keys.
class CheckQuestionsSceneTest : public ToolsTest {
 protected:
    testing::TestHost t;
    // Points at a component that the scene holds, so it is null before Open() and replaced by each
    // further Open().
    CheckQuestionsScene* review = nullptr;

    void SetUp() override {
        ToolsTest::SetUp();
        for (const char* layout : {"review", "common"})
            t.resources->AddText(std::string("screens/") + layout + ".json",
                                 ReadFile(fs::path(VELQUOR_SOURCE_DATA_DIR) / "screens" /
                                          (std::string(layout) + ".json")));
        t.settings.Set("tools.databasesFolder", files.databasesFolder);
        t.settings.Set("tools.assetFolder", files.assetFolder);
        t.settings.Set("tools.outputFolder", files.outputFolder);
        // A bare name: the result is looked for as reviewed.json in the asset folder.
        t.settings.Set("review.output", "reviewed");
    }

    // The scene as the game builds it.
    void Open() {
        t.NewScene("review", [this](host::Scene& scene) {
            review = &scene.Add<CheckQuestionsScene>("CheckQuestionsScene");
            std::string error;
            ASSERT_NE(
                host::Layout::LoadInto(scene.Root(), host::Layout::FromResources(*t.resources),
                                       "review", nullptr, &error),
                nullptr)
                << error;
            // The layout is loaded before the binder looks for elements in it, and the scene's
            // actions are registered before BindActions() runs. A failed ASSERT in here leaves
            // just this lambda, not Open() or the test.
            host::Binder bind(scene.Root(), "review");
            review->Bind(bind);
            review->RegisterActions(scene.GetEngine());
            bind.BindActions(scene.GetEngine());
            ASSERT_TRUE(bind.Ok()) << bind.ErrorText();
        });
        t.RunFrames(1);
    }

    // A missing element gives a marker text with its name, so the comparison fails readably
    // instead of following a null pointer.
    std::string Text(const char* element) {
        auto* label = t.CurrentScene()->Root().FindAs<host::Label>(element);
        return label ? label->Text() : "<missing " + std::string(element) + ">";
    }
    // Calls the action directly and runs no frame, so the labels read right after it show what the
    // action itself has updated. Tap() goes through the button instead and then runs a frame.
    void Press(const char* operation) {
        std::string error;
        ASSERT_TRUE(t.Engine().CallAction(std::string("CheckQuestionsScene.") + operation, &error))
            << error;
    }
    void Tap(const char* button) {
        std::string error;
        ASSERT_TRUE(t.Engine().Tap(button, &error)) << error;
        t.RunFrames(1);
    }
    // The whole string travels as one text event, so several keys can arrive within a single
    // frame.
    void Keys(const std::string& keys) {
        host::InputEvent e;
        e.type = host::InputEvent::Type::Text;
        e.text = keys;
        t.Engine().Inject(e);
        t.RunFrames(1);
    }
};

TEST_F(CheckQuestionsSceneTest, KeepingEveryQuestionCountsThemAndTheLastDecisionSaves) {
    WriteSource("EN", Numbered(15, 1, 3));
    t.settings.Set("review.input", "EN");
    Open();
    ASSERT_TRUE(review->Loaded());
    EXPECT_EQ(Text("diffsTexts"), Counts({}));

    Tap("showButton");
    EXPECT_EQ(Text("noText"), "0/15");
    EXPECT_EQ(Text("questText"), "Question 1");
    EXPECT_EQ(Text("answer1Text"), "A:A1");
    EXPECT_EQ(Text("answer4Text"), "D:D1");
    EXPECT_EQ(Text("rightAnwerText"), "Right: 1");
    EXPECT_EQ(Text("diffText"), "Diff:3");

    // One short of the end: 14 of 15 are decided, the 15th is on show, and no result may have been
    // written yet.
    for (int i = 0; i < 14; ++i) Tap("keepButton");
    EXPECT_EQ(Text("noText"), "14/15");
    EXPECT_EQ(Text("rightAnwerText"), "Right: 3");
    EXPECT_FALSE(host::Log::Contains("That's all!!!"));
    const fs::path result = fs::path(files.assetFolder) / "reviewed.json";
    EXPECT_FALSE(fs::exists(result));

    Tap("keepButton");
    EXPECT_EQ(Text("diffsTexts"), Counts({{3, 15}}));
    EXPECT_EQ(Text("diffsTexts").substr(Text("diffsTexts").size() - 4), " || ");
    EXPECT_TRUE(host::Log::Contains("That's all!!!"));
    EXPECT_TRUE(host::Log::Contains("AssetPath:" + result.string()));
    QuestJson saved = ReadDatabase(result);
    ASSERT_EQ(saved.questions.size(), 15u);
    // The 15th entry still has id 15, so the questions are saved in the order they were kept.
    EXPECT_EQ(saved.questions[14]->id, 15);

    // Past the end nothing more is kept or skipped.
    Tap("keepButton");
    Tap("skipButton");
    EXPECT_EQ(review->questionsToSave.questions.size(), 15u);
    EXPECT_EQ(review->questionNo, 15);
}

TEST_F(CheckQuestionsSceneTest, SkipsAndSavesOnTheButtonAndCountsByDifficulty) {
    QuestJson db;
    // The list's size before each push serves as the id, giving 0 to 4.
    for (int32_t d : {1, 2, 2, 15, 7})
        db.questions.push_back(MakeQuest(static_cast<int32_t>(db.questions.size()), "q", d));
    WriteSource("mixed", db);
    t.settings.Set("review.input", "mixed");
    Open();
    Press("ShowQuestion");
    Press("AddQuest");   // d 1
    Press("NextQuest");  // skips the first d 2
    Press("AddQuest");   // d 2
    Press("AddQuest");   // d 15
    EXPECT_EQ(Text("diffsTexts"), Counts({{1, 1}, {2, 1}, {15, 1}}));
    EXPECT_EQ(Text("noText"), "4/5");
    Press("SaveNewDataBase");
    EXPECT_EQ(ReadDatabase(fs::path(files.assetFolder) / "reviewed.json").questions.size(), 3u);
    Press("NextQuest");  // the last one: saved again, now with everything decided
    EXPECT_TRUE(host::Log::Contains("That's all!!!"));
    // The question of difficulty 7 was skipped, so the count stays at 3. It is not 6 either: the
    // second save replaces the file rather than adding to it.
    EXPECT_EQ(ReadDatabase(fs::path(files.assetFolder) / "reviewed.json").questions.size(), 3u);
}

TEST_F(CheckQuestionsSceneTest, ResumesFromABaseDatabaseAtTheStartIndex) {
    WriteSource("EN", Numbered(6, 10, 5));
    // The base and the result are the same file here, so the review reads its earlier result and
    // later writes over it.
    WriteDatabase(fs::path(files.assetFolder) / "reviewed.json", Numbered(3, 100, 4));
    t.settings.Set("review.input", "EN");
    t.settings.Set("review.base", "reviewed");  // found in the asset folder
    t.settings.Set("review.startQuestNo", "4");
    Open();
    // The start number is an index from 0: with ids from 10, index 4 is question 14, and questions
    // 10 to 13 are passed over without being kept.
    EXPECT_EQ(review->questionNo, 4);
    EXPECT_EQ(Text("diffsTexts"), Counts({{4, 3}}));
    Press("ShowQuestion");
    EXPECT_EQ(Text("noText"), "4/6");
    EXPECT_EQ(Text("questText"), "Question 14");
    Press("AddQuest");
    EXPECT_EQ(Text("diffsTexts"), Counts({{4, 3}, {5, 1}}));
    // Skipping question 15 takes the index to 6 of 6, which ends the review and saves. The three
    // base questions come first, then the one kept now.
    Press("NextQuest");
    QuestJson saved = ReadDatabase(fs::path(files.assetFolder) / "reviewed.json");
    std::vector<int32_t> ids;
    for (const auto& q : saved.questions) ids.push_back(q->id);
    EXPECT_EQ(ids, (std::vector<int32_t>{100, 101, 102, 14}));
}

TEST_F(CheckQuestionsSceneTest, WritesTheProofreadingListingAtStartAndOnTheButton) {
    QuestJson db = Numbered(2, 1, 1);
    db.questions[1]->a3 = "Ünïcode answer";
    WriteSource("FR", db);
    t.settings.Set("review.input", "FR");
    Open();
    const fs::path listing = fs::path(files.outputFolder) / "FR";
    // Five lines a question, the text and its four answers, with one empty line closing the
    // listing. The changed a3 stands third among the answers of question 2 and must come through
    // as UTF-8.
    const std::string expected =
        "Question 1\nA1\nB1\nC1\nD1\nQuestion 2\nA2\nB2\nÜnïcode answer\nD2\n\n";
    EXPECT_EQ(ReadFile(listing), expected);
    EXPECT_TRUE(host::Log::Contains("FILE SAVED"));
    // Without the old file gone, the check after the tap would pass on the listing written at the
    // start.
    fs::remove(listing);
    Tap("listingButton");
    EXPECT_EQ(ReadFile(listing), expected);
}

TEST_F(CheckQuestionsSceneTest, KeyboardDrivesTheControlsAndNothingIsKeptUnseen) {
    WriteSource("EN", Numbered(4, 1, 2));
    t.settings.Set("review.input", "EN");
    Open();
    Keys("k");  // nothing shown yet: refused
    Keys(" ");
    EXPECT_EQ(review->questionNo, 0);
    EXPECT_TRUE(review->questionsToSave.questions.empty());
    // A capital letter works as well, and showing the first question is what makes the later keys
    // count.
    Keys("S");
    EXPECT_EQ(Text("noText"), "0/4");
    // Three decisions in one event move the index from 0 to 3, but just the first keeps a
    // question, so the list holds id 1 alone.
    Keys("k n");  // keep, skip with the space bar, skip
    EXPECT_EQ(review->questionNo, 3);
    ASSERT_EQ(review->questionsToSave.questions.size(), 1u);
    EXPECT_EQ(review->questionsToSave.questions[0]->id, 1);
    Keys("\n");  // Enter keeps the last one and ends the review
    EXPECT_EQ(review->questionsToSave.questions.size(), 2u);
    EXPECT_TRUE(fs::exists(fs::path(files.assetFolder) / "reviewed.json"));
    Keys("w");
    EXPECT_EQ(ReadDatabase(fs::path(files.assetFolder) / "reviewed.json").questions.size(), 2u);
    auto* keys = t.CurrentScene()->Root().FindAs<host::InputField>("keysField");
    ASSERT_NE(keys, nullptr);
    // The field is emptied after the keys are handled and keeps the focus, so the next key finds
    // it ready.
    EXPECT_EQ(keys->Text(), "");
    EXPECT_TRUE(keys->focused);
}

TEST_F(CheckQuestionsSceneTest, AMissingDatabaseLeavesTheSceneInertAndSaysWhy) {
    t.settings.Set("review.input", "absent");
    Open();
    EXPECT_FALSE(review->Loaded());
    EXPECT_NE(Text("statusText").find("no file absent"), std::string::npos) << Text("statusText");
    Press("ShowQuestion");
    Press("AddQuest");
    Press("SaveNewDataBase");
    // Neither folder may even be created: with no database loaded, showing, keeping and saving all
    // leave the disk alone, and no listing is written at the start.
    EXPECT_FALSE(fs::exists(files.assetFolder));
    EXPECT_FALSE(fs::exists(files.outputFolder));

    // A result name that would leave the asset folder is refused.
    WriteSource("EN", Numbered(1, 1, 1));
    t.settings.Set("review.input", "EN");
    t.settings.Set("review.output", "../outside");
    Open();
    Press("SaveNewDataBase");
    // Where "../outside" would land if it were simply joined to the asset folder: one level up,
    // beside it.
    EXPECT_FALSE(fs::exists(fs::path(files.assetFolder).parent_path() / "outside.json"));
    EXPECT_NE(Text("statusText").find("not a plain file name"), std::string::npos);
}

class ReviewThroughTheGame : public ToolsTest {};

TEST_F(ReviewThroughTheGame, TheConsolePressesTheScenesButtons) {
    WriteSource("EN", Numbered(3, 1, 6));
    // Each command is answered by one JSON line, so an answer's index is its command's place
    // counted from 0: 4 and 5 are the two ui queries, 7 is the state.
    const std::string script =
        "frames 2\n"
        "press CheckQuestionsScene.ShowQuestion\n"
        "press CheckQuestionsScene.AddQuest\n"
        "call CheckQuestionsScene.Skip\n"
        "ui noText\n"
        "ui diffsTexts\n"
        "press CheckQuestionsScene.SaveNewDataBase\n"
        "state CheckQuestionsScene\n"
        "quit\n";
    WriteFile(dir / "script.txt", script);
    // The game runs as a separate process that shares nothing with an in-process host, so the
    // folders and review settings are handed over as --set options.
    Outcome r =
        Run(VELQUOR_BINARY, {"--headless", "--virtual-time", "--scene", "review", "--data-dir",
                             (dir / "data").string(), "--script", (dir / "script.txt").string(),
                             "--set", "tools.databasesFolder=" + files.databasesFolder, "--set",
                             "tools.assetFolder=" + files.assetFolder, "--set",
                             "tools.outputFolder=" + files.outputFolder, "--set", "review.input=EN",
                             "--set", "review.output=console"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::vector<nlohmann::json> answers;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);)
        answers.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(answers.size(), 9u) << r.out;  // quit answers too
    for (const auto& a : answers) EXPECT_TRUE(a["ok"].get<bool>()) << a.dump();
    // One question kept and one skipped make two decisions of three, while the counts show just
    // the kept one, of difficulty 6.
    EXPECT_EQ(answers[4]["tree"]["text"], "2/3");
    EXPECT_EQ(answers[5]["tree"]["text"], Counts({{6, 1}}));
    EXPECT_EQ(answers[7]["state"]["questionsToSave"], 1);
    // Saved on request with the third question still undecided, so the file holds the single
    // question kept so far.
    EXPECT_EQ(ReadDatabase(fs::path(files.assetFolder) / "console.json").questions.size(), 1u);
    // No command in the script asks for the listing; it comes from the scene's start.
    EXPECT_TRUE(fs::exists(fs::path(files.outputFolder) / "EN"));
}
