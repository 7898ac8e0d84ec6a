// Built-in resources and data packages: zip packages read by exact entry name, the checks
// that keep resource names inside the data folders, and the choice of the platform folder.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "MediaTestSupport.h"
#include "platform/desktop/DesktopResources.h"
#include "platform/desktop/ZipPackage.h"
#include "platform/desktop/ZipWriter.h"
#include "platform/testing/MemoryResources.h"

namespace {

using desktop::DesktopResources;
using desktop::ZipWriter;
using media_test::LogRecorder;
using media_test::ReadFile;
using media_test::TempFolder;
using media_test::WriteFile;

// Builds one JSON object with 400 nearly equal questions, about 41,000 bytes in UTF-8. The
// repetition is what lets the size test expect strong compression, and the Cyrillic text puts
// multi-byte characters through the round trip.
std::string BigJson() {
    std::string json = "{\"questions\":[";
    for (int i = 0; i < 400; ++i) {
        if (i) json += ',';
        json += R"({"id":)" + std::to_string(i) + R"(,"q":"Вопрос номер )" + std::to_string(i) +
                R"(?","a1":"a","a2":"b","a3":"c","a4":"d","d":1,"c":1,"p":"85"})";
    }
    return json + "]}";
}

// Makes 3000 bytes by a fixed formula, so each run compares the same data. Only the low 8 bits are
// kept: i = 10 gives 370 ^ 1 = 371, stored as 115.
host::Bytes BinaryBytes() {
    host::Bytes b;
    for (int i = 0; i < 3000; ++i) b.push_back(static_cast<uint8_t>((i * 37) ^ (i >> 3)));
    // Forces a zero byte near the start, so a reader that treats the entry as a C string would
    // lose nearly all of it.
    b[10] = 0;
    return b;
}

// Writes one package with a text entry, a stored binary entry and an empty one before each test.
// The expected contents stay in json and binary, which are built before SetUp runs, so tests
// compare against the very values that were packed.
class ZipPackageTest : public ::testing::Test {
 protected:
    void SetUp() override {
        ZipWriter writer;
        ASSERT_TRUE(writer.Add("databaseEN", json));
        ASSERT_TRUE(writer.Add("pods", binary, ZipWriter::Method::Stored));
        ASSERT_TRUE(writer.Add("empty", host::Bytes{}, ZipWriter::Method::Stored));
        // The androidBundles folder does not exist yet; Write has to create it. It is also the
        // folder that DesktopResources picks when the tests open "/dataen".
        ASSERT_TRUE(writer.Write(folder / "androidBundles/dataen"));
    }

    TempFolder folder;
    std::string json = BigJson();
    host::Bytes binary = BinaryBytes();
};

TEST_F(ZipPackageTest, EntriesReadBackByExactName) {
    DesktopResources resources({folder.Path()}, folder.Path());
    ASSERT_EQ(resources.BundlesFolder(), "/androidBundles");
    auto package = resources.OpenPackage("/dataen");
    ASSERT_NE(package, nullptr);
    EXPECT_EQ(package->Path(), folder / "androidBundles/dataen");

    EXPECT_EQ(package->ReadText("databaseEN"), json);  // deflated
    EXPECT_EQ(package->ReadBytes("pods"), binary);     // stored, with a zero byte
    EXPECT_EQ(package->ReadBytes("empty"), host::Bytes{});
    EXPECT_TRUE(package->Has("databaseEN"));

    std::vector<std::string> names = package->EntryNames();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"databaseEN", "empty", "pods"}));

    // Names are exact: no case folding, no directory stripping, no prefix match.
    for (const char* missing :
         {"databaseen", "DATABASEEN", "database", "databaseEN ", "", "sub/databaseEN", "podsx"}) {
        // Each wrong name goes through all three calls, since a lookup rule loosened in only one
        // of them would otherwise pass unnoticed.
        EXPECT_FALSE(package->Has(missing)) << missing;
        EXPECT_EQ(package->ReadBytes(missing), std::nullopt) << missing;
        EXPECT_EQ(package->ReadText(missing), std::nullopt) << missing;
    }
    // The length 6 is given by hand so that the view keeps the zero byte and the x after it.
    // Without it the view would end at "pods", which does exist, and the check would fail.
    EXPECT_FALSE(package->Has(std::string_view("pods\0x", 6)));
}

