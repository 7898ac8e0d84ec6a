// velquor-tools as a program: help, exit codes, seeded runs, and the packages it builds.

#include <gtest/gtest.h>

#include "ToolsTestSupport.h"
#include "platform/desktop/ZipPackage.h"

using namespace tools_test;

// Gives these tests their own suite name; the folders and the program runner come from ToolsTest.
class ToolsCommandTest : public ToolsTest {};

TEST_F(ToolsCommandTest, HelpForTheProgramAndEverySubcommand) {
    // Help goes through Run rather than Tools, because Tools would add the folder options to the
    // command line.
    Outcome all = Run(VELQUOR_TOOLS_BINARY, {"--help"});
    EXPECT_EQ(all.exitCode, 0);
    for (const char* sub :
         {"parse-json", "parse-csv", "add-ids", "add-percents", "migrate", "cut-to-text",
          "simplify", "fix-questions", "check", "lint", "report", "pack"}) {
        // The blanks on both sides make this match a whole name in the list, not a part of a
        // longer one. The rfind with position 0 further down is a starts-with test: the usage line
        // must come first in the output.
        EXPECT_NE(all.out.find(std::string("  ") + sub + " "), std::string::npos) << sub;
        Outcome one = Run(VELQUOR_TOOLS_BINARY, {sub, "--help"});
        EXPECT_EQ(one.exitCode, 0) << sub;
        EXPECT_EQ(one.out.rfind(std::string("usage: velquor-tools ") + sub + " ", 0), 0u)
            << one.out;
    }
    EXPECT_NE(Run(VELQUOR_TOOLS_BINARY, {"parse-json", "--help"}).out.find("geojson-diff-adopt"),
              std::string::npos);
}

// Exit code 2 means the command line itself was wrong, 1 that a tool ran and failed. Scripts can
// tell the two apart, so a new error has to go to the right side.
TEST_F(ToolsCommandTest, BadCommandLinesExitTwoAndToolErrorsExitOne) {
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string inErr;
    };
    // Tools adds the folder options to each case, so even the first one, with no arguments of its
    // own, reaches the program with options but no subcommand.
    const Case cases[] = {
        {{}, 2, "which subcommand?"},
        {{"frobnicate"}, 2, "unknown subcommand frobnicate"},
        {{"add-ids"}, 2, "add-ids takes one DATABASE"},
        {{"add-ids", "EN", "--mode", "simple"}, 2, "unknown option --mode for add-ids"},
        {{"add-ids", "EN", "--start-id", "twelve"}, 2, "--start-id takes a whole 32-bit number"},
        {{"parse-json", "EN", "--mode", "sideways"}, 2, "unknown --mode sideways"},
        {{"add-ids", "EN", "--seed", "-4"}, 2, "--seed takes a whole number"},
        {{"add-ids", "NOPE"}, 1, "no file NOPE"},
        {{"pack", "--code", "EN", "--input", "/nonexistent/EN.json", "--output", "x"},
         1,
         "/nonexistent/EN.json: no such file"},
    };
    for (const Case& k : cases) {
        Outcome r = Tools(k.args);
        EXPECT_EQ(r.exitCode, k.exitCode) << r.err;
        EXPECT_NE(r.err.find(k.inErr), std::string::npos) << r.err;
    }
}

TEST_F(ToolsCommandTest, TheSameSeedImportsTheSameDatabaseAndTheWrittenPathIsLogged) {
    QuestJson source;
    for (int i = 0; i < 40; ++i)
        source.questions.push_back(MakeQuest(i, "q" + std::to_string(i), 1 + i % 3, 1 + i % 4));
    WriteSource("src", source);
    // Each run saves under its own name, so the three results stay side by side in the asset
    // folder for the comparison.
    auto run = [&](const std::string& seed, const std::string& save) {
        return Tools({"parse-json", "src", "--mode", "diff-adopt", "--seed", seed, "--save", save});
    };
    Outcome a = run("77", "a"), b = run("77", "b"), c = run("78", "c");
    ASSERT_EQ(a.exitCode, 0) << a.err;
    ASSERT_EQ(c.exitCode, 0) << c.err;
    const fs::path pa = fs::path(files.assetFolder) / "a.json";
    EXPECT_NE(a.err.find("[ParseQuestionsJson] AssetPath:" + pa.string() + "\n"), std::string::npos)
        << a.err;
    EXPECT_NE(a.err.find("random seed 77"), std::string::npos);
    // Compares whole files byte by byte: the seed must settle the entire output, and another seed
    // must change it.
    EXPECT_EQ(ReadFile(pa), ReadFile(fs::path(files.assetFolder) / "b.json"));
    EXPECT_NE(ReadFile(pa), ReadFile(fs::path(files.assetFolder) / "c.json"));
    // Levels repeat 1, 2, 3, so i = 0, 3, ..., 39 are level 1. Their 14 questions fit in the first
    // quota of 15, so all of them stay at difficulty 1.
    EXPECT_NE(a.err.find("noQuest1=14 "), std::string::npos) << a.err;  // 14 of the 40 are level 1
}

