// The content linter, measuring with the real font renderer off screen.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <tuple>

#include "ToolsTestSupport.h"
#include "host/settings.h"
#include "platform/desktop/SdlScreen.h"
#include "tools/ContentLinter.h"

using namespace tools_test;

namespace {

// The first call runs the lambda and later calls return the same screen, so the tests in this file
// share one headless renderer. The pointer is held in a function-local static and never deleted,
// so the reference stays valid until the process ends and no destructor runs during static
// teardown.
desktop::SdlScreen& Screen() {
    static desktop::SdlScreen* screen = [] {
        desktop::SdlScreenOptions o;
        o.headless = true;
        o.dataFolders = {VELQUOR_GEN_DATA_DIR};
        return new desktop::SdlScreen(o);
    }();
    return *screen;
}

// Reduces findings to comparable pairs. A finding about a whole edition has no question id and is
// entered as -1. Being a set, it ignores the order of the findings and folds repeats into one, so
// a caller that cares about repeats must also compare sizes.
std::set<std::pair<int32_t, std::string>> IdsAndRules(
    const std::vector<ContentLinter::Finding>& findings) {
    std::set<std::pair<int32_t, std::string>> out;
    for (const auto& f : findings) out.emplace(f.hasId ? f.id : -1, f.rule);
    return out;
}

// Lowers the count asked of EN and GB to one a difficulty so that small fixtures can pass. Other
// editions keep their defaults, so a test that lints one of them with these rules would get count
// findings.
ContentLinter::Rules OnePerDifficulty() {
    ContentLinter::Rules rules;
    rules.minimumFor["EN"] = 1;
    rules.minimumFor["GB"] = 1;
    return rules;
}

}  // namespace

class ContentLinterTest : public ToolsTest {};

TEST_F(ContentLinterTest, CatchesEachRuleOnTheBadFixture) {
    // The fit rules measure text with this renderer, so the test stops here if it did not start,
    // rather than reporting misleading differences below.
    ASSERT_TRUE(Screen().Ok());
    ContentLinter linter(OnePerDifficulty(), Screen());
    const auto findings = linter.Lint("EN", ReadDatabase(Fixture("lint/EN.json")));
    // Pairs are needed because one question can break two rules: id 20 is both a duplicate
    // question and the first holder of an overused right answer. The -1 entry is the count
    // finding, which belongs to the edition and not to a question.
    const std::set<std::pair<int32_t, std::string>> expected = {
        {5, "duplicate-id"},
        {20, "duplicate-question"},
        {21, "answers"},
        {22, "answers"},
        {23, "right-answer"},
        {24, "percentage"},
        {25, "percentage"},
        {31, "percentage"},
        // A share of right answers no level-12 question has.
        {32, "percent-band"},
        {26, "difficulty-range"},
        {27, "question-fit"},
        {28, "answer-fit"},
        {29, "answer-fit"},
        {30, "empty-question"},
        {-1, "difficulty-count"},
        // The rule breakers share the answer North; a warning, not an error.
        {20, "same-right-answer"},
    };
    EXPECT_EQ(IdsAndRules(findings), expected);
    // The set above hides repeats, so the equal size proves that no id and rule pair was reported
    // twice. A change that flags the same fault two times would pass the comparison and fail here.
    ASSERT_EQ(findings.size(), expected.size());

    std::map<std::string, std::string> text;  // rule -> first message
    // The key is the rule followed by the id, such as "answers22"; for an edition-wide finding the
    // -1 gives "difficulty-count-1". With emplace the first message for a key stays and later ones
    // are dropped.
    for (const auto& f : findings)
        text.emplace(f.rule + std::to_string(f.hasId ? f.id : -1), f.Text());
    // Looking up an absent key inserts an empty string, so a finding that never came shows up as a
    // failed comparison and not as a crash.
    EXPECT_EQ(text["difficulty-count-1"],
              "EN [difficulty-count] difficulty 15 has 0 questions; at least 1 are needed");
    EXPECT_NE(text["answers22"].find("EN id 22 [answers] answer 4 repeats answer 2"),
              std::string::npos);
    EXPECT_NE(text["duplicate-question20"].find("asked already by id 1"), std::string::npos);
    EXPECT_NE(text["percent-band32"].find("p is 90, outside level 12's band 37 to 52"),
              std::string::npos)
        << text["percent-band32"];
    EXPECT_NE(
        text["answer-fit28"].find("the word \"Pneumonoultramicroscopicsilicovolcanoconiosis\""),
        std::string::npos);
    // The message carries the box and its shrink range: 400 wide, 110 high, starting at size 44
    // and going down to 28. Changing the default answer box changes this text too.
    EXPECT_NE(text["answer-fit28"].find("400x110 at 44 down to 28 in MontserratSemiBold"),
              std::string::npos);
    EXPECT_NE(text["question-fit27"].find("960x300 at 52 down to 34"), std::string::npos);
}

