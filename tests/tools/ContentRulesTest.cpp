// The edition-wide content rules and the typography of each language: each caught on a small
// bad fixture and passed on a good one, through the linter with the real font renderer and
// through velquor-tools.

#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "ToolsTestSupport.h"
#include "host/settings.h"
#include "platform/desktop/SdlScreen.h"
#include "tools/ContentLinter.h"
#include "tools/ContentText.h"
#include "tools/NearDuplicates.h"
#include "tools/Typography.h"

using namespace tools_test;

namespace {

// One headless renderer, made on first use and never deleted, serves the tests of this file. The
// unnamed namespace keeps this function apart from the one of the same name in
// ContentLinterTest.cpp, which holds its own screen.
desktop::SdlScreen& Screen() {
    static desktop::SdlScreen* screen = [] {
        desktop::SdlScreenOptions o;
        o.headless = true;
        o.dataFolders = {VELQUOR_GEN_DATA_DIR};
        return new desktop::SdlScreen(o);
    }();
    return *screen;
}

// No count per difficulty asked, so a small fixture shows only the rules under test.
ContentLinter::Rules NoMinimum() {
    // Both steps are needed: an edition's own entry wins over the general minimum, so with the
    // default alone at 0 EN would still be asked for its own count.
    ContentLinter::Rules rules;
    rules.minimumPerDifficulty = 0;
    rules.minimumFor.clear();
    return rules;
}

std::vector<ContentLinter::Finding> LintFixture(const std::string& edition,
                                                const std::string& name) {
    // A new linter for each call keeps figures gathered from one fixture, such as TopLevel(), out
    // of the next. The edition is passed separately because it picks the language rules, and the
    // fixture's name need not contain it.
    ContentLinter linter(NoMinimum(), Screen());
    return linter.Lint(edition, ReadDatabase(Fixture("lint/" + name)));
}

// Adds the severity to the id and rule, so a rule that turns from warning into error fails the
// test. Edition-wide findings again get -1, and findings alike in all three parts fold into one.
std::set<std::tuple<int32_t, std::string, bool>> IdsRulesWarnings(
    const std::vector<ContentLinter::Finding>& findings) {
    std::set<std::tuple<int32_t, std::string, bool>> out;
    for (const auto& f : findings) out.emplace(f.hasId ? f.id : -1, f.rule, f.warning);
    return out;
}

}  // namespace

class ContentRulesTest : public ToolsTest {};