TEST_F(ToolsCommandTest, PackWritesTheEditionsEntryAndRefusesABrokenSource) {
    QuestJson db;
    db.questions.push_back(MakeQuest(1, "Packed?", 1));
    WriteSource("TRI", db);
    // The bundles folder doesn't exist yet, so pack has to create it.
    const fs::path package = dir / "bundles" / "datatri";
    Outcome ok = Tools({"pack", "--code", "tri", "--input",
                        (fs::path(files.databasesFolder) / "TRI.json").string(), "--output",
                        package.string()});
    ASSERT_EQ(ok.exitCode, 0) << ok.err;
    auto opened = desktop::ZipPackage::Open(package.string());
    ASSERT_NE(opened, nullptr);
    // The code was given as "tri", yet the entry is named with TRI: pack must put the code in
    // upper case, and the package must hold this one entry with the source's text unchanged.
    EXPECT_EQ(opened->EntryNames(), std::vector<std::string>{"databaseTRI"});
    EXPECT_EQ(opened->ReadText("databaseTRI"),
              ReadFile(fs::path(files.databasesFolder) / "TRI.json"));

    // Valid JSON with the wrong type for "questions", so the refusal comes from the check of the
    // content and not from the JSON parser. No package may be left behind.
    WriteFile(dir / "broken.json", "{\"questions\": 3}");
    Outcome bad = Tools({"pack", "--code", "EN", "--input", (dir / "broken.json").string(),
                         "--output", (dir / "bundles" / "dataen").string()});
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_NE(bad.err.find("broken.json: \"questions\" is not an array"), std::string::npos)
        << bad.err;
    EXPECT_FALSE(fs::exists(dir / "bundles" / "dataen"));
}

// A plain TEST without the fixture, since it only reads what the build left and needs no temporary
// folder.
TEST(BuildPackages, EverySourceEditionIsPackedWithItsEntry) {
    // What the build made from data/Databases, in the place and under the names the game reads.
    const std::vector<std::string> editions = {"EN", "BR", "CO", "DE",  "ES",  "FR",
                                               "GB", "GR", "HU", "IT",  "NL",  "PL",
                                               "PR", "RO", "RU", "TRI", "VIE", "CZ"};
    int packed = 0;
    for (const std::string& code : editions) {
        const fs::path source = fs::path(VELQUOR_SOURCE_DATA_DIR) / "Databases" / (code + ".json");
        // An edition without a source is passed over, but one with a source must have its package.
        if (!fs::exists(source)) continue;
        std::string lower = code;
        // The cast to unsigned char is needed because std::tolower is undefined for negative char
        // values. The package name uses the lower-case code and the entry keeps the upper-case
        // one: EN gives dataen with databaseEN inside.
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const fs::path package =
            fs::path(VELQUOR_GEN_DATA_DIR) / "androidBundles" / ("data" + lower);
        auto opened = desktop::ZipPackage::Open(package.string());
        ASSERT_NE(opened, nullptr) << package << " was not built from " << source;
        auto text = opened->ReadText("database" + code);
        ASSERT_TRUE(text.has_value()) << package;
        std::string error;
        auto db = QuestJson::Parse(*text, error);
        ASSERT_TRUE(db.has_value()) << package << ": " << error;
        EXPECT_FALSE(db->questions.empty()) << package;
        ++packed;
    }
    // Reports a skip when no edition was checked, so an empty source folder doesn't look like a
    // pass.
    if (packed == 0) GTEST_SKIP() << "no edition sources in data/Databases yet";
}
