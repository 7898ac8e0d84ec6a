// Files from outside the program that are read whole: a package entry, a dictionary or a
// stored JSON state file larger than the limit is refused before it is read, and logged with
// its size and the limit.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "MediaTestSupport.h"
#include "platform/desktop/DesktopResources.h"
#include "platform/desktop/JsonStateFile.h"
#include "platform/desktop/WholeFile.h"
#include "platform/desktop/ZipPackage.h"
#include "platform/desktop/ZipWriter.h"

namespace {

using desktop::WholeFile;
using desktop::ZipWriter;
using media_test::LogRecorder;
using media_test::ReadFile;
using media_test::TempFolder;
using media_test::WriteFile;

// Varied bytes so deflate cannot shrink the entry to nothing.
std::string Payload(size_t size) {
    // The zero fill only sets the length; the loop overwrites each character. The seed is fixed,
    // so two calls with one size give equal text, and the tests build the expected value again
    // instead of keeping a copy.
    std::string text(size, '\0');
    uint32_t x = 12345;
    for (char& c : text) {
        // Unsigned arithmetic wraps at 32 bits by definition, so the sequence is the same on each
        // platform.
        x = x * 1103515245u + 12345u;
        // The low bits of such a generator repeat after a short period, so the letter comes from
        // the upper 16. The first round leaves 54236 there, and 54236 % 26 is 0, which gives 'a'.
        c = static_cast<char>('a' + (x >> 16) % 26);
    }
    return text;
}

// Overwrites four bytes in place, lowest byte first as ZIP stores its numbers: 1000 (0x3E8)
// becomes E8 03 00 00. The vector is not grown, so at + 3 must lie inside it.
void PutLe32(host::Bytes& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Gives the offset of the first match, or npos when there is none. Callers check for npos before
// they add a field offset to the result, since PutLe32 would otherwise write outside the archive.
size_t Find(const host::Bytes& bytes, std::string_view signature) {
    auto at = std::search(bytes.begin(), bytes.end(), signature.begin(), signature.end());
    return at == bytes.end() ? std::string::npos : static_cast<size_t>(at - bytes.begin());
}

// The limit is inclusive: 100000 bytes are read and 100001 are refused. The deflated and the
// stored entry go through the same check, and it is the unpacked size that is compared and logged.
TEST(EntrySizeLimit, EntriesUpToTheLimitReadAndLargerOnesAreRefusedAndLogged) {
    constexpr uint64_t kLimit = 100'000;
    ZipWriter writer;
    ASSERT_TRUE(writer.Add("atLimit", Payload(kLimit)));
    ASSERT_TRUE(writer.Add("overLimit", Payload(kLimit + 1)));
    ASSERT_TRUE(writer.Add("storedOver", Payload(3 * kLimit), ZipWriter::Method::Stored));
    TempFolder folder;
    ASSERT_TRUE(writer.Write(folder / "pack"));

    auto package = desktop::ZipPackage::Open(folder / "pack", kLimit);
    ASSERT_NE(package, nullptr);
    LogRecorder log;
    EXPECT_EQ(package->ReadText("atLimit"), Payload(kLimit));
    // Has to come before the refused reads below, whose messages contain this word.
    EXPECT_FALSE(log.AnyContains("limit"));
    struct Case {
        const char* entry;
        uint64_t size;
    };
    // One entry is a single byte over the limit and the other three times as large, so both the
    // exact boundary and a stored entry are covered.
    for (Case c : {Case{"overLimit", kLimit + 1}, Case{"storedOver", 3 * kLimit}}) {
        EXPECT_EQ(package->ReadBytes(c.entry), std::nullopt) << c.entry;
        EXPECT_TRUE(log.AnyContains("[Resources] package " + folder / "pack" + ": entry " +
                                    c.entry + " is " + std::to_string(c.size) +
                                    " bytes, over the limit of 100000 bytes"))
            << c.entry;
    }
    // The default limit lets the same entries through.
    auto unlimited = desktop::ZipPackage::Open(folder / "pack");
    ASSERT_NE(unlimited, nullptr);
    EXPECT_EQ(unlimited->ReadText("storedOver"), Payload(3 * kLimit));
}

// A directory that claims 2 GiB for a small entry: the claim alone is refused, so nothing near
// that size is ever reserved.
TEST(EntrySizeLimit, AClaimedHugeSizeIsRefusedBeforeAnythingIsAllocated) {
    ZipWriter writer;
    ASSERT_TRUE(writer.Add("databaseEN", Payload(5000)));
    // The archive is built in memory so that its headers can be altered before it reaches the
    // disk.
    host::Bytes bytes = *writer.ToBytes();
    // A ZIP entry has its size in two places: the local header in front of its data and the record
    // in the central directory. With a single entry in the archive, the first match of each
    // signature is the one to change.
    size_t local = Find(bytes, "PK\x03\x04");
    size_t central = Find(bytes, "PK\x01\x02");
    ASSERT_NE(local, std::string::npos);
    ASSERT_NE(central, std::string::npos);
    constexpr uint32_t kClaim = 0x7FFFFFFF;
    // The unpacked size is at offset 22 of the local header and at offset 24 of the central
    // record. Both get the same value, so the two records still agree with each other; the packed
    // size and the data stay as they were.
    PutLe32(bytes, local + 22, kClaim);
    PutLe32(bytes, central + 24, kClaim);
    TempFolder folder;
    WriteFile(folder / "pack", std::string(bytes.begin(), bytes.end()));

    auto package = desktop::ZipPackage::Open(folder / "pack");
    ASSERT_NE(package, nullptr);
    LogRecorder log;
    EXPECT_EQ(package->ReadBytes("databaseEN"), std::nullopt);
    // Open was given no limit here, so the message has to name WholeFile::kMaxBytes as the one in
    // force.
    EXPECT_TRUE(log.AnyContains("entry databaseEN is " + std::to_string(kClaim) +
                                " bytes, over the limit of " +
                                std::to_string(WholeFile::kMaxBytes) + " bytes"));
}

// An entry whose directory record understates its size is stopped once it passes the limit.
TEST(EntrySizeLimit, AnEntryHoldingMoreThanItsRecordClaimsIsStoppedAtTheLimit) {
    constexpr uint64_t kLimit = 100'000;
    ZipWriter writer;
    ASSERT_TRUE(writer.Add("databaseEN", Payload(4 * kLimit)));
    host::Bytes bytes = *writer.ToBytes();
    size_t local = Find(bytes, "PK\x03\x04");
    size_t central = Find(bytes, "PK\x01\x02");
    ASSERT_NE(local, std::string::npos);
    ASSERT_NE(central, std::string::npos);
    // A claim of 1000 passes a check against the limit of 100000, so the record alone gives no
    // reason to refuse. The 400000 bytes really held show up while the entry is being unpacked.
    PutLe32(bytes, local + 22, 1000);
    PutLe32(bytes, central + 24, 1000);
    TempFolder folder;
    WriteFile(folder / "pack", std::string(bytes.begin(), bytes.end()));

    auto package = desktop::ZipPackage::Open(folder / "pack", kLimit);
    ASSERT_NE(package, nullptr);
    LogRecorder log;
    // The result is empty, not the first 100000 bytes: a caller gets a whole entry or nothing.
    EXPECT_EQ(package->ReadBytes("databaseEN"), std::nullopt);
    EXPECT_TRUE(
        log.AnyContains("entry databaseEN holds more than the limit of 100000 bytes, "
                        "though its directory record claims 1000"));
}

// Sparse files: real files of the size on disk without writing 64 MiB.
void MakeFileOfSize(const std::string& path, uint64_t size) {
    // resize_file needs a file that exists, so one byte is written first. The added part reads as
    // zero bytes.
    WriteFile(path, "{");
    std::filesystem::resize_file(path, size);
}

TEST(FileSizeLimit, ADictionaryOverTheLimitIsNotLoaded) {
    TempFolder data;
    WriteFile(data / "Localisation/DictionaryEN.json", "{\"k\":1}");
    MakeFileOfSize(data / "Localisation/DictionaryDE.json", WholeFile::kMaxBytes + 1);
    desktop::DesktopResources resources({data.Path()}, data.Path());
    LogRecorder log;
    // The small dictionary beside the large one still loads, which shows that the folder is
    // searched and that the refusal below is about size.
    EXPECT_EQ(resources.LoadText("Localisation/DictionaryEN"), "{\"k\":1}");
    EXPECT_EQ(resources.LoadText("Localisation/DictionaryDE"), std::nullopt);
    EXPECT_TRUE(log.AnyContains("[Resources] " + data / "Localisation/DictionaryDE.json" + " is " +
                                std::to_string(WholeFile::kMaxBytes + 1) +
                                " bytes, over the limit of " +
                                std::to_string(WholeFile::kMaxBytes) + " bytes"));
}

// An unusable state file must survive for its owner: Load reports it, and the Save that follows
// refuses to write over it.
TEST(FileSizeLimit, AStateFileOverTheLimitIsLeftAsItIsAndNeverReplaced) {
    TempFolder data;
    std::string path = data / "games-service.json";
    MakeFileOfSize(path, WholeFile::kMaxBytes + 1);
    desktop::JsonStateFile file(path, "GamesService");
    LogRecorder log;
    // A default json value is null, so the comparison with an empty object below shows that Load
    // sets the document even when it cannot use the file.
    nlohmann::json document;
    EXPECT_EQ(file.Load(document), desktop::JsonStateFile::LoadStatus::Unusable);
    EXPECT_EQ(document, nlohmann::json::object());
    EXPECT_TRUE(log.AnyContains("[GamesService] " + path + " is " +
                                std::to_string(WholeFile::kMaxBytes + 1) +
                                " bytes, over the limit"));
    EXPECT_FALSE(file.Save(nlohmann::json{{"scores", 1}}));
    EXPECT_EQ(std::filesystem::file_size(path), WholeFile::kMaxBytes + 1);
    // The folder still holds this one name, so the refused Save left no temporary file or renamed
    // copy behind.
    EXPECT_EQ(data.Names(), (std::vector<std::string>{"games-service.json"}));
}

}  // namespace
