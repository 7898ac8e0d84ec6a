// The content check: dictionaries for missing keys, packages for questions.

#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "ToolsTestSupport.h"
#include "localisation/Localisation.h"
#include "platform/desktop/DesktopResources.h"
#include "platform/desktop/ZipWriter.h"
#include "tools/JsonChecker.h"

using namespace tools_test;

namespace {

// Sets up dictionaries and zipped question packages with chosen defects in scratch folders, then
// compares the checker's findings with them. Check() goes through the dictionaries first and the
// packages second, and returns its findings as text lines that also go to the log. The last test
// runs the same check as a command and looks at its exit code and output. This helper gives a
// dictionary without findings, from which a test removes or spoils single keys.
nlohmann::json FullDictionary() {
    nlohmann::json d = nlohmann::json::object();
    for (std::string_view key : Localisation::Keys()) {
        // These two keys must hold lists; a plain text there counts as a missing value, as the
        // German dictionary below shows.
        if (key == "answerThink" || key == "quotes")
            d[std::string(key)] = {"one", "two"};
        else
            d[std::string(key)] = "text of " + std::string(key);
    }
    return d;
}

}  // namespace

class JsonCheckerTest : public ToolsTest {
 protected:
    // The package's file name and its entry name are separate arguments so that a test can make
    // them disagree. A failed ASSERT here ends only this helper, not the calling test.
    void Package(const std::string& file, const std::string& entry, const std::string& text) {
        desktop::ZipWriter zip;
        zip.Add(entry, std::string_view(text));
        ASSERT_TRUE(
            zip.Write((fs::path(files.installDataFolder) / "androidBundles" / file).string()));
    }
    void Dictionary(const std::string& name, const nlohmann::json& d) {
        WriteFile(fs::path(files.localisationFolder) / (name + ".json"), d.dump(2));
    }
    // An empty string gives a question without text, and an empty list a valid database with no
    // questions.
    static std::string Questions(std::initializer_list<const char*> texts) {
        QuestJson db;
        int32_t id = 0;
        for (const char* t : texts) db.questions.push_back(MakeQuest(id++, t, 1));
        return db.ToJson();
    }
};

TEST_F(JsonCheckerTest, ReportsMissingKeysAndPackagesWithoutQuestionsAndGoesOn) {
    Dictionary("DictionaryEN", FullDictionary());
    nlohmann::json de = FullDictionary();
    // A key counts as missing when it is absent, and also when its value has the wrong type: a
    // text for a list, or a number for a text.
    de.erase("rightAnswered");
    de["quotes"] = "not a list";
    de["bank"] = 5;
    de["adAppId"] = "";  // empty on purpose: the id comes from the settings
    Dictionary("DictionaryDE", de);
    WriteFile(fs::path(files.localisationFolder) / "DictionaryFR.txt", "{ not json");

    // The first question decides: this package has a text first and an empty one second and
    // passes, while the French one, the other way round, is reported.
    Package("dataen", "databaseEN", Questions({"What is two plus two?", ""}));
    Package("datade", "databaseDE", Questions({}));  // an empty package
    Package("datafr", "databaseFR", Questions({"", "Only the second has a text"}));
    Package("datatri", "databaseTR",
            Questions({"Wrong entry name"}));  // the entry keeps the code: databaseTRI
    // The JSON breaks off inside the list, so this package is reported as unreadable content and
    // the check goes on to GR.
    Package("dataru", "databaseRU", "{\"questions\": [");

    desktop::DesktopResources resources({files.installDataFolder}, files.installDataFolder);
    JsonChecker checker(files, resources);
    // GR gets no package at all, which must yield a finding of its own.
    checker.editions = {"EN", "DE", "FR", "TRI", "RU", "GR"};
    const std::vector<std::string> findings = checker.Check();

    auto has = [&](const std::string& fragment) {
        return std::any_of(findings.begin(), findings.end(), [&](const std::string& f) {
            return f.find(fragment) != std::string::npos;
        });
    };
    EXPECT_TRUE(has("NO such value!!!! rightAnswered   .Database name: DictionaryDE"));
    EXPECT_TRUE(has("NO such value!!!! quotes   .Database name: DictionaryDE"));
    EXPECT_TRUE(has("NO such value!!!! bank   .Database name: DictionaryDE"));
    EXPECT_FALSE(has("adAppId"));
    EXPECT_TRUE(has("DictionaryFR.txt: not valid JSON"));
    EXPECT_FALSE(has("Database name: DictionaryEN"));
    EXPECT_TRUE(has("NO questions!!!!   .Database name: databaseDE"));
    EXPECT_TRUE(has("NO questions!!!!   .Database name: databaseFR"));
    EXPECT_FALSE(has("databaseEN"));
    EXPECT_TRUE(has("NO entry databaseTRI"));
    EXPECT_TRUE(has("   .Database name: databaseRU"));
    EXPECT_TRUE(has("NO package /androidBundles/datagr"));
    // Four findings come from dictionaries (three German keys and the broken French file) and five
    // from packages (DE, FR, TRI, RU and GR). The exact total catches extra findings that the
    // fragment checks would miss.
    EXPECT_EQ(findings.size(), 9u);
    for (const std::string& f : findings) EXPECT_TRUE(host::Log::Contains(f));

    // Both halves ran to their end, in order.
    const auto lines = host::Log::Recent(200);
    auto at = [&](const std::string& text) {
        return std::find_if(lines.begin(), lines.end(), [&](const std::string& l) {
            return l.find(text) != std::string::npos;
        });
    };
    // Both lines must be present before their order is compared: a search that fails returns the
    // end iterator, which lies after every real line and could satisfy a comparison.
    ASSERT_NE(at("Localisation checked!"), lines.end());
    ASSERT_NE(at("Questions checked!"), lines.end());
    EXPECT_LT(at("Localisation checked!"), at("NO questions!!!!"));
    EXPECT_LT(at("NO questions!!!!"), at("Questions checked!"));
}

