// Sharing on a desktop writes the picture and its text into the share folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "MediaTestSupport.h"
#include "platform/desktop/DesktopShare.h"
#include "platform/testing/FakeShare.h"

namespace {

using media_test::LogRecorder;
using media_test::ReadFile;
using media_test::TempFolder;
using media_test::WriteFile;

std::set<std::string> Names(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.insert(e.path().filename().string());
    return names;
}

TEST(DesktopShare, WritesThePictureAndItsTextBesideIt) {
    TempFolder folder;
    std::string picture = folder / "cache/shared img.png";
    std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(500, '\0') + "pixels";
    WriteFile(picture, png);
    desktop::DesktopShare share({folder / "data/shared", false});
    EXPECT_TRUE(share.IsAvailable());

    ASSERT_TRUE(share.ShareFile(picture, "Velquor",
                                "Play now!\nhttps://store.example/apps/details?id=com.velquor.en"));
    std::string written = share.LastSharedPicture();
    ASSERT_FALSE(written.empty());
    std::filesystem::path p(written);
    EXPECT_EQ(p.parent_path(), std::filesystem::path(folder / "data/shared"));
    EXPECT_EQ(p.extension(), ".png");
    EXPECT_EQ(p.stem().string().rfind("velquor-", 0), 0u) << p;
    EXPECT_EQ(ReadFile(written), png);
    std::filesystem::path note = p;
    note.replace_extension(".txt");
    EXPECT_EQ(ReadFile(note.string()),
              "Velquor\n\nPlay now!\nhttps://store.example/apps/details?id=com.velquor.en\n");

    // The game overwrites its capture for the next share; earlier shares are kept.
    WriteFile(picture, "second picture");
    ASSERT_TRUE(share.ShareFile(picture, "Velquor", "https://store.example/x"));
    EXPECT_NE(share.LastSharedPicture(), written);
    EXPECT_EQ(ReadFile(written), png);
    EXPECT_EQ(ReadFile(share.LastSharedPicture()), "second picture");
    EXPECT_EQ(Names(folder / "data/shared").size(), 4u);  // two pictures, two texts, no temp
}

TEST(DesktopShare, ShowsTheSharedPictureWithTheDesktopHandler) {
    TempFolder folder;
    media_test::FakeDesktopHandler handler(folder);
    WriteFile(folder / "cache/shared img.png", "png");
    desktop::DesktopShare share({folder / "shared folder", true});
    ASSERT_TRUE(share.ShareFile(folder / "cache/shared img.png", "Velquor", "text"));
    EXPECT_EQ(handler.Arguments(), (std::vector<std::string>{"1", share.LastSharedPicture()}));
}

TEST(DesktopShare, FailuresAreLoggedAndWriteNothing) {
    TempFolder folder;
    WriteFile(folder / "pic.png", "png");
    LogRecorder log;

    desktop::DesktopShare missingPicture({folder / "shared", false});
    EXPECT_FALSE(missingPicture.ShareFile(folder / "none.png", "s", "t"));
    EXPECT_TRUE(log.AnyContains("[Share] the picture to share is missing"));
    EXPECT_FALSE(std::filesystem::exists(folder / "shared"));

    desktop::DesktopShare noFolder({"", false});
    EXPECT_FALSE(noFolder.IsAvailable());
    EXPECT_FALSE(noFolder.ShareFile(folder / "pic.png", "s", "t"));

    WriteFile(folder / "blocked", "file");
    desktop::DesktopShare blocked({folder / "blocked/shared", false});
    EXPECT_FALSE(blocked.ShareFile(folder / "pic.png", "s", "t"));
    EXPECT_TRUE(log.AnyContains("cannot create the share folder"));
    EXPECT_TRUE(blocked.LastSharedPicture().empty());
}

TEST(FakeShareRecords, EveryRequest) {
    testing::FakeShare share;
    EXPECT_TRUE(share.ShareFile("/tmp/shared img.png", "Velquor", "link"));
    share.SetAvailable(false);
    EXPECT_FALSE(share.IsAvailable());
    EXPECT_FALSE(share.ShareFile("/tmp/b.png", "Velquor", "other"));
    ASSERT_EQ(share.Requests().size(), 2u);
    EXPECT_EQ(share.Requests()[0].filePath, "/tmp/shared img.png");
    EXPECT_EQ(share.Requests()[0].subject, "Velquor");
    EXPECT_EQ(share.Requests()[1].text, "other");
}

}  // namespace