TEST_F(ContentRulesTest, EachRuleCatchesItsBadFixtureAndPassesItsGoodOne) {
    ASSERT_TRUE(Screen().Ok());
    using Expected = std::set<std::tuple<int32_t, std::string, bool>>;
    struct Case {
        std::string edition, bad, good;
        Expected expected;
    };
    // In the near-duplicate case ids 11 to 14 are the ones flagged, while the earlier questions
    // they resemble are not. Bare numbers and typography are errors here; likeness and repeated
    // answers are only warnings.
    const Case cases[] = {
        {"EN", "numbers-bad.json", "numbers-good.json", {{-1, "top-level-numbers", false}}},
        {"EN",
         "near-bad.json",
         "near-good.json",
         {{11, "near-duplicate", true},
          {12, "near-duplicate", true},
          {13, "near-duplicate", true},
          {14, "near-duplicate", true}}},
        {"EN", "answers-bad.json", "answers-good.json", {{1, "same-right-answer", true}}},
        {"FR",
         "FR-bad.json",
         "FR-good.json",
         {{1, "french-spacing", false},
          {2, "french-spacing", false},
          {3, "french-spacing", false},
          {4, "quotes", false}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.bad);
        EXPECT_EQ(IdsRulesWarnings(LintFixture(k.edition, k.bad)), k.expected);
        const auto good = LintFixture(k.edition, k.good);
        // The streamed text is evaluated only when the check fails, that is when the list has an
        // element, so front() is not reached on an empty list.
        EXPECT_TRUE(good.empty()) << good.front().Text();
    }
}

TEST_F(ContentRulesTest, TheFindingsSayWhatAndWhere) {
    // One map holds the messages of three fixtures: -1 for the edition-wide finding, the plain id
    // for near-duplicates, and 100 plus the id for French, so that FR id 2 is read as 102 and
    // cannot overwrite another entry.
    std::map<int32_t, std::string> text;
    for (const auto& f : LintFixture("EN", "numbers-bad.json")) text[-1] = f.Text();
    // 3 of 10 is 30%, above the default limit of 20%. The finding concerns the edition as a whole,
    // so the text has no id after the code.
    EXPECT_EQ(text[-1],
              "EN [top-level-numbers] at levels 11 to 15, 3 of 10 right answers (30%) are bare "
              "numbers; at most 20% should be");

    for (const auto& f : LintFixture("EN", "near-bad.json")) text[f.id] = f.Text();
    EXPECT_NE(text[11].find("is nearly id 1's \"Who painted the Mona Lisa?\" (similarity 1.00)"),
              std::string::npos)
        << text[11];
    EXPECT_NE(text[14].find("is nearly id 9's"), std::string::npos) << text[14];
    // Question 14 is close enough to be flagged but does not reach full similarity, unlike 11,
    // which scores 1.00. This keeps the measure from being reduced to an equality test on folded
    // text.
    EXPECT_EQ(text[14].find("(similarity 1.00)"), std::string::npos) << "reworded, not the same";

    const auto same = LintFixture("EN", "answers-bad.json");
    // Three questions share the answer but give one finding, placed on the first id and listing
    // the others, rather than one finding for each question.
    ASSERT_EQ(same.size(), 1u);
    EXPECT_EQ(same[0].Text(),
              "EN id 1 [same-right-answer] warning: \"Paris\" is the right answer of 3 questions "
              "(ids 1, 2, 3); at most 2 should share one");

    for (const auto& f : LintFixture("FR", "FR-bad.json")) text[100 + f.id] = f.Text();
    // The places in one text are counted together in one message, which shows only the first. The
    // narrow no-break space is preferred and the wider one accepted.
    EXPECT_NE(text[102].find("the question: 2 places want a no-break space (U+202F, or at least "
                             "U+00A0), first « at"),
              std::string::npos)
        << text[102];
    EXPECT_NE(text[103].find("3 places want"), std::string::npos) << text[103];
    EXPECT_NE(text[104].find("answer 1: a straight quote at"), std::string::npos) << text[104];
    EXPECT_NE(text[104].find("this edition quotes with «...», “...”"), std::string::npos);
}

TEST_F(ContentRulesTest, TheBoundsComeFromTheSettings) {
    host::Settings s;
    s.Set("lint.topLevelNumberShare", "0.3");
    s.Set("lint.nearDuplicate", "0.5");
    s.Set("lint.sameRightAnswer", "3");
    std::vector<std::string> problems;
    ContentLinter::Rules rules = ContentLinter::Rules::FromSettings(s, problems);
    EXPECT_TRUE(problems.empty());
    // The float literal matters: the float nearest to 0.3 is about 0.30000001, which is too far
    // from the double 0.3 for this comparison to accept.
    EXPECT_DOUBLE_EQ(rules.topLevelNumberShare, 0.3f);
    EXPECT_EQ(rules.sameRightAnswer, 3);
    // Clears the counts as NoMinimum does, but on the rules read from the settings, whose three
    // bounds must survive.
    rules.minimumPerDifficulty = 0;
    rules.minimumFor.clear();
    ContentLinter linter(rules, Screen());
    // 30% is within a bound of 30%, three Paris within three.
    EXPECT_TRUE(linter.Lint("EN", ReadDatabase(Fixture("lint/numbers-bad.json"))).empty());
    // The limit itself is still allowed: three questions with the answer "Paris" give a finding at
    // the default of 2 and none at 3.
    EXPECT_TRUE(linter.Lint("EN", ReadDatabase(Fixture("lint/answers-bad.json"))).empty());
    // At 0.5 the questions built on one pattern count as near-duplicates.
    EXPECT_FALSE(linter.Lint("EN", ReadDatabase(Fixture("lint/near-good.json"))).empty());
    // Its one question above level 10 has "Four" for an answer: a word, not a bare number.
    EXPECT_EQ(linter.TopLevel().answers, 1);
    // TopLevel() describes the latest Lint call, here the one on near-good.json. Another Lint
    // placed before these checks would change what they read.
    EXPECT_EQ(linter.TopLevel().numbers, 0);

    host::Settings bad;
    bad.Set("lint.topLevelNumberShare", "1.5");
    bad.Set("lint.nearDuplicate", "close");
    bad.Set("lint.sameRightAnswer", "two");
    // Drops whatever the first half may have left, so the count below belongs to the bad settings
    // alone.
    problems.clear();
    // A share of 1.5 is a number but more than the whole, so it is refused like the two words that
    // are no numbers at all.
    ContentLinter::Rules::FromSettings(bad, problems);
    EXPECT_EQ(problems.size(), 3u);
}

TEST(ContentTextTest, FoldingAcrossTheEditionsScripts) {
    // Folding lower-cases, strips accents whether built in or combining, and turns punctuation and
    // runs of spaces into single spaces with none at the ends. Some letters become two, as ß gives
    // "ss" and Œ gives "oe". The Greek final ς becomes σ, so a word matches its capital form, and
    // both Turkish i letters become a plain i.
    const std::pair<const char*, const char*> cases[] = {
        {"Đà Nẵng, Việt Nam!", "da nang viet nam"},
        {"  WHO painted «La Joconde»?", "who painted la joconde"},
        {"Straße Łódź Øresund Œuvre", "strasse lodz oresund oeuvre"},
        {"Ștefan cel Mare", "stefan cel mare"},
        {"Ποιος έγραψε την ΟΔΎΣΣΕΙΑ;", "ποιοσ εγραψε την οδυσσεια"},
        {"Ёлка и йогурт — ЗИМА", "елка и иогурт зима"},
        {"İstanbul ılık", "istanbul ilik"},
        {"e\xcc\x81te\xcc\x81", "ete"},  // combining acute accents
        {"1 000 km²", "1 000 km"},
    };
    for (auto [text, folded] : cases) EXPECT_EQ(ContentText::Fold(text), folded) << text;
}

TEST(ContentTextTest, BareNumbersAndAnswerKinds) {
    using K = ContentText::AnswerKind;
    // Four digits alone do not make a year, as 2500 shows. Among words, one capital at the start
    // of a longer phrase is not enough: "Red blood cells" is Other, while "Rio de Janeiro" has a
    // second capital and is a Name. A digit with a trailing comma is not a number, and neither is
    // a number with a unit.
    const std::pair<const char*, K> cases[] = {
        {"1969", K::Year},
        {"79", K::Number},
        {"1 000 000", K::Number},
        {"10,000", K::Number},
        {"3.14", K::Number},
        {"-40", K::Number},
        {"2500", K::Number},
        {"8 km", K::Other},
        {"Apollo 11", K::Name},
        {"Marie Curie", K::Name},
        {"Rio de Janeiro", K::Name},
        {"Đà Nẵng", K::Name},
        {"Αθήνα", K::Name},
        {"Москва", K::Name},
        {"red blood cells", K::Other},
        {"Red blood cells", K::Other},
        {"1,", K::Other},
        {"", K::Other},
    };
    for (auto [text, kind] : cases) {
        EXPECT_EQ(ContentText::KindOf(text), kind) << text;
        // Ties the two functions together: a text is a bare number exactly when its kind is Number
        // or Year, so changing one without the other fails here.
        EXPECT_EQ(ContentText::IsBareNumber(text), kind == K::Number || kind == K::Year) << text;
    }
    // One capitalised word the edition writes in lower case elsewhere is a common word.
    EXPECT_EQ(ContentText::KindOf("Yellow", {"yellow"}), K::Other);
    // The list of common words touches only answers of a single word, so "rio" in it does not stop
    // the longer name from being one.
    EXPECT_EQ(ContentText::KindOf("Rio de Janeiro", {"rio"}), K::Name);
    // Words with a capital, "What" and "Ripe", are left out, and the rest keep their order without
    // punctuation. Such words are what KindOf takes as its second argument.
    EXPECT_EQ(ContentText::LowerCaseWords("What colour is a Ripe banana?"),
              (std::vector<std::string>{"colour", "is", "a", "banana"}));
}

TEST(NearDuplicatesTest, RareWordsTellQuestionsApart) {
    const std::vector<std::string> texts = {
        "What is the chemical symbol of iron?", "What is the chemical symbol of gold?",
        "What is the chemical symbol of lead?", "Which river flows through Cairo?",
        "what is the CHEMICAL symbol, of iron", "",
    };
    // Texts 0 and 4 differ only in case and punctuation, which folding removes, so they score 1.0.
    // The iron, gold and lead questions differ in a single word and must still stay below 0.85.
    // The empty last text must not pair with anything.
    const auto pairs = NearDuplicates::Find(texts, 0.85);
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs[0].first, 0u);
    EXPECT_EQ(pairs[0].second, 4u);
    EXPECT_DOUBLE_EQ(pairs[0].similarity, 1.0);
    // The pattern's own words make the others alike, but below the bound.
    for (const auto& p : NearDuplicates::Find(texts, 0.3)) {
        // The true duplicate is skipped here because it scores above the bound that the other
        // pairs must stay under.
        if (p.first == 0 && p.second == 4) continue;
        EXPECT_LT(p.similarity, 0.85) << texts[p.first] << " / " << texts[p.second];
    }
    // Makes sure the loop above had pairs to look at, since it would pass on an empty list. The
    // four symbol questions can form six pairs, one of them the duplicate.
    EXPECT_GE(NearDuplicates::Find(texts, 0.3).size(), 4u);
}

