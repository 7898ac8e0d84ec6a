/*
 * Collects named entries in memory, turns them into zip bytes with libzip and puts those bytes in
 * a file. Add only edits the entry list; ToBytes builds the whole archive from that list in a
 * memory buffer, and Write hands the result to AtomicFile. Both are const, so the same writer can
 * be asked again or given more entries afterwards. Failures are logged here and come back as false
 * or nullopt.
 */
#include "platform/desktop/ZipWriter.h"

#include <zip.h>

#include <cstdio>
#include <ctime>

#include "host/log.h"
#include "platform/desktop/AtomicFile.h"

namespace desktop {

namespace {

constexpr const char* kTag = "ZipWriter";
// 2020-01-01 00:00:00 UTC: any fixed moment keeps builds reproducible.
constexpr time_t kEntryTime = 1577836800;

std::string ErrorText(zip_error_t* error) { return zip_error_strerror(error); }

}  // namespace

// A repeated name replaces the bytes and method in place, so the entry keeps its first position in
// the archive. A name holding a NUL is refused because ToBytes passes libzip a C string, which
// would end at that byte.
bool ZipWriter::Add(std::string_view name, host::Bytes bytes, Method method) {
    if (name.empty() || name.find('\0') != std::string_view::npos) {
        host::Log::Error(kTag, "an entry needs a name");
        return false;
    }
    for (Entry& e : entries_) {
        if (e.name == name) {
            e.bytes = std::move(bytes);
            e.method = method;
            return true;
        }
    }
    entries_.push_back({std::string(name), std::move(bytes), method});
    return true;
}

bool ZipWriter::Add(std::string_view name, std::string_view text, Method method) {
    return Add(name, host::Bytes(text.begin(), text.end()), method);
}

std::optional<host::Bytes> ZipWriter::ToBytes() const {
    // libzip writes nothing at all for an archive without entries; a reader still needs
    // the end-of-directory record to know it is one.
    if (entries_.empty()) {
        host::Bytes empty = {0x50, 0x4b, 0x05, 0x06};
        // Four signature bytes plus 18 zero bytes make the 22-byte record: no entries and no
        // comment.
        empty.resize(22, 0);
        return empty;
    }
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!buffer) {
        host::Log::Error(kTag, "cannot create a buffer: " + ErrorText(&error));
        zip_error_fini(&error);
        return std::nullopt;
    }
    // The archive releases its source when closed; the buffer must outlive it to be read.
    zip_source_keep(buffer);
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    if (!archive) {
        host::Log::Error(kTag, "cannot start an archive: " + ErrorText(&error));
        zip_source_free(buffer);
        zip_error_fini(&error);
        return std::nullopt;
    }
    bool ok = true;
    for (const Entry& e : entries_) {
        // The final 0 leaves ownership with entries_: libzip neither copies nor frees these bytes
        // and reads them when the archive is closed, so entries_ must not change before then.
        zip_source_t* data = zip_source_buffer(archive, e.bytes.data(), e.bytes.size(), 0);
        zip_int64_t index =
            data ? zip_file_add(archive, e.name.c_str(), data, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE)
                 : -1;
        if (index < 0) {
            // zip_file_add takes over the source only when it succeeds; after a failure it still
            // has to be freed here.
            if (data) zip_source_free(data);
            ok = false;
        } else {
            auto at = static_cast<zip_uint64_t>(index);
            zip_int32_t method = e.method == Method::Stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE;
            ok = zip_set_file_compression(archive, at, method, 9) == 0 &&
                 zip_file_set_mtime(archive, at, kEntryTime, 0) == 0;
        }
        if (!ok) {
            host::Log::Error(kTag, "cannot add entry " + e.name + ": " + zip_strerror(archive));
            break;
        }
    }
    if (!ok) {
        zip_discard(archive);
        zip_source_free(buffer);
        zip_error_fini(&error);
        return std::nullopt;
    }
    // Compressing and writing into the buffer happen here. A failed close leaves the archive open,
    // hence the zip_discard below.
    if (zip_close(archive) != 0) {
        host::Log::Error(kTag, std::string("cannot finish the archive: ") + zip_strerror(archive));
        zip_discard(archive);
        zip_source_free(buffer);
        zip_error_fini(&error);
        return std::nullopt;
    }
    host::Bytes bytes;
    if (zip_source_open(buffer) == 0) {
        zip_source_seek(buffer, 0, SEEK_END);
        zip_int64_t size = zip_source_tell(buffer);
        zip_source_seek(buffer, 0, SEEK_SET);
        if (size > 0) {
            bytes.resize(static_cast<size_t>(size));
            // A short read counts as a failure, so a cut-off archive is not returned.
            zip_int64_t n = zip_source_read(buffer, bytes.data(), bytes.size());
            ok = n == size;
        }
        zip_source_close(buffer);
    } else {
        ok = false;
    }
    // Gives back the reference taken by zip_source_keep; the archive's own went with zip_close.
    zip_source_free(buffer);
    zip_error_fini(&error);
    if (!ok) {
        host::Log::Error(kTag, "cannot read the finished archive back");
        return std::nullopt;
    }
    return bytes;
}

// The archive is complete in memory before the disk is touched, so a libzip failure leaves the
// path alone.
bool ZipWriter::Write(const std::string& path) const {
    auto bytes = ToBytes();
    if (!bytes) return false;

    AtomicFile::Failure failure;
    if (AtomicFile::Write(path, *bytes, 0644, &failure)) return true;
    switch (failure.step) {
        case AtomicFile::Failure::Step::Folder:
            host::Log::Error(kTag, "cannot create the folder of " + path + ": " + failure.reason);
            break;
        case AtomicFile::Failure::Step::Temp:
            host::Log::Error(kTag, "cannot write beside " + path + ": " + failure.reason);
            break;
        default:
            host::Log::Error(kTag, "cannot write " + path + ": " + failure.reason);
            break;
    }
    return false;
}

}  // namespace desktop