TEST_F(ContentLinterTest, TheCleanFixtureAndTheDefaultCountsPerEdition) {
    ContentLinter linter(OnePerDifficulty(), Screen());
    const QuestJson clean = ReadDatabase(Fixture("lint/GB.json"));
    EXPECT_TRUE(linter.Lint("GB", clean).empty());

    // The shipped minimums: 100 a difficulty for EN, 40 for the others.
    ContentLinter shipped(ContentLinter::Rules{}, Screen());
    // Only the first element names std::pair; the list's element type is deduced from it and the
    // other braces convert to it. The same GB data is linted under four edition codes, so only the
    // minimum differs between turns.
    for (auto [edition, minimum] : {std::pair{"GB", 40}, {"EN", 100}, {"DE", 40}, {"TRI", 40}}) {
        const auto findings = shipped.Lint(edition, clean);
        // The fixture passes with a minimum of one, yet each of the 15 difficulties falls short of
        // 40 or 100, which gives one finding per difficulty. The first is for difficulty 1, so the
        // findings come in ascending order. ASSERT guards the index below.
        ASSERT_EQ(findings.size(), 15u) << edition;
        EXPECT_EQ(findings[0].Text(),
                  std::string(edition) +
                      " [difficulty-count] difficulty 1 has 1 questions; at least " +
                      std::to_string(minimum) + " are needed");
    }
}

TEST_F(ContentLinterTest, FitFollowsTheShrinkRangeOfTheBox) {
    ContentLinter linter(OnePerDifficulty(), Screen());
    const ContentLinter::Box answer = linter.GetRules().answer;
    std::string why;
    // Short text fits at the start size; a text that fits only when shrunk still fits.
    EXPECT_TRUE(linter.Fits(host::Font::MontserratSemiBold, answer, "Paris", why)) << why;
    const std::string shrinks = "Democratic Republic of the Congo";
    const auto atStart = Screen().MeasureText(host::Font::MontserratSemiBold, 44, shrinks, 400);
    // Checks the sample text and not the linter: if it already fitted at 44, the next check would
    // pass without any shrinking and prove nothing. A new font or box size may call for another
    // text.
    EXPECT_TRUE(atStart.height > 110 || atStart.width > 400) << "pick a text that overflows at 44";
    EXPECT_TRUE(linter.Fits(host::Font::MontserratSemiBold, answer, shrinks, why)) << why;
    // Without room to shrink the same text does not fit.
    ContentLinter::Box fixed = answer;
    // With the floor raised to the start size, 44 is the only size left to try, so the text that
    // passed a moment ago must now fail. The reason then names a single size instead of a range.
    fixed.minFontSize = fixed.fontSize;
    EXPECT_FALSE(linter.Fits(host::Font::MontserratSemiBold, fixed, shrinks, why));
    EXPECT_NE(why.find("at size 44"), std::string::npos) << why;
}