TEST(TypographyTest, QuotesPerEdition) {
    struct Case {
        const char* edition;
        const char* text;
        std::vector<std::string> rules;  // what is found, in order; "!" marks an error
    };
    // A mark foreign to the edition gives "quotes", while a right mark without its partner gives
    // "quote-balance", whether the opening or the closing one is missing. Nested quotations pass.
    // The closing mark matters too: Polish „ needs ”, and the German “ is refused. An edition
    // without quotation rules, like XX, accepts anything.
    const Case cases[] = {
        {"DE", "Wer schrieb „Faust“?", {}},
        {"DE", "Wer schrieb «Faust»?", {"!quotes"}},
        {"DE", "Wer schrieb „Faust?", {"!quote-balance"}},
        {"DE", "Wer schrieb Faust“?", {"!quote-balance"}},
        {"EN", "Who wrote “Hamlet”?", {}},
        {"EN", "Who wrote \"Hamlet\"?", {"!quotes"}},
        {"EN", "Who said “Ask “not” what”?", {}},
        {"BR", "Quem escreveu “Dom Casmurro”?", {}},
        {"PR", "Quem escreveu \"Os Lusíadas\"?", {"!quotes"}},
        {"RU", "Кто написал «Войну и мир»?", {}},
        {"RU", "Кто сказал «„Да“ и нет»?", {}},
        {"RU", "Кто написал “Войну и мир”?", {"!quotes"}},
        {"PL", "Kto napisał „Pana Tadeusza”?", {}},
        {"PL", "Kto napisał „Pana Tadeusza“?", {"!quotes"}},
        {"NL", "Wie schreef „Max Havelaar”?", {}},
        {"GR", "Ποιος έγραψε «Ζορμπά»;", {}},
        {"IT", "Chi ha scritto «I promessi sposi» e “Il Principe”?", {}},
        {"XX", "Anything \"goes\" «here»", {}},
    };
    for (const Case& k : cases) {
        std::vector<std::string> found;
        for (const auto& p : Typography::Check(k.edition, k.text))
            found.push_back((p.warning ? "" : "!") + p.rule);
        // Comparing whole lists also catches an extra finding, and an empty list means the text
        // must pass.
        EXPECT_EQ(found, k.rules) << k.edition << " " << k.text;
    }
    EXPECT_EQ(Typography::Describe(Typography::QuotesFor("DE")), "„...“");
    EXPECT_TRUE(Typography::QuotesFor("XX").empty());
}