// The limit is about 13,600 bytes for the whole package. The stored binary entry takes 3000 of
// them, so the text and the zip headers must fit in the rest.
TEST_F(ZipPackageTest, DeflatedEntriesAreCompressedOnDisk) {
    // The database text is highly repetitive; stored it alone would exceed this size.
    EXPECT_LT(ReadFile(folder / "androidBundles/dataen").size(), json.size() / 3);
}

// The text is declared outside the inner block and compared after the package handle is gone, so
// the result must not depend on memory that the package owns.
TEST_F(ZipPackageTest, BytesStayValidAfterThePackageCloses) {
    DesktopResources resources({folder.Path()}, folder.Path());
    std::optional<std::string> text;
    {
        auto package = resources.OpenPackage("/dataen");
        ASSERT_NE(package, nullptr);
        text = package->ReadText("databaseEN");
    }
    EXPECT_EQ(text, json);
}

TEST(ZipPackage, MissingPackageIsNullAndTheLogNamesThePath) {
    TempFolder folder;
    // The platform folder is made so that it can be chosen; only the package inside it is absent,
    // and the logged path must contain both parts.
    std::filesystem::create_directories(folder / "androidBundles");
    DesktopResources resources({folder.Path()}, folder.Path());
    LogRecorder log;
    EXPECT_EQ(resources.OpenPackage("/datatri"), nullptr);
    EXPECT_TRUE(log.AnyContains("[Resources]"));
    EXPECT_TRUE(log.AnyContains(folder / "androidBundles/datatri"));
}

// Derives several broken files from one good archive and expects the same outcome for each: a null
// package and a log line with its path. The name in each case goes into the failure message, as
// the loop shares its checks.
TEST(ZipPackage, InvalidArchivesAreNullAndLogged) {
    ZipWriter writer;
    writer.Add("databaseEN", std::string(2000, 'q'));
    host::Bytes good = *writer.ToBytes();

    // A zip keeps its central directory and end record at the back, so the first half has entry
    // data but no index.
    host::Bytes truncated(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
    host::Bytes badDirectory = good;
    // The central directory's signature "PK\1\2" no longer matches.
    const uint8_t kDirectorySignature[] = {'P', 'K', 1, 2};
    auto cd = std::search(badDirectory.begin(), badDirectory.end(), std::begin(kDirectorySignature),
                          std::end(kDirectorySignature));
    ASSERT_NE(cd, badDirectory.end());
    // Changes only the third signature byte, from 1 to 9; the archive's length and its end record
    // stay as they were.
    cd[2] = 9;
    host::Bytes trailingJunk = good;
    trailingJunk.insert(trailingJunk.end(), 500, 'x');

    struct Case {
        const char* name;
        host::Bytes bytes;
        // When set, a directory is created at the package path and bytes is not used.
        bool asFolder = false;
    };
    std::vector<Case> cases = {
        {"empty file", {}},
        {"plain text", media_test::ToBytes("{\"questions\":[]}")},
        {"half an archive", truncated},
        {"broken central directory", badDirectory},
        {"junk after the end record", trailingJunk},
        {"a folder of that name", {}, true},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        std::string path = folder / "androidBundles/dataen";
        if (c.asFolder) {
            std::filesystem::create_directories(path);
        } else {
            WriteFile(path, std::string(c.bytes.begin(), c.bytes.end()));
        }
        DesktopResources resources({folder.Path()}, folder.Path());
        LogRecorder log;
        EXPECT_EQ(resources.OpenPackage("/dataen"), nullptr) << c.name;
        EXPECT_TRUE(log.AnyContains(path)) << c.name;
    }
}

// Opening a package and reading an entry are separate checks: a damaged payload leaves the
// directory readable, so Open succeeds and only the read of that entry fails.
TEST(ZipPackage, DamagedEntryDataFailsItsChecksum) {
    std::string payload = "PAYLOAD-" + std::string(300, 'z') + "-END";
    ZipWriter writer;
    // Stored, not deflated, so that the payload lies in the archive byte for byte and the search
    // below can find it.
    writer.Add("stored", payload, ZipWriter::Method::Stored);
    writer.Add("other", std::string("fine"), ZipWriter::Method::Stored);
    host::Bytes bytes = *writer.ToBytes();
    auto at = std::search(bytes.begin(), bytes.end(), payload.begin(), payload.end());
    ASSERT_NE(at, bytes.end());
    // The first 8 bytes are "PAYLOAD-" and the next 300 are z, so offset 100 turns one z into y.
    // The length stays the same, which leaves the checksum to notice the change.
    at[100] = 'y';

    TempFolder folder;
    std::string path = folder / "pack";
    WriteFile(path, std::string(bytes.begin(), bytes.end()));
    auto package = desktop::ZipPackage::Open(path);
    ASSERT_NE(package, nullptr);
    LogRecorder log;
    EXPECT_EQ(package->ReadBytes("stored"), std::nullopt);
    EXPECT_TRUE(log.AnyContains("stored"));
    // The neighbouring entry must still be readable: the damage is confined to one entry.
    EXPECT_EQ(package->ReadText("other"), "fine");
}

// Writes two archives to the same path, so the second Write must both replace a finished file and
// clean up after itself. The first one also has to create two missing folder levels.
TEST(ZipWriter, WritesAtomicallyAndReproducibly) {
    TempFolder folder;
    std::string path = folder / "out/nested/sounds";
    ZipWriter first;
    first.Add("pods", std::string("one"));
    ASSERT_TRUE(first.Write(path));

    ZipWriter second;
    second.Add("pods", std::string("old"));
    second.Add("pods", std::string("two"));  // the later entry of a name wins
    second.Add("claps", std::string("three"));
    // Three calls to Add but two names: the second "pods" replaced the first instead of adding a
    // duplicate entry.
    EXPECT_EQ(second.Count(), 2u);
    ASSERT_TRUE(second.Write(path));

    auto package = desktop::ZipPackage::Open(path);
    ASSERT_NE(package, nullptr);
    EXPECT_EQ(package->ReadText("pods"), "two");
    EXPECT_EQ(package->ReadText("claps"), "three");
    // Only the package itself is left in the folder: no temporary file.
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder / "out/nested"))
        names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"sounds"});

    // The same entries always give the same bytes, so rebuilt packages do not churn.
    EXPECT_EQ(second.ToBytes(), second.ToBytes());
    host::Bytes bytes = *second.ToBytes();
    // Write must put down exactly what ToBytes returns, so either one can be used to compare
    // packages.
    EXPECT_EQ(ReadFile(path), std::string(bytes.begin(), bytes.end()));
}

