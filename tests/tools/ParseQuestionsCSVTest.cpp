// The line-based text import.

#include <gtest/gtest.h>

#include "ToolsTestSupport.h"
#include "host/random.h"
#include "tools/ParseQuestionsCSV.h"

using namespace tools_test;

// Feeds block-structured text to the import and checks which blocks become questions, with what
// ids, difficulties and answer order. ParseCSV works from an export file to a written database,
// while ParseLines takes the text directly and leaves its result in the tool's questions member.
// The random source decides where the right answer goes, so the tests follow it through the index
// c and expect no fixed place.
class ParseQuestionsCSVTest : public ToolsTest {};

TEST_F(ParseQuestionsCSVTest, ImportsPlainBlocksSkipsSongPictureAndCutOffBlocks) {
    WriteFile(fs::path(files.databasesFolder) / "Temp" / "export.txt",
              ReadFile(Fixture("export.txt")));
    host::PcgRandom random(4);
    ParseQuestionsCSV tool(files, random);
    tool.initialFileName = "export";  // found in the databases folder's Temp folder
    tool.startId = 300;
    ASSERT_TRUE(tool.ParseCSV()) << tool.Error();

    // The output name does not depend on the export's name.
    const fs::path out = fs::path(files.assetFolder) / "databasePL.json";
    EXPECT_EQ(tool.WrittenPath(), out.string());
    EXPECT_TRUE(host::Log::Contains("AssetPath:" + out.string()));
    QuestJson db = ReadDatabase(out);
    struct Expected {
        const char* q;
        const char* right;
        int32_t d;
    };
    // Difficulties alternate between 14 and 15 over the imported questions, starting with 14.
    const Expected expected[] = {
        {"Which city is the capital of Poland?", "Warsaw", 14},
        {"Which river flows through Warsaw?", "Vistula", 15},
        {"How many voivodeships does Poland have?", "16", 14},
    };
    ASSERT_EQ(db.questions.size(), std::size(expected));
    for (size_t i = 0; i < db.questions.size(); ++i) {
        const Quest& q = *db.questions[i];
        EXPECT_EQ(q.id, 300 + static_cast<int32_t>(i));
        EXPECT_EQ(q.q, expected[i].q);
        EXPECT_EQ(q.d, expected[i].d);
        EXPECT_NE(q.c, 1);  // the right answer comes first and always moves
        const std::string answers[] = {q.a1, q.a2, q.a3, q.a4};
        // c counts from 1, so the array index is one less.
        EXPECT_EQ(answers[q.c - 1], expected[i].right);
        EXPECT_EQ(q.p, "");
    }
    // The tool moves startId on as it imports: three questions from 300 leave it at 303, the next
    // unused id.
    EXPECT_EQ(tool.startId, 303);
    // The cut-off block starts on line 39 of 41 (and the empty line after the last line feed).
    EXPECT_TRUE(
        host::Log::Contains(":39: a question block starts within the last five lines; skipped"));
}

TEST_F(ParseQuestionsCSVTest, StripsKeysAndCarriageReturnsAndAlternatesAcrossEveryBlock) {
    std::string text;
    for (int i = 0; i < 5; ++i) {
        text += "[question_" + std::to_string(i) + "]\r\n";
        // The key appears twice in the line and both must be removed, which leaves "Q0 again" for
        // the first block.
        text += "question_text=Q" + std::to_string(i) + " question_text=again\r\n";
        text += "right_answer=R" + std::to_string(i) + "\r\n";
        text += "wrong_answer_0=W0\r\nwrong_answer_1=W1\r\nwrong_answer_2=W2\r\n\r\n";
        // The song block sits between the second and third questions. It must not use up a turn:
        // the third question still gets 14, where counting the skipped block would give it 15.
        if (i == 1)
            text +=
                "[question_song]\r\nsong_name=x\r\nquestion_text=skip\r\nright_answer=a\r\nwrong_"
                "answer_0=b\r\nwrong_answer_1=c\r\nwrong_answer_2=d\r\n\r\n";
    }
    // The empty lines keep the last block well away from the end of the text, as a block starting
    // within the last five lines is skipped.
    text += "\n\n\n\n\n\n";
    host::PcgRandom random(8);
    ParseQuestionsCSV tool(files, random);
    tool.ParseLines(text, "inline");
    ASSERT_EQ(tool.questions.questions.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        const Quest& q = *tool.questions.questions[i];
        EXPECT_EQ(q.q, "Q" + std::to_string(i) + " again");
        EXPECT_EQ(q.d, i % 2 == 0 ? 14 : 15);
        for (const std::string* a : {&q.a1, &q.a2, &q.a3, &q.a4})
            EXPECT_EQ(a->find('\r'), std::string::npos);
        const std::string answers[] = {q.a1, q.a2, q.a3, q.a4};
        EXPECT_EQ(answers[q.c - 1], "R" + std::to_string(i));
    }
}

TEST_F(ParseQuestionsCSVTest, AMissingExportStopsTheToolWithItsName) {
    host::PcgRandom random(1);
    ParseQuestionsCSV tool(files, random);
    tool.initialFileName = "nothere";
    EXPECT_FALSE(tool.ParseCSV());
    EXPECT_NE(tool.Error().find("nothere"), std::string::npos);
    // A failed import must not leave an output file behind.
    EXPECT_FALSE(fs::exists(fs::path(files.assetFolder) / "databasePL.json"));
}
