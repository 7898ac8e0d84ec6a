// Sharing on a desktop writes the picture and its text into the share folder.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "MediaTestSupport.h"
#include "platform/desktop/DesktopApp.h"
#include "platform/desktop/DesktopShare.h"
#include "platform/testing/FakeShare.h"

namespace {

using media_test::LogRecorder;
using media_test::ReadFile;
using media_test::TempFolder;
using media_test::WriteFile;

// A share folder and nothing else: no cache, no clipboard, no folder opened.
desktop::DesktopShare::Options ShareOptions(const std::string& shareFolder) {
    desktop::DesktopShare::Options o;
    o.shareFolder = shareFolder;
    o.copyToClipboard = false;
    return o;
}

// Gives a set because directory order is unspecified. The folder must exist, or the iterator
// throws.
std::set<std::string> Names(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.insert(e.path().filename().string());
    return names;
}

TEST(DesktopShare, WritesThePictureAndItsTextBesideIt) {
    TempFolder folder;
    std::string picture = folder / "cache/shared img.png";
    // The 500 zero bytes would cut the picture short if it were ever copied as a C string.
    std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(500, '\0') + "pixels";
    WriteFile(picture, png);
    desktop::DesktopShare share(ShareOptions(folder / "data/shared"));
    EXPECT_TRUE(share.IsAvailable());

    ASSERT_TRUE(share.ShareFile(picture, "Velquor",
                                "Play now!\nhttps://store.example/apps/details?id=com.velquor.en"));
    std::string written = share.LastSharedPicture();
    ASSERT_FALSE(written.empty());
    std::filesystem::path p(written);
    EXPECT_EQ(p.parent_path(), std::filesystem::path(folder / "data/shared"));
    EXPECT_EQ(p.extension(), ".png");
    // With a start of 0, rfind can match only at the front, so this is a prefix test; the rest of
    // the stem is left open.
    EXPECT_EQ(p.stem().string().rfind("velquor-", 0), 0u) << p;
    EXPECT_EQ(ReadFile(written), png);
    std::filesystem::path note = p;
    // The text file has the same stem as the picture, which is what ties the two together in the
    // folder.
    note.replace_extension(".txt");
    EXPECT_EQ(ReadFile(note.string()),
              "Velquor\n\nPlay now!\nhttps://store.example/apps/details?id=com.velquor.en\n");

    // The game overwrites its capture for the next share; earlier shares are kept.
    WriteFile(picture, "second picture");
    ASSERT_TRUE(share.ShareFile(picture, "Velquor", "https://store.example/x"));
    // The second share has the same source path and subject and follows at once, so the name must
    // differ by more than those.
    EXPECT_NE(share.LastSharedPicture(), written);
    EXPECT_EQ(ReadFile(written), png);
    EXPECT_EQ(ReadFile(share.LastSharedPicture()), "second picture");
    EXPECT_EQ(Names(folder / "data/shared").size(), 4u);  // two pictures, two texts, no temp
}

// A desktop session with a clipboard tool: the picture goes onto the clipboard through the
// tool's standard input, and the folder opens through the app's link opening.
TEST(DesktopShare, CopiesThePictureToTheClipboardAndOpensTheFolder) {
    TempFolder folder;
    // Makes the bin folder, puts it first on PATH and sets DISPLAY. It must come before
    // WAYLAND_DISPLAY is cleared, since it saves the old value and restores it at the end of the
    // test.
    media_test::FakeDesktopHandler handler(folder);
    ::unsetenv("WAYLAND_DISPLAY");
    const std::string clip = folder / "clipboard.png";
    const std::string xclip = folder / "bin/xclip";
    // The script records its arguments first, then copies standard input to a .tmp file and
    // renames it. Once the clipboard file exists, both files are complete.
    WriteFile(xclip, "#!/bin/sh\nprintf '%s ' \"$@\" > \"" + clip + ".args\"\ncat > \"" + clip +
                         ".tmp\"\nmv \"" + clip + ".tmp\" \"" + clip + "\"\n");
    std::filesystem::permissions(xclip, std::filesystem::perms::owner_all);
    const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + "picture";
    WriteFile(folder / "cache/shared img.png", png);
    desktop::DesktopApp app({"", "", folder / "links.log"});
    desktop::DesktopShare::Options options = ShareOptions(folder / "shared");
    // The lambda keeps a reference to app, which is declared before share and so is destroyed
    // after it.
    options.openLink = [&app](const std::string& url) { return app.OpenUrl(url); };
    options.copyToClipboard = true;
    desktop::DesktopShare share(options);

    ASSERT_TRUE(share.ShareFile(folder / "cache/shared img.png", "Velquor", "text"));
    // The tool runs as its own process, so the test waits up to about 4 s for its result.
    for (int i = 0; i < 2000 && !std::filesystem::exists(clip); ++i) ::usleep(2000);
    EXPECT_EQ(ReadFile(clip), png);
    // The script prints a space after each argument, hence the one at the end.
    EXPECT_EQ(ReadFile(clip + ".args"), "-selection clipboard -t image/png -i ");
    EXPECT_EQ(ReadFile(folder / "links.log"),
              "file://" + std::filesystem::absolute(folder / "shared").string() + "\n");
}

// PATH is cut down to the test's own bin folder, so a clipboard tool installed on the machine
// cannot be found. The clipboard is an extra: without it the share still succeeds and leaves its
// two files.
TEST(DesktopShare, WithoutAClipboardToolItSaysSoAndStillShares) {
    TempFolder folder;
    media_test::FakeDesktopHandler handler(folder);  // a session, but no xclip or wl-copy
    ::setenv("PATH", (folder / "bin").c_str(), 1);
    ::unsetenv("WAYLAND_DISPLAY");
    LogRecorder log;
    WriteFile(folder / "pic.png", "png");
    desktop::DesktopShare::Options options = ShareOptions(folder / "shared");
    options.copyToClipboard = true;
    desktop::DesktopShare share(options);
    EXPECT_TRUE(desktop::DesktopShare::ClipboardCommand().empty());
    ASSERT_TRUE(share.ShareFile(folder / "pic.png", "Velquor", "text"));
    EXPECT_TRUE(log.AnyContains("[Share] the picture is not on the clipboard: no xclip"));
    EXPECT_EQ(Names(folder / "shared").size(), 2u);
}

// Covers three outcomes: a nested folder that gets created, one that cannot be created, and one
// that was not configured. The last two both give an empty path, but the failed one must also be
// logged.
TEST(DesktopShare, TheCacheFolderIsMadeWhenAskedFor) {
    TempFolder folder;
    desktop::DesktopShare::Options options = ShareOptions(folder / "shared");
    options.cacheFolder = folder / "data/cache";
    desktop::DesktopShare share(options);
    EXPECT_EQ(share.CacheFolder(), folder / "data/cache");
    EXPECT_TRUE(std::filesystem::is_directory(folder / "data/cache"));

    LogRecorder log;
    WriteFile(folder / "blocked", "file");
    desktop::DesktopShare::Options blocked = ShareOptions(folder / "shared");
    // "blocked" is a plain file, so no folder can be made beneath it.
    blocked.cacheFolder = folder / "blocked/cache";
    EXPECT_EQ(desktop::DesktopShare(blocked).CacheFolder(), "");
    EXPECT_TRUE(log.AnyContains("cannot create the cache folder"));
    EXPECT_EQ(desktop::DesktopShare(ShareOptions(folder / "shared")).CacheFolder(), "");
}

// Goes through a missing picture, an unset share folder and a share folder that cannot be made.
// Each must return false.
TEST(DesktopShare, FailuresAreLoggedAndWriteNothing) {
    TempFolder folder;
    WriteFile(folder / "pic.png", "png");
    LogRecorder log;

    desktop::DesktopShare missingPicture(ShareOptions(folder / "shared"));
    EXPECT_FALSE(missingPicture.ShareFile(folder / "none.png", "s", "t"));
    EXPECT_TRUE(log.AnyContains("[Share] the picture to share is missing"));
    // The picture is checked before the folder is made, so a failed share leaves no empty folder
    // behind.
    EXPECT_FALSE(std::filesystem::exists(folder / "shared"));

    desktop::DesktopShare noFolder(ShareOptions(""));
    // An empty share folder means sharing is unavailable, which callers can ask before they try.
    EXPECT_FALSE(noFolder.IsAvailable());
    EXPECT_FALSE(noFolder.ShareFile(folder / "pic.png", "s", "t"));

    WriteFile(folder / "blocked", "file");
    desktop::DesktopShare blocked(ShareOptions(folder / "blocked/shared"));
    EXPECT_FALSE(blocked.ShareFile(folder / "pic.png", "s", "t"));
    EXPECT_TRUE(log.AnyContains("cannot create the share folder"));
    // The path is set only by a share that worked, so it stays empty here.
    EXPECT_TRUE(blocked.LastSharedPicture().empty());
}

// A refused request is recorded too: the second call returns false but still counts, so a test can
// see what was asked for while sharing was off.
TEST(FakeShareRecords, EveryRequest) {
    testing::FakeShare share;
    EXPECT_TRUE(share.ShareFile("/tmp/shared img.png", "Velquor", "link"));
    share.SetAvailable(false);
    EXPECT_FALSE(share.IsAvailable());
    EXPECT_FALSE(share.ShareFile("/tmp/b.png", "Velquor", "other"));
    // Stops the test on a wrong count, because the lines below index into the list.
    ASSERT_EQ(share.Requests().size(), 2u);
    EXPECT_EQ(share.Requests()[0].filePath, "/tmp/shared img.png");
    EXPECT_EQ(share.Requests()[0].subject, "Velquor");
    EXPECT_EQ(share.Requests()[1].text, "other");
}

}  // namespace