TEST(ZipWriter, RefusesNamelessEntriesAndWritesEmptyArchives) {
    ZipWriter writer;
    LogRecorder log;
    EXPECT_FALSE(writer.Add("", std::string("x")));
    EXPECT_EQ(writer.Count(), 0u);
    TempFolder folder;
    // The refused entry does not spoil the writer: it still produces a valid archive with no
    // entries, which opens as a package rather than as null.
    ASSERT_TRUE(writer.Write(folder / "none"));
    auto package = desktop::ZipPackage::Open(folder / "none");
    ASSERT_NE(package, nullptr);
    EXPECT_TRUE(package->EntryNames().empty());
}

TEST(ZipWriter, FailedWriteLeavesTheOldFile) {
    TempFolder folder;
    std::string path = folder / "blocked/pack";
    // A plain file stands where a parent folder is needed, so creating the folder fails whatever
    // the user's permissions are.
    WriteFile(folder / "blocked", "a file where the folder should be");
    ZipWriter writer;
    writer.Add("a", std::string("b"));
    LogRecorder log;
    EXPECT_FALSE(writer.Write(path));
    EXPECT_TRUE(log.AnyContains("[ZipWriter]"));
    EXPECT_EQ(ReadFile(folder / "blocked"), "a file where the folder should be");
}

// ---- built-in resources ------------------------------------------------------------------

class BuiltInResourcesTest : public ::testing::Test {
 protected:
    // Lays out two data folders that share some names, plus a third that must stay out of reach.
    // The overlaps are deliberate: lang.txt exists in both folders and EN has both a png and a
    // jpg, so the order of lookup decides the result.
    void SetUp() override {
        WriteFile(generated / "lang.txt", "EN");
        WriteFile(source / "lang.txt", "RU");  // shadowed by the generated folder
        WriteFile(source / "Localisation/DictionaryEN.json", "{\"k\":1}");
        // The three bytes EF BB BF are the UTF-8 byte-order mark. The brace after them is not a
        // hex digit, so it ends the last escape.
        WriteFile(source / "Localisation/DictionaryRU.txt", "\xEF\xBB\xBF{\"k\":2}");
        WriteFile(source / "notes", "no extension");
        WriteFile(source / "FlagIcons/EN.png", "png-EN");
        WriteFile(source / "FlagIcons/EN.jpg", "jpg-EN");
        WriteFile(source / "FlagIcons/RU.jpg", "jpg-RU");
        WriteFile(outside / "secret.txt", "secret");
        // A directory whose name looks like a text file, to show that finding a path is not enough
        // for a load to succeed.
        std::filesystem::create_directories(source / "Folder.txt");
    }