TEST_F(JsonCheckerTest, NoPlatformFolderIsAFinding) {
    Dictionary("DictionaryEN", FullDictionary());
    // The install data folder exists but has no androidBundles folder in it, which separates this
    // case from a single missing package.
    fs::create_directories(files.installDataFolder);
    desktop::DesktopResources resources({files.installDataFolder}, files.installDataFolder);
    JsonChecker checker(files, resources);
    checker.editions = {"EN"};
    const auto findings = checker.Check();
    ASSERT_EQ(findings.size(), 2u);
    EXPECT_NE(findings[0].find("NO ASSET BUNDLES!!!"), std::string::npos);
    // The edition's own package is still reported after the missing folder, hence two findings.
    EXPECT_NE(findings[1].find("databaseEN"), std::string::npos);
}

TEST_F(JsonCheckerTest, TheCommandExitsNonZeroOnFindingsAndZeroWhenClean) {
    Dictionary("DictionaryEN", FullDictionary());
    Package("dataen", "databaseEN", Questions({"A question"}));
    // GB has no dictionary of its own, yet the run below counts one finding, the empty package.
    Package("datagb", "databaseGB", Questions({}));
    const std::vector<std::string> where = {"--localisation", files.localisationFolder,
                                            "--install-data", files.installDataFolder};
    auto args = [&](const std::string& editions) {
        std::vector<std::string> a = {"check", "--editions", editions};
        a.insert(a.end(), where.begin(), where.end());
        return a;
    };
    // The edition is given in lower case and must still find the EN package.
    Outcome clean = Tools(args("en"));
    EXPECT_EQ(clean.exitCode, 0) << clean.err;
    EXPECT_EQ(clean.out, "check: 0 findings\n");
    Outcome dirty = Tools(args("EN,GB"));
    // Findings give exit code 1, with the details on the error stream and only the count on
    // standard output.
    EXPECT_EQ(dirty.exitCode, 1);
    EXPECT_EQ(dirty.out, "check: 1 finding\n");
    EXPECT_NE(dirty.err.find("NO questions!!!!   .Database name: databaseGB"), std::string::npos)
        << dirty.err;
    // An edition code that is not accepted gives 2, so a caller can tell a wrong call from bad
    // content.
    EXPECT_EQ(Tools(args("EN,XX")).exitCode, 2);
}