// The longest texts of an edition, measured again as a player who chose the largest text size
// reads them: they start larger, are drawn no smaller than at the normal size, and a box whose
// floor would let them overflow is named.
TEST_F(ContentLinterTest, TheLongestTextsAreMeasuredAtTheLargestTextSize) {
    ContentLinter linter(OnePerDifficulty(), Screen());
    // Growing a box scales its start size but leaves a floor of 34 where it was, so larger text
    // may still shrink as far as normal text does.
    const ContentLinter::Box grown = ContentLinter::AtLargestTextSize(linter.GetRules().question);
    EXPECT_FLOAT_EQ(grown.fontSize, 52 * host::kLargestTextScale);
    EXPECT_FLOAT_EQ(grown.minFontSize, 34);
    // A floor of 0 stands for a box that does not shrink. Its grown form gets the normal size, 44,
    // as floor, so enlarged text can come back down to 44 but no further.
    const ContentLinter::Box unshrinking = ContentLinter::AtLargestTextSize({400, 110, 44, 0});
    EXPECT_FLOAT_EQ(unshrinking.minFontSize, 44) << "grown text never shrinks below its size";

    // Lint has to run before Largest() is read, because it is the call that hands the linter the
    // texts to measure.
    EXPECT_TRUE(linter.Lint("GB", ReadDatabase(Fixture("lint/GB.json"))).empty());
    const ContentLinter::LargestTexts& largest = linter.Largest();
    EXPECT_FALSE(largest.question.empty());
    EXPECT_FALSE(largest.answer.empty());
    // The start sizes are written as floats so that both tuples have the same type, which the
    // braced list needs. Each drawn size must lie between the one at normal text size and the
    // scaled start size, rounded to a whole number; the check against zero rules out a size that
    // was never set.
    for (auto [normal, atLargest, start] :
         {std::tuple{largest.questionNormal, largest.questionLargest, 52.0f},
          std::tuple{largest.answerNormal, largest.answerLargest, 44.0f}}) {
        EXPECT_GE(atLargest, normal);
        EXPECT_LE(atLargest, std::lround(start * host::kLargestTextScale));
        EXPECT_GT(atLargest, 0);
    }
    // Drawn sizes come from the real measurement: a long answer is drawn smaller than a short.
    const ContentLinter::Box answer = linter.GetRules().answer;
    EXPECT_LT(linter.DrawnSize(host::Font::MontserratSemiBold, answer,
                               "Democratic Republic of the Congo"),
              linter.DrawnSize(host::Font::MontserratSemiBold, answer, "Paris"));
}

// Settings arrive as strings and replace only what they name: the answer box becomes 420 wide and
// keeps its default height of 110. An edition's own minimum wins over the default one, so EN gets
// 45 while GB and PL get 10.
TEST(ContentLinterRules, SettingsOverTheDefaults) {
    host::Settings s;
    s.Set("lint.answerBox.width", "420");
    s.Set("lint.questionBox.minFontSize", "30");
    s.Set("lint.latoEditions", "RU,GR,VIE");
    s.Set("lint.minimumPerDifficulty.default", "10");
    s.Set("lint.minimumPerDifficulty.EN", "45");
    std::vector<std::string> problems;
    auto rules = ContentLinter::Rules::FromSettings(s, problems);
    EXPECT_TRUE(problems.empty());
    EXPECT_EQ(rules.answer.width, 420);
    EXPECT_EQ(rules.answer.height, 110);
    EXPECT_EQ(rules.question.minFontSize, 30);
    EXPECT_EQ(rules.MinimumFor("EN"), 45);
    EXPECT_EQ(rules.MinimumFor("GB"), 10);
    EXPECT_EQ(rules.MinimumFor("PL"), 10);
    EXPECT_EQ(rules.FontFor("VIE"), host::Font::LatoBold);
    EXPECT_EQ(rules.FontFor("RU"), host::Font::LatoBold);
    EXPECT_EQ(rules.FontFor("FR"), host::Font::MontserratSemiBold);

    host::Settings bad;
    bad.Set("lint.answerBox.height", "tall");
    bad.Set("lint.font", "Comic");
    bad.Set("lint.minimumPerDifficulty.DE", "-3");
    // The same vector is passed again, and the count of three holds because the first half left it
    // empty. Each bad value adds one problem: a height that is no number, an unknown font and a
    // negative count.
    ContentLinter::Rules::FromSettings(bad, problems);
    EXPECT_EQ(problems.size(), 3u);
}

