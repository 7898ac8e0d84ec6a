/*
 * Replaces files in one step and moves damaged ones out of the way. Write() creates the folder,
 * fills a temporary file beside the target, sets its mode, syncs it and renames it into place;
 * that order is what protects the old content. MoveAside() picks a free name and renames the file,
 * then its companions. Both report trouble through Fail() and, on success, finish with
 * SyncFolder(); no state is kept between calls.
 */
#include "platform/desktop/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <vector>

namespace desktop {

namespace {

using Step = AtomicFile::Failure::Step;

std::string UtcStamp() {
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return text;
}

// A dangling link still holds its name, so it counts as there.
bool Exists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

// write() may take fewer bytes than offered, so each round goes on from `done`: with 10 bytes of
// which 4 were taken, the next call offers 6 from offset 4.
bool WriteAll(int fd, const char* data, size_t size) {
    size_t done = 0;
    while (done < size) {
        ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) {
            // A zero return sets no errno, so one is supplied for the caller's report.
            errno = EIO;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Fills in `failure` and leaves `error` in errno for callers that report it themselves.
bool Fail(AtomicFile::Failure* failure, Step step, std::string file, std::string target, int error,
          std::string reason) {
    if (failure) *failure = {step, std::move(file), std::move(target), std::move(reason)};
    errno = error;
    return false;
}

bool Fail(AtomicFile::Failure* failure, Step step, std::string file, std::string target,
          int error) {
    return Fail(failure, step, std::move(file), std::move(target), error, std::strerror(error));
}

}  // namespace

bool AtomicFile::Write(const std::string& path, std::string_view bytes, mode_t mode,
                       Failure* failure) {
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (!folder.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        if (ec) return Fail(failure, Step::Folder, folder.string(), "", ec.value(), ec.message());
    }

    // rename() cannot cross file systems, so the temporary name lies in the target's own folder.
    std::string pattern = path + ".tmp-XXXXXX";
    // mkstemp() overwrites the X's in place and needs a writable, null-terminated buffer.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = ::mkstemp(name.data());
    if (fd < 0) return Fail(failure, Step::Temp, path, "", errno);
    std::string temp = name.data();

    // mkstemp() makes the file private to its owner, so the mode is set explicitly, free of the
    // umask. The sync comes before the rename; otherwise a power cut could leave the final name on
    // data that never reached the disk.
    bool ok =
        WriteAll(fd, bytes.data(), bytes.size()) && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
    // Saved at once, because close() and unlink() may change errno.
    int error = errno;
    // A close error counts only when nothing failed earlier, so the first error is the one
    // reported.
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        return Fail(failure, Step::Write, temp, "", error);
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        error = errno;
        ::unlink(temp.c_str());
        return Fail(failure, Step::Replace, temp, path, error);
    }
    SyncFolder(folder.string());
    return true;
}

bool AtomicFile::Write(const std::string& path, const host::Bytes& bytes, mode_t mode,
                       Failure* failure) {
    return Write(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                 mode, failure);
}

std::string AtomicFile::MoveAside(const std::string& path, std::string_view label,
                                  std::initializer_list<std::string_view> companions,
                                  Failure* failure) {
    std::string base = path + "." + std::string(label) + "-" + UtcStamp();
    // Two damaged files in one second both stay; so do a companion's earlier namesakes.
    auto taken = [&](const std::string& name) {
        if (Exists(name)) return true;
        for (std::string_view suffix : companions)
            if (Exists(name + std::string(suffix))) return true;
        return false;
    };
    std::string target = base;
    for (int n = 2; taken(target); ++n) target = base + "-" + std::to_string(n);

    std::error_code ec;
    std::filesystem::rename(path, target, ec);
    if (ec) {
        Fail(failure, Step::Move, path, target, ec.value(), ec.message());
        return {};
    }
    for (std::string_view suffix : companions) {
        std::string from = path + std::string(suffix);
        // Companions are optional; a missing one is no failure.
        if (!Exists(from)) continue;
        std::string to = target + std::string(suffix);
        std::filesystem::rename(from, to, ec);
        if (ec) {
            Fail(failure, Step::Move, from, to, ec.value(), ec.message());
            return {};
        }
    }
    SyncFolder(std::filesystem::path(path).parent_path().string());
    return target;
}

void AtomicFile::SyncFolder(const std::string& folder) {
    // A bare file name has an empty parent path, which stands for the current directory.
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace desktop