    // The generated folder comes first, so it wins when both folders hold a name. The outside
    // folder is not passed in, which makes its files off limits.
    DesktopResources Make() const {
        return DesktopResources({generated.Path(), source.Path()}, generated.Path());
    }

    TempFolder generated;
    TempFolder source;
    TempFolder outside;
};

// Names are given mostly without a suffix. "lang" finds lang.txt in the generated folder, giving
// EN and not the RU of the source folder; the picture "FlagIcons/EN" gives the png, while RU,
// having only a jpg, gives that.
TEST_F(BuiltInResourcesTest, TextsAndPicturesFollowTheSuffixAndFolderOrder) {
    DesktopResources r = Make();
    struct Case {
        const char* path;
        std::optional<std::string> text;
    };
    for (const Case& c : std::vector<Case>{
             {"lang", "EN"},
             {"Localisation/DictionaryEN", "{\"k\":1}"},
             {"Localisation/DictionaryRU", "{\"k\":2}"},  // byte-order mark dropped
             {"notes", "no extension"},
             {"lang.txt", "EN"},
             {"Localisation/DictionaryDE", std::nullopt},
             {"Folder", std::nullopt},  // a folder is not a text
         }) {
        EXPECT_EQ(r.LoadText(c.path), c.text) << c.path;
    }
    EXPECT_EQ(r.LoadPicture("FlagIcons/EN"), media_test::ToBytes("png-EN"));
    EXPECT_EQ(r.LoadPicture("FlagIcons/RU"), media_test::ToBytes("jpg-RU"));
    // A name with its suffix is taken as it stands, so the jpg is reachable although the png wins
    // for the bare name.
    EXPECT_EQ(r.LoadPicture("FlagIcons/EN.jpg"), media_test::ToBytes("jpg-EN"));
    EXPECT_EQ(r.LoadPicture("FlagIcons/GR"), std::nullopt);
    EXPECT_EQ(r.LoadBytes("FlagIcons/RU.jpg"), media_test::ToBytes("jpg-RU"));
    EXPECT_EQ(r.LoadBytes("lang"), media_test::ToBytes("EN"));
}

TEST_F(BuiltInResourcesTest, NamesThatLeaveTheDataFoldersAreRefused) {
    DesktopResources r = Make();
    // The file is really secret.txt. Leaving out the suffix matters, because LoadText would add it
    // and find the file if the path were let through.
    std::string rel = std::filesystem::relative(outside / "secret", source.Path()).string();
    ASSERT_NE(rel.find(".."), std::string::npos);
    std::vector<std::string> escapes = {
        rel,
        "../secret",
        "Localisation/../../secret",
        "..",
        "Localisation/..",
        outside / "secret",  // absolute
        "/etc/passwd",
        "",
        std::string("lang\0/../x", 10),
    };
    for (const std::string& path : escapes) {
        LogRecorder log;
        EXPECT_EQ(r.LoadText(path), std::nullopt) << path;
        EXPECT_EQ(r.LoadBytes(path), std::nullopt) << path;
        EXPECT_EQ(r.LoadPicture(path), std::nullopt) << path;
        // A refused name and a missing file both give nullopt, so only the log tells them apart:
        // one refusal for each of the three loads above.
        EXPECT_EQ(log.Matching("[Resources] refused").size(), 3u) << path;
    }
    // Dots inside a name are not a parent step.
    WriteFile(source / "..hidden/a..b.txt", "ok");
    EXPECT_EQ(r.LoadText("..hidden/a..b"), "ok");
    EXPECT_EQ(r.LoadText("./lang"), "EN");

    LogRecorder log;
    EXPECT_EQ(r.OpenPackage("/../../secret"), nullptr);
    EXPECT_TRUE(log.AnyContains("refused package name"));
}

// ---- the platform folder -----------------------------------------------------------------

struct FolderCase {
    const char* name;
    bool ios;
    bool android;
    const char* expected;
};
const FolderCase kFolderCases[] = {
    {"ios only", true, false, "/iosBundles"},
    {"android only", false, true, "/androidBundles"},
    {"both", true, true, "/iosBundles"},
    {"neither", false, false, ""},
};

