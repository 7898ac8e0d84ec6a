/*
 * Tests how question databases are read from JSON text and written back. Reading is forgiving
 * inside a record, where unknown, missing or mistyped members become defaults, and strict about
 * the document: a syntax error anywhere or a wrong outer shape refuses the whole text with a
 * reason. There are two readers, the direct one behind Parse and the whole-document one, and they
 * must give the same records and the same errors. The writer is checked against an exact text and
 * by reading its output back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "questions/Quest.h"

namespace {

// On failure it reports the reason and returns an empty database, so callers check the number of
// questions with ASSERT before they index into it. A successful parse must also leave the error
// text empty.
QuestJson ParseOk(std::string_view text) {
    std::string error;
    std::optional<QuestJson> parsed = QuestJson::Parse(text, error);
    EXPECT_TRUE(parsed) << error;
    EXPECT_TRUE(error.empty());
    return parsed ? std::move(*parsed) : QuestJson{};
}

// Compares all the members, so a value that lands in the wrong answer or is left over from another
// record is noticed.
void ExpectQuest(const Quest& q, int32_t id, std::string_view text,
                 std::vector<std::string> answers, int32_t d, int32_t c, std::string_view p) {
    EXPECT_EQ(q.id, id);
    EXPECT_EQ(q.q, text);
    EXPECT_EQ((std::vector<std::string>{q.a1, q.a2, q.a3, q.a4}), answers);
    EXPECT_EQ(q.d, d);
    EXPECT_EQ(q.c, c);
    EXPECT_EQ(q.p, p);
}

TEST(QuestJson, ReadsRecordsInFileOrderWithEveryField) {
    // The second record lists its members backwards and has a negative id: members are matched by
    // name, not by position.
    QuestJson db = ParseOk(R"({"questions": [
        {"id": 1234, "q": "Capital of France?", "a1": "Paris", "a2": "Lyon", "a3": "Nice",
         "a4": "Lille", "d": 3, "c": 1, "p": "85"},
        {"p": "7", "c": 4, "d": 15, "a4": "Δ", "a3": "Γ", "a2": "Β", "a1": "Α", "q": "Ποιο;",
         "id": -5}
    ]})");
    ASSERT_EQ(db.questions.size(), 2u);
    ExpectQuest(*db.questions[0], 1234, "Capital of France?", {"Paris", "Lyon", "Nice", "Lille"}, 3,
                1, "85");
    ExpectQuest(*db.questions[1], -5, "Ποιο;", {"Α", "Β", "Γ", "Δ"}, 15, 4, "7");
}

TEST(QuestJson, EscapesInKeysAndTextsAreDecoded) {
    QuestJson db = ParseOk(
        R"({"questions":[{"\u0069d": 7, "q": "Say \"hi\"\n\u00e9\ud83d\ude00", "a\u0031": "x\\y"}]})");
    ASSERT_EQ(db.questions.size(), 1u);
    EXPECT_EQ(db.questions[0]->id, 7);
    EXPECT_EQ(db.questions[0]->q, "Say \"hi\"\n\xC3\xA9\xF0\x9F\x98\x80");
    EXPECT_EQ(db.questions[0]->a1, "x\\y");
}

// The loader takes whatever the records hold; checking them is the game's job when it
// asks a question, so odd members never fail a load.
TEST(QuestJson, UnknownMissingAndMistypedMembersReadAsDefaults) {
    QuestJson db = ParseOk(R"({"version": 3, "questions": [
        {"id": 1, "q": "no p", "a1": "a", "a2": "b", "a3": "c", "a4": "d", "d": 2, "c": 3,
         "extra": {"nested": [1, {"deep": [true, null]}]}, "tags": ["x", "y"], "P": "99"},
        {},
        {"id": "12", "q": 5, "a1": null, "a2": ["b"], "d": {"v": 1}, "c": true, "p": 85},
        {"id": 3.0, "d": 2.5, "c": 1e3, "p": "", "q": ""},
        {"id": 4294967296, "d": -2147483648, "c": 2147483647, "a1": "last"},
        {"id": 1, "id": 2, "q": "first", "q": "repeated member: the last one wins"}
    ], "more": null})");
    ASSERT_EQ(db.questions.size(), 6u);
    // Names are case-sensitive: "P" is an unknown member, so `p` stays empty.
    ExpectQuest(*db.questions[0], 1, "no p", {"a", "b", "c", "d"}, 2, 3, "");
    ExpectQuest(*db.questions[1], 0, "", {"", "", "", ""}, 0, 0, "");
    // Nothing is converted between types: the text "12" does not become the number 12, and the
    // number 85 does not become the text "85".
    ExpectQuest(*db.questions[2], 0, "", {"", "", "", ""}, 0, 0, "");
    // A number is taken by its value, not by how it is written: 3.0 gives 3 and 1e3 gives 1000,
    // while 2.5 is not whole and gives 0.
    ExpectQuest(*db.questions[3], 3, "", {"", "", "", ""}, 0, 1000, "");
    // 4294967296 does not fit into 32 bits and gives 0; the lowest and the highest 32-bit values
    // are kept.
    ExpectQuest(*db.questions[4], 0, "", {"last", "", "", ""}, -2147483648, 2147483647, "");
    ExpectQuest(*db.questions[5], 2, "repeated member: the last one wins", {"", "", "", ""}, 0, 0,
                "");
}

TEST(QuestJson, EmptyListAndByteOrderMarkAreFine) {
    EXPECT_TRUE(ParseOk(R"({"questions": []})").questions.empty());
    EXPECT_TRUE(ParseOk(" \r\n\t{\"questions\": []}\n\n ").questions.empty());
    // The three bytes EF BB BF are the UTF-8 byte order mark and are skipped at the start of the
    // text.
    QuestJson db = ParseOk("\xEF\xBB\xBF{\"questions\": [{\"id\": 5}]}");
    ASSERT_EQ(db.questions.size(), 1u);
    EXPECT_EQ(db.questions[0]->id, 5);
}

TEST(QuestJson, TextsThatAreNotADatabaseAreRefusedWithAReason) {
    struct Case {
        const char* name;
        std::string text;
        const char* reason;  // a fragment of the error
    };
    // Records are counted from 1 in the reasons: in the list with {"id": 1} and 2, the number is
    // "question 2". A complete object followed by more text is refused too, so a valid beginning
    // is not enough.
    const std::vector<Case> cases = {
        {"empty", "", "not valid JSON"},
        {"blank", "   \n", "not valid JSON"},
        {"not JSON", "questions: none", "not valid JSON"},
        {"root array", R"([{"questions": []}])", "root is not an object"},
        {"root string", R"("questions")", "root is not an object"},
        {"no list", R"({"quests": []})", "no \"questions\""},
        {"list is an object", R"({"questions": {"id": 1}})", "\"questions\" is not an array"},
        {"list is null", R"({"questions": null})", "\"questions\" is not an array"},
        {"record is a number", R"({"questions": [{"id": 1}, 2]})", "question 2 is not an object"},
        {"truncated", R"({"questions": [{"id": 1, "q": "broken")", "not valid JSON"},
        {"missing comma", R"({"questions": [{"id": 1 "q": "x"}]})", "question 1"},
        {"bad number", R"({"questions": [{"id": 12x}]})", "question 1"},
        {"unclosed root", R"({"questions": [])", "not valid JSON"},
        {"two roots", R"({"questions": []} {"questions": []})", "text after the root"},
        {"stray bracket", R"({"questions": [{"id": 1}]}})", "text after the root"},
        {"broken UTF-8", "{\"questions\": [{\"q\": \"\xC3\x28\"}]}", "not valid JSON"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(QuestJson::Parse(c.text, error)) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
    }
}

// The loader's own reader and the whole-document parse read every text alike: the shapes a
// written database has, and the odd ones the reader leaves to the parse.
TEST(QuestJson, TheDirectReaderAndTheWholeDocumentParseAgree) {
    // The record with a control character is put together from several literals, because a raw
    // string would keep \x01 as four visible characters instead of one byte.
    const std::vector<std::string> records = {
        R"({"id": 1, "q": "plain", "a1": "a", "a2": "b", "a3": "c", "a4": "d", "d": 1, "c": 2, "p": "9"})",
        R"({"q": "esc \" \\ \/ \b \f \n \r \t \u00e9 \u20ac \u0041", "a1": "\ud83d\ude00"})",
        R"({"q": "nul \u0000 inside", "a2": "lone \ud800 half"})",
        R"({"\u0071": "escaped name", "a\u0031": "x", "qq": "unknown", "": "empty name"})",
        R"({"id": -0, "d": 0, "c": -2147483648, "p": "0"})",
        R"({"id": 2147483648, "d": 99999999999999999999, "c": 12345678901234567})",
        R"({"id": 1.0, "d": 2.5, "c": 1e2, "p": 85})",
        R"({"id": "7", "q": null, "a1": true, "a2": [], "a3": {}, "a4": ["x", {"y": [1]}]})",
        R"({"id": 1, "id": 2, "q": "a", "q": "b", "extra": {"deep": [[[[{"z": null}]]]]}})",
        "{ \"id\"\t:\r\n3 ,\"q\":\"spaced\" }",
        R"({})",
        // Malformed: refused by both, with the same reason.
        R"({"id": 01})",
        R"({"id": -})",
        R"({"id": 1,})",
        R"({"q": "raw)"
        "\x01"
        R"( control"})",
        R"({"q": "bad \x escape"})",
        R"({"q": "short \u12 escape"})",
        R"({"id": 1 "q": "x"})",
        R"({"q": "unterminated})",
        R"({"extra": [1, 2,]})",
        R"({"extra": tru})",
    };
    // An unknown member nested about as deep as the parser allows.
    std::vector<std::string> all = records;
    // The brackets here sit inside the root object, the list and the record, three levels down, so
    // the total depth runs from 1019 to 1029. The loop further down puts them straight into the
    // root, one level down, for 1019 to 1027. Both readers must stop at the same depth in both
    // places.
    for (size_t depth = 1016; depth <= 1026; ++depth)
        all.push_back("{\"deep\": " + std::string(depth, '[') + std::string(depth, ']') + "}");
    std::vector<std::string> texts;
    // A second record follows each one, so a reader that loses its place at the end of the first
    // is found out by the record after it.
    for (const std::string& record : all)
        texts.push_back("{\"questions\": [" + record + ", {\"id\": 9}]}");
    for (size_t depth = 1018; depth <= 1026; ++depth)
        texts.push_back("{\"deep\": " + std::string(depth, '[') + std::string(depth, ']') +
                        ", \"questions\": []}");
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        std::string fastError, wholeError;
        auto fast = QuestJson::Parse(text, fastError);
        auto whole = QuestJson::ParseWholeDocument(text, wholeError);
        // Whether the text is accepted is compared first. The errors are then compared for refused
        // texts too, as both readers must give the same wording.
        ASSERT_EQ(fast.has_value(), whole.has_value());
        EXPECT_EQ(fastError, wholeError);
        if (!fast) continue;
        ASSERT_EQ(fast->questions.size(), whole->questions.size());
        for (size_t i = 0; i < fast->questions.size(); ++i) {
            const Quest &a = *fast->questions[i], &b = *whole->questions[i];
            ExpectQuest(a, b.id, b.q, {b.a1, b.a2, b.a3, b.a4}, b.d, b.c, b.p);
        }
    }
}

TEST(QuestJson, WriterIndentsInFieldOrder) {
    QuestJson db;
    db.questions.push_back(std::make_shared<Quest>(
        Quest{42, "Who wrote \"Faust\"?", "Goethe", "Schiller", "Heine", "Ελληνικά", 7, 1, "64"}));
    // Fixes the written form exactly: four spaces for each level, letters outside ASCII written as
    // they are, quotes escaped, and no line break after the last brace.
    EXPECT_EQ(db.ToJson(),
              "{\n"
              "    \"questions\": [\n"
              "        {\n"
              "            \"id\": 42,\n"
              "            \"q\": \"Who wrote \\\"Faust\\\"?\",\n"
              "            \"a1\": \"Goethe\",\n"
              "            \"a2\": \"Schiller\",\n"
              "            \"a3\": \"Heine\",\n"
              "            \"a4\": \"Ελληνικά\",\n"
              "            \"d\": 7,\n"
              "            \"c\": 1,\n"
              "            \"p\": \"64\"\n"
              "        }\n"
              "    ]\n"
              "}");
    // An empty list stays on one line.
    EXPECT_EQ(QuestJson{}.ToJson(), "{\n    \"questions\": []\n}");
}

TEST(QuestJson, WrittenDatabaseReadsBackTheSame) {
    QuestJson db;
    db.questions.push_back(std::make_shared<Quest>(
        Quest{42, "Line\nbreak\ttab", "Goethe", "Schiller", "Heine", "Rilke", 7, 1, "64"}));
    // A negative id, a `c` of 0 and an empty `p` come back unchanged: neither writing nor reading
    // judges the values.
    db.questions.push_back(
        std::make_shared<Quest>(Quest{-43, "Ελληνικά;", "α", "β", "γ", "δ", 15, 0, ""}));
    QuestJson back = ParseOk(db.ToJson());
    ASSERT_EQ(back.questions.size(), 2u);
    ExpectQuest(*back.questions[0], 42, "Line\nbreak\ttab",
                {"Goethe", "Schiller", "Heine", "Rilke"}, 7, 1, "64");
    ExpectQuest(*back.questions[1], -43, "Ελληνικά;", {"α", "β", "γ", "δ"}, 15, 0, "");
}

TEST(QuestJson, WriterReplacesBrokenUtf8InsteadOfFailing) {
    QuestJson db;
    // C3 announces a two-byte character but 28, an ordinary "(", cannot complete it. The lone C3
    // is replaced by U+FFFD, the bytes EF BF BD, and the bracket is kept.
    db.questions.push_back(
        std::make_shared<Quest>(Quest{1, "bad \xC3\x28 byte", "", "", "", "", 1, 1, ""}));
    // A null entry is left out when writing, which is why two entries go in and one comes back.
    db.questions.push_back(nullptr);
    const std::string text = db.ToJson();
    QuestJson back = ParseOk(text);
    ASSERT_EQ(back.questions.size(), 1u);
    EXPECT_EQ(back.questions[0]->q, "bad \xEF\xBF\xBD( byte");
}

// A database large enough to be read in several batches, with root members on both sides of
// "questions" and texts whose escapes and brackets fall across the reader's 64-byte blocks.
TEST(QuestJson, LargeDatabasesReadTheSameAcrossBatches) {
    // The brackets inside the strings here and in the records do not close anything; a reader that
    // counted them would end the list in the wrong place.
    std::string text = "{\"version\": {\"a\": [1, {\"b\": \"]}\"}]}, \"questions\": [";
    const int count = 3000;
    for (int i = 1; i <= count; ++i) {
        if (i > 1) text += ",\n";
        // The padding grows from 0 to 69 characters and starts over. As that is more than a
        // 64-byte block, the quotes, backslashes and brackets after it move across the block
        // borders from record to record.
        std::string pad(static_cast<size_t>(i % 70), 'x');
        text += "{\"id\": " + std::to_string(i) + ", \"q\": \"Q" + std::to_string(i) + " \\\"" +
                pad + "\\\\ {[]}\", \"a1\": \"\\u00e9" + std::to_string(i) +
                "\", \"a2\": \"b\", \"a3\": \"c\", \"a4\": \"d\", \"d\": " +
                std::to_string(i % 15 + 1) + ", \"c\": " + std::to_string(i % 4 + 1) +
                ", \"extra\": [\"}\", {\"z\": 1}], \"p\": \"" + std::to_string(i % 100) + "\"}";
    }
    text += "], \"after\": \"]}\"}";
    // Guards the purpose of the test: a smaller text might be read in a single batch.
    ASSERT_GT(text.size(), 200000u);

    std::string error;
    auto db = QuestJson::Parse(text, error);
    ASSERT_TRUE(db) << error;
    ASSERT_EQ(db->questions.size(), static_cast<size_t>(count));
    // A sample in steps of 97, which shares no factor with 70, 15, 4 or 100, so the padding and
    // the values keep changing. For i = 98 the padding is 28 characters, `d` is 98 % 15 + 1 = 9,
    // `c` is 98 % 4 + 1 = 3 and `p` is "98".
    for (int i = 1; i <= count; i += 97) {
        const Quest& q = *db->questions[static_cast<size_t>(i - 1)];
        EXPECT_EQ(q.id, i);
        EXPECT_EQ(q.q, "Q" + std::to_string(i) + " \"" +
                           std::string(static_cast<size_t>(i % 70), 'x') + "\\ {[]}");
        EXPECT_EQ(q.a1, "\xC3\xA9" + std::to_string(i));
        EXPECT_EQ(q.d, i % 15 + 1);
        EXPECT_EQ(q.c, i % 4 + 1);
        EXPECT_EQ(q.p, std::to_string(i % 100));
    }

    // A broken record deep inside is still refused as a whole.
    std::string broken = text;
    size_t at = broken.find("\"id\": 2500");
    ASSERT_NE(at, std::string::npos);
    // Eleven characters are replaced, the ten found and the comma behind them, so record 2500 now
    // has two commas after its id. The 2499 good records before it must not be returned.
    broken.replace(at, 11, "\"id\": 25,,");
    EXPECT_FALSE(QuestJson::Parse(broken, error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