TEST(TypographyTest, FrenchSpacing) {
    const std::string nn = "\u202f", nb = "\u00a0";
    // Each number counts the places lacking a no-break space; an ordinary space counts as lacking.
    // "Le titre : « Germinal »" has three: before the colon, after « and before ». In "?!" only
    // the first mark needs the space, and the colon in 10:30 needs none.
    const std::pair<std::string, int> cases[] = {
        {"Quelle heure est-il" + nn + "?", 0},
        {"Quelle heure est-il" + nb + "?", 0},
        {"Quelle heure est-il ?", 1},
        {"Quelle heure est-il?", 1},
        {"Vraiment" + nn + "?!", 0},
        {"Il est 10:30" + nn + "; et alors" + nn + "?", 0},
        {"Le titre" + nn + ": «" + nn + "Germinal" + nn + "»", 0},
        {"Le titre : « Germinal »", 3},
        {"«Germinal»" + nn + "!", 2},
    };
    for (const auto& [text, places] : cases) {
        const auto problems = Typography::Check("FR", text);
        if (places == 0) {
            EXPECT_TRUE(problems.empty()) << text << ": " << problems.front().message;
            // Skips the checks below, which read the first problem and so need a list that is not
            // empty.
            continue;
        }
        ASSERT_EQ(problems.size(), 1u) << text;
        EXPECT_EQ(problems[0].rule, "french-spacing");
        EXPECT_FALSE(problems[0].warning);
        // The prefix stops at "place", so it fits both "1 place" and "3 places".
        EXPECT_EQ(problems[0].message.rfind(std::to_string(places) + " place", 0), 0u)
            << text << ": " << problems[0].message;
    }
    // Other languages keep their own spacing.
    EXPECT_TRUE(Typography::Check("EN", "What time is it?").empty());
    EXPECT_TRUE(Typography::Check("DE", "Wie spät ist es ?").empty());
}

