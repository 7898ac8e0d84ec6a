#include "platform/desktop/DesktopShare.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include "host/log.h"
#include "platform/desktop/DesktopApp.h"

namespace desktop {

namespace {

constexpr const char* kTag = "Share";

std::string LocalStamp() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

bool Exists(const std::filesystem::path& p) {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(p, ec));
}

// Writes through a temporary name so a reader of the folder never sees half a file.
bool WriteAtomically(const std::filesystem::path& target, const void* data, size_t size) {
    std::string pattern = target.string() + ".tmp-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = ::mkstemp(name.data());
    if (fd < 0) return false;
    const char* bytes = static_cast<const char*>(data);
    size_t done = 0;
    bool ok = true;
    while (ok && done < size) {
        ssize_t n = ::write(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<size_t>(n);
    }
    ok = ok && ::fchmod(fd, 0644) == 0 && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (ok) ok = std::rename(name.data(), target.c_str()) == 0;
    if (!ok) ::unlink(name.data());
    return ok;
}

}  // namespace

DesktopShare::DesktopShare(Options options) : options_(std::move(options)) {}

bool DesktopShare::ShareFile(const std::string& filePath, const std::string& subject,
                             const std::string& text) {
    if (!IsAvailable()) {
        host::Log::Error(kTag, "no share folder is configured");
        return false;
    }
    std::error_code ec;
    if (!std::filesystem::is_regular_file(filePath, ec)) {
        host::Log::Error(kTag, "the picture to share is missing: " + filePath);
        return false;
    }
    std::ifstream in(filePath, std::ios::binary);
    std::vector<char> picture((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) {
        host::Log::Error(kTag, "cannot read the picture to share: " + filePath);
        return false;
    }

    std::filesystem::path folder(options_.shareFolder);
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        host::Log::Error(kTag,
                         "cannot create the share folder " + folder.string() + ": " + ec.message());
        return false;
    }
    std::string extension = std::filesystem::path(filePath).extension().string();
    if (extension.empty()) extension = ".png";
    std::string base = "velquor-" + LocalStamp();
    std::filesystem::path picturePath;
    std::filesystem::path notePath;
    // Two shares within one second get numbered names rather than overwriting each other.
    for (int n = 1;; ++n) {
        std::string stem = n == 1 ? base : base + "-" + std::to_string(n);
        picturePath = folder / (stem + extension);
        notePath = folder / (stem + ".txt");
        if (!Exists(picturePath) && !Exists(notePath)) break;
    }

    std::string note = subject + "\n\n" + text + "\n";
    if (!WriteAtomically(notePath, note.data(), note.size())) {
        host::Log::Error(kTag, "cannot write " + notePath.string() + ": " + std::strerror(errno));
        return false;
    }
    if (!WriteAtomically(picturePath, picture.data(), picture.size())) {
        host::Log::Error(kTag,
                         "cannot write " + picturePath.string() + ": " + std::strerror(errno));
        std::filesystem::remove(notePath, ec);
        return false;
    }
    lastPicture_ = picturePath.string();
    host::Log::Info(kTag, "shared " + lastPicture_);
    if (options_.openWithHandler) DesktopApp::LaunchHandler(lastPicture_, kTag);
    return true;
}

}  // namespace desktop
