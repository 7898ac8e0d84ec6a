#include "platform/desktop/ZipWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "host/log.h"

namespace desktop {

namespace {

constexpr const char* kTag = "ZipWriter";
// 2020-01-01 00:00:00 UTC: any fixed moment keeps builds reproducible.
constexpr time_t kEntryTime = 1577836800;

std::string ErrorText(zip_error_t* error) { return zip_error_strerror(error); }

bool WriteAll(int fd, const host::Bytes& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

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
        zip_source_t* data = zip_source_buffer(archive, e.bytes.data(), e.bytes.size(), 0);
        zip_int64_t index =
            data ? zip_file_add(archive, e.name.c_str(), data, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE)
                 : -1;
        if (index < 0) {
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
            zip_int64_t n = zip_source_read(buffer, bytes.data(), bytes.size());
            ok = n == size;
        }
        zip_source_close(buffer);
    } else {
        ok = false;
    }
    zip_source_free(buffer);
    zip_error_fini(&error);
    if (!ok) {
        host::Log::Error(kTag, "cannot read the finished archive back");
        return std::nullopt;
    }
    return bytes;
}

bool ZipWriter::Write(const std::string& path) const {
    auto bytes = ToBytes();
    if (!bytes) return false;

    std::filesystem::path target(path);
    std::filesystem::path folder = target.parent_path();
    std::error_code ec;
    if (!folder.empty()) std::filesystem::create_directories(folder, ec);
    if (ec) {
        host::Log::Error(kTag, "cannot create the folder of " + path + ": " + ec.message());
        return false;
    }
    std::string pattern = path + ".tmp-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = ::mkstemp(name.data());
    if (fd < 0) {
        host::Log::Error(kTag, "cannot write beside " + path + ": " + std::strerror(errno));
        return false;
    }
    std::string temp = name.data();
    bool ok = WriteAll(fd, *bytes) && ::fchmod(fd, 0644) == 0 && ::fsync(fd) == 0;
    int savedErrno = errno;
    ok = ::close(fd) == 0 && ok;
    if (ok && std::rename(temp.c_str(), path.c_str()) != 0) {
        savedErrno = errno;
        ok = false;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        host::Log::Error(kTag, "cannot write " + path + ": " + std::strerror(savedErrno));
        return false;
    }
    int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

}  // namespace desktop