TEST_F(ContentRulesTest, TheCommandFailsOnTypographyAndNumbersAndPassesOnWarningsAlone) {
    // Typography and the share of bare numbers are errors.
    Outcome failed = Tools(
        {"lint", "FR=" + Fixture("lint/FR-bad.json"), "EN=" + Fixture("lint/numbers-bad.json"),
         "--set", "lint.minimumPerDifficulty.FR=0", "--set", "lint.minimumPerDifficulty.EN=0"});
    EXPECT_EQ(failed.exitCode, 1) << failed.err;
    // Findings go to standard output, while the figures and the closing tally go to standard
    // error, so the two can be read separately.
    EXPECT_NE(failed.out.find("FR id 1 [french-spacing] the question: "), std::string::npos)
        << failed.out;
    EXPECT_NE(failed.out.find("EN [top-level-numbers] at levels 11 to 15"), std::string::npos);
    EXPECT_NE(failed.err.find("[Lint] EN: bare numbers are 3 of 10 right answers at levels 11 "
                              "to 15 (30%)"),
              std::string::npos)
        << failed.err;
    // Four findings come from FR-bad.json, three for spacing and one for quotes, and one from the
    // share of numbers in EN, which makes 5.
    EXPECT_NE(failed.err.find("5 findings and 0 warnings in 2 editions"), std::string::npos)
        << failed.err;
    // A right answer used too often is a warning: it may rightly come back.
    Outcome warned = Tools({"lint", "EN=" + Fixture("lint/answers-bad.json"), "--set",
                            "lint.minimumPerDifficulty.EN=0"});
    EXPECT_EQ(warned.exitCode, 0) << warned.err;
    EXPECT_NE(warned.out.find("EN id 1 [same-right-answer] warning: "), std::string::npos)
        << warned.out;

    // A quotation that never closes is an error.
    QuestJson db = ReadDatabase(Fixture("lint/FR-good.json"));
    // The no-break space after « satisfies the French spacing rule, so the missing » is what this
    // text has wrong. The std::string in the middle is needed because two literals cannot be
    // added.
    db.questions[0]->a2 = "«" + std::string("\u00a0") + "Lyon";
    // Stored as the FR source, the changed database is found by the bare edition code in the next
    // call.
    WriteSource("FR", db);
    Outcome broken = Tools({"lint", "FR", "--set", "lint.minimumPerDifficulty.FR=0"});
    EXPECT_EQ(broken.exitCode, 1);
    EXPECT_NE(broken.out.find("FR id 1 [quote-balance] answer 2: « is never closed by »"),
              std::string::npos)
        << broken.out;
}
