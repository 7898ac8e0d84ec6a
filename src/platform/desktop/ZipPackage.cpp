/*
 * Serves the entries of a zip archive by name through libzip, keeping the archive open for reading
 * as long as the object lives. Open() gives null when the package cannot be used. ReadBytes()
 * finds the entry with Locate(), tests its recorded size, unpacks it in pieces and returns it only
 * when reading and closing both succeed; ReadText() builds on it. A name that is not found gives
 * an empty result without a log line, while later failures are logged.
 */
#include "platform/desktop/ZipPackage.h"

#include <zip.h>

#include <filesystem>
#include <system_error>

#include "host/log.h"

namespace desktop {

namespace {

constexpr const char* kTag = "Resources";
// Reads go in pieces so a damaged size field in the directory cannot ask for a huge buffer.
constexpr zip_uint64_t kChunk = 64 * 1024;

// A failed zip_open() leaves no archive to ask for a message, only a code. The text is copied
// before zip_error_fini() releases what the error object holds.
std::string ErrorText(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

}  // namespace

std::unique_ptr<ZipPackage> ZipPackage::Open(const std::string& path, uint64_t maxEntryBytes) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        host::Log::Error(kTag, "package " + path + " is missing");
        return nullptr;
    }
    // libzip takes an empty file for an empty archive; for us it is a broken package.
    if (std::filesystem::file_size(path, ec) == 0 || ec) {
        host::Log::Error(kTag, "package " + path + " is empty, not a zip archive");
        return nullptr;
    }
    int code = 0;
    // ZIP_CHECKCONS adds stricter consistency checks, so an archive that contradicts itself is
    // refused here rather than at a later read.
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!archive) {
        host::Log::Error(kTag, "package " + path + " cannot be opened: " + ErrorText(code));
        return nullptr;
    }
    return std::unique_ptr<ZipPackage>(new ZipPackage(path, archive, maxEntryBytes));
}

ZipPackage::ZipPackage(std::string path, zip* archive, uint64_t maxEntryBytes)
    : path_(std::move(path)), archive_(archive), maxEntryBytes_(maxEntryBytes) {}

ZipPackage::~ZipPackage() {
    // Releases the archive without writing anything back to the file.
    if (archive_) zip_discard(archive_);
}

// Gives the entry's index, or a negative number when there is none. The name is copied because a
// string_view need not end in a zero byte. A name with a zero byte inside would be cut short at it
// and could match a different entry, so it is refused first.
long long ZipPackage::Locate(std::string_view entry) const {
    if (entry.empty() || entry.find('\0') != std::string_view::npos) return -1;
    std::string name(entry);
    return zip_name_locate(archive_, name.c_str(), ZIP_FL_ENC_GUESS);
}

std::optional<host::Bytes> ZipPackage::ReadBytes(std::string_view entry) const {
    long long index = Locate(entry);
    if (index < 0) return std::nullopt;
    auto at = static_cast<zip_uint64_t>(index);
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive_, at, 0, &stat) != 0) {
        host::Log::Error(kTag, "package " + path_ + ": entry " + std::string(entry) +
                                   " cannot be read: " + zip_strerror(archive_));
        return std::nullopt;
    }
    std::string what = "package " + path_ + ": entry " + std::string(entry);
    // The recorded size is used only when libzip marks it valid; an entry of exactly the limit
    // passes.
    if ((stat.valid & ZIP_STAT_SIZE) && stat.size > maxEntryBytes_) {
        host::Log::Error(kTag, WholeFile::TooLargeText(what, stat.size, maxEntryBytes_));
        return std::nullopt;
    }
    zip_file_t* file = zip_fopen_index(archive_, at, 0);
    if (!file) {
        host::Log::Error(kTag, "package " + path_ + ": entry " + std::string(entry) +
                                   " cannot be opened: " + zip_strerror(archive_));
        return std::nullopt;
    }
    host::Bytes bytes;
    // The limit test above has already bounded this reservation.
    if (stat.valid & ZIP_STAT_SIZE) bytes.reserve(stat.size);
    bool failed = false;
    bool tooLarge = false;
    for (;;) {
        // Each pass grows the buffer by a whole chunk, then trims it to what arrived. An entry of
        // 100,000 bytes may come as 65,536 and then 34,464 bytes; a further read of 0 ends the
        // loop.
        size_t used = bytes.size();
        bytes.resize(used + kChunk);
        zip_int64_t n = zip_fread(file, bytes.data() + used, kChunk);
        bytes.resize(used + static_cast<size_t>(n > 0 ? n : 0));
        if (n < 0) {
            failed = true;
            break;
        }
        if (n == 0) break;
        // A directory record that understates the size is caught as the bytes arrive.
        if (bytes.size() > maxEntryBytes_) {
            tooLarge = true;
            break;
        }
    }
    if (tooLarge) {
        zip_fclose(file);
        host::Log::Error(kTag, what + " holds more than the limit of " +
                                   std::to_string(maxEntryBytes_) +
                                   " bytes, though its directory record claims " +
                                   std::to_string(stat.size) + "; it is not read");
        return std::nullopt;
    }
    // Even the last pass, which read nothing, had to add a chunk first, so the capacity can exceed
    // the contents.
    bytes.shrink_to_fit();
    // The checksum is checked as the end of the entry is read.
    std::string reason = failed ? zip_file_strerror(file) : "";
    // The handle is gone after this call, which is why the text of a failed read is taken before
    // it. An error reported only on closing rejects the entry too.
    if (zip_fclose(file) != 0 && !failed) {
        failed = true;
        reason = zip_strerror(archive_);
    }
    if (failed) {
        host::Log::Error(
            kTag, "package " + path_ + ": entry " + std::string(entry) + " is damaged: " + reason);
        return std::nullopt;
    }
    return bytes;
}

// The bytes are taken over without any conversion. An empty entry gives an empty string, not an
// empty optional.
std::optional<std::string> ZipPackage::ReadText(std::string_view entry) const {
    auto bytes = ReadBytes(entry);
    if (!bytes) return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

std::vector<std::string> ZipPackage::EntryNames() const {
    std::vector<std::string> names;
    zip_int64_t count = zip_get_num_entries(archive_, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(archive_, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
        // Entries without a readable name are skipped, so a position in the list need not be the
        // entry's index.
        if (name) names.emplace_back(name);
    }
    return names;
}

// Looks the name up without reading the contents, so ReadBytes() can still fail for an entry
// reported here.
bool ZipPackage::Has(std::string_view entry) const { return Locate(entry) >= 0; }

}  // namespace desktop