TEST(BundlesFolder, DesktopRuleOverRealFolders) {
    for (const FolderCase& c : kFolderCases) {
        TempFolder install;
        if (c.ios) std::filesystem::create_directories(install / "iosBundles");
        if (c.android) std::filesystem::create_directories(install / "androidBundles");
        // A file of the name is not the folder.
        if (!c.ios) WriteFile(install / "iosBundles", "not a folder");
        // Recording starts before the resources are built, so the warning is counted whether it
        // comes from the constructor or from the first lookup.
        LogRecorder log;
        DesktopResources r({install.Path()}, install.Path());
        EXPECT_EQ(r.BundlesFolder(), c.expected) << c.name;
        bool neither = !c.ios && !c.android;
        EXPECT_EQ(log.CountExact(host::LogLevel::Warning, "NO ASSET BUNDLES!!!"), neither ? 1 : 0)
            << c.name;
        EXPECT_EQ(r.InstallDataFolder(), install.Path());

        // Chosen once: folders appearing later change nothing.
        std::filesystem::create_directories(install / "androidBundles");
        // The "neither" case is the telling one: a fresh look would now find androidBundles, but
        // the answer must stay empty.
        EXPECT_EQ(r.BundlesFolder(), c.expected) << c.name;
    }
}

TEST(BundlesFolder, MemoryResourcesFollowTheSameRule) {
    for (const FolderCase& c : kFolderCases) {
        LogRecorder log;
        testing::MemoryResources r(testing::MemoryResources::Folders{c.ios, c.android});
        EXPECT_EQ(r.BundlesFolder(), c.expected) << c.name;
        bool neither = !c.ios && !c.android;
        EXPECT_EQ(log.CountExact(host::LogLevel::Warning, "NO ASSET BUNDLES!!!"), neither ? 1 : 0)
            << c.name;
    }
}

// No bundles folder exists, so the folder part is empty and "/dataen" is joined straight to the
// install folder.
TEST(BundlesFolder, WithoutAFolderThePackagePathHasNoFolderPart) {
    TempFolder install;
    ZipWriter writer;
    writer.Add("databaseEN", std::string("{}"));
    ASSERT_TRUE(writer.Write(install / "dataen"));
    DesktopResources r({install.Path()}, install.Path());
    auto package = r.OpenPackage("/dataen");
    ASSERT_NE(package, nullptr);
    EXPECT_EQ(package->Path(), install / "dataen");
}

// Follows the in-memory version through lookup, opening, counting and a change of folders. The
// order matters: the list of opened packages is checked before the folders change, as the last
// open would otherwise add to it.
TEST(MemoryResources, PackagesOpenFromThePlatformFolderAndAreCounted) {
    testing::MemoryResources r;
    r.AddTextPackage("/androidBundles/datatri", {{"databaseTRI", "{\"questions\":[]}"}});
    r.AddText("lang", "TRI");
    r.AddText("Localisation/DictionaryTRI.json", "{}");
    r.AddFile("FlagIcons/TRI.jpg", media_test::ToBytes("jpg"));

    EXPECT_EQ(r.LoadText("lang"), "TRI");
    EXPECT_EQ(r.LoadText("Localisation/DictionaryTRI"), "{}");
    EXPECT_EQ(r.LoadPicture("FlagIcons/TRI"), media_test::ToBytes("jpg"));
    EXPECT_EQ(r.LoadText("../lang"), std::nullopt);

    LogRecorder log;
    EXPECT_EQ(r.OpenPackage("/dataTRI"), nullptr);  // file names are lower case
    EXPECT_TRUE(log.AnyContains("/androidBundles/dataTRI"));
    {
        auto first = r.OpenPackage("/datatri");
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->ReadText("databaseTRI"), "{\"questions\":[]}");
        EXPECT_FALSE(first->Has("databasetri"));
        EXPECT_EQ(r.OpenPackageCount(), 1);
        // Released before the second open, so the count stays at 1; with both handles alive it
        // would be 2.
        first.reset();
        auto second = r.OpenPackage("/datatri");
        EXPECT_EQ(r.OpenPackageCount(), 1);
    }
    EXPECT_EQ(r.OpenPackageCount(), 0);
    // Requests are listed in order with their full path, including the failed one and the repeat,
    // unlike the count of open packages.
    EXPECT_EQ(r.OpenedPackages(),
              (std::vector<std::string>{"/androidBundles/dataTRI", "/androidBundles/datatri",
                                        "/androidBundles/datatri"}));
    // With both folders present iosBundles wins, and the package was added under androidBundles
    // only, so it is no longer found.
    r.SetFolders({true, true});
    EXPECT_EQ(r.OpenPackage("/datatri"), nullptr);
}

}  // namespace
