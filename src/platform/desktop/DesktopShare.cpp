#include "platform/desktop/DesktopShare.h"

#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <system_error>
#include <vector>

#include "host/log.h"
#include "platform/desktop/AtomicFile.h"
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

    // Written through temporary names, so a reader of the folder never sees half a file.
    std::string note = subject + "\n\n" + text + "\n";
    AtomicFile::Failure failure;
    if (!AtomicFile::Write(notePath.string(), note, 0644, &failure)) {
        host::Log::Error(kTag, "cannot write " + notePath.string() + ": " + failure.reason);
        return false;
    }
    if (!AtomicFile::Write(picturePath.string(), std::string_view(picture.data(), picture.size()),
                           0644, &failure)) {
        host::Log::Error(kTag, "cannot write " + picturePath.string() + ": " + failure.reason);
        std::filesystem::remove(notePath, ec);
        return false;
    }
    lastPicture_ = picturePath.string();
    host::Log::Info(kTag, "shared " + lastPicture_);
    if (options_.openWithHandler) DesktopApp::LaunchHandler(lastPicture_, kTag);
    return true;
}

}  // namespace desktop