TEST_F(ContentLinterTest, EveryRightAnswerOutsideOneToFourIsFlagged) {
    ContentLinter linter(OnePerDifficulty(), Screen());
    // 0 and 5 are the nearest values on either side of the valid range; 7 and -1 lie further out.
    for (int c : {0, 5, 7, -1}) {
        SCOPED_TRACE(c);
        // The database is read afresh on each turn because the change below goes through a pointer
        // to the question and would otherwise carry over to the next value.
        QuestJson db = ReadDatabase(Fixture("lint/GB.json"));
        ASSERT_FALSE(db.questions.empty());
        db.questions[0]->c = c;
        const auto findings = linter.Lint("GB", db);
        // Exactly one finding means that a slot outside the range does not set off the other rules
        // as well.
        ASSERT_EQ(findings.size(), 1u);
        EXPECT_EQ(findings[0].rule, "right-answer");
        EXPECT_EQ(findings[0].id, db.questions[0]->id);
        EXPECT_NE(findings[0].Text().find("c is " + std::to_string(c) + ", not 1 to 4"),
                  std::string::npos)
            << findings[0].Text();
    }
}

TEST_F(ContentLinterTest, TheCommandLintsNamedFilesAndExitsNonZeroOnFindings) {
    // The first file is given as a bare path and is still reported as EN, while the second names
    // its edition with "GB=". Both minimums are lowered because the fixtures hold too few
    // questions for the defaults.
    Outcome bad =
        Tools({"lint", Fixture("lint/EN.json"), "GB=" + Fixture("lint/GB.json"), "--set",
               "lint.minimumPerDifficulty.EN=1", "--set", "lint.minimumPerDifficulty.GB=1"});
    EXPECT_EQ(bad.exitCode, 1) << bad.err;
    std::istringstream lines(bad.out);
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        ++count;
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. It also shows that the GB file adds no line of its own.
        EXPECT_EQ(line.rfind("EN ", 0), 0u) << line;
    }
    // One line per finding, the warning included: the same 16 that CatchesEachRuleOnTheBadFixture
    // expects for this fixture.
    EXPECT_EQ(count, 16) << bad.out;
    EXPECT_NE(bad.out.find("EN id 20 [same-right-answer] warning: \"North\" is the right answer "
                           "of 11 questions"),
              std::string::npos)
        << bad.out;
    EXPECT_NE(bad.out.find("EN id 23 [right-answer] c is 0, not 1 to 4"), std::string::npos);

    Outcome clean =
        Tools({"lint", "GB=" + Fixture("lint/GB.json"), "--set", "lint.minimumPerDifficulty.GB=1"});
    EXPECT_EQ(clean.exitCode, 0) << clean.out << clean.err;
    EXPECT_EQ(clean.out, "");

    // By edition code from the databases folder; a folder without sources is an error.
    WriteFile(fs::path(files.databasesFolder) / "GB.json", ReadFile(Fixture("lint/GB.json")));
    // With no name given, the command lints what it finds in the databases folder. The next call
    // shows that an edition code may be written in lower case.
    EXPECT_EQ(Tools({"lint", "--set", "lint.minimumPerDifficulty.GB=1"}).exitCode, 0);
    EXPECT_EQ(Tools({"lint", "gb", "--set", "lint.minimumPerDifficulty.GB=1"}).exitCode, 0);
    fs::remove(fs::path(files.databasesFolder) / "GB.json");
    EXPECT_EQ(Tools({"lint"}).exitCode, 1);
    // An unknown edition code exits with 2 even though the file exists, which sets a wrong call
    // apart from the 1 given for findings or for an empty folder.
    EXPECT_EQ(Tools({"lint", "XY=" + Fixture("lint/GB.json")}).exitCode, 2);
}
