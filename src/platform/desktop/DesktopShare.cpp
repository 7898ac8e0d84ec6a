/*
 * Copies a picture and a text note into a share folder under a common stem, then offers the
 * picture to the clipboard and the folder to a link opener. ShareFile reads the whole picture
 * before it creates anything, and writes the note before the picture. Once both files are in place
 * the share counts as done: the clipboard and link steps can fail with no effect on the result.
 * Errors are logged and reported as false or an empty string.
 */
#include "platform/desktop/DesktopShare.h"

#include <unistd.h>

#include <cstdlib>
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

// Local time as eight digits, a dash and six digits: 15 characters and the ending zero, well
// within the buffer.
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
    // symlink_status looks at the link itself, so a dangling link also counts as a taken name.
    return std::filesystem::exists(std::filesystem::symlink_status(p, ec));
}

std::string Getenv(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// Whether `program` is an executable file in a folder of PATH.
bool OnPath(const std::string& program) {
    const std::string path = Getenv("PATH");
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find(':', start);
        if (end == std::string::npos) end = path.size();
        const std::string folder = path.substr(start, end - start);
        // Empty PATH entries are skipped, so the current folder is not searched through them.
        if (!folder.empty() && ::access((folder + "/" + program).c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

}  // namespace

DesktopShare::DesktopShare(Options options) : options_(std::move(options)) {}

// An existing folder is no error for create_directories, so this can be called again and again; an
// empty result means there is no usable folder.
std::string DesktopShare::CacheFolder() {
    if (options_.cacheFolder.empty()) {
        host::Log::Error(kTag, "no cache folder is configured");
        return {};
    }
    std::error_code ec;
    std::filesystem::create_directories(options_.cacheFolder, ec);
    if (ec) {
        host::Log::Error(
            kTag, "cannot create the cache folder " + options_.cacheFolder + ": " + ec.message());
        return {};
    }
    return options_.cacheFolder;
}

std::vector<std::string> DesktopShare::ClipboardCommand() {
    // Wayland is asked first because such a session often sets DISPLAY too, for X11 programs. If
    // wl-copy is not installed, xclip can still be chosen through DISPLAY.
    if (!Getenv("WAYLAND_DISPLAY").empty() && OnPath("wl-copy"))
        return {"wl-copy", "--type", "image/png"};
    if (!Getenv("DISPLAY").empty() && OnPath("xclip"))
        return {"xclip", "-selection", "clipboard", "-t", "image/png", "-i"};
    return {};
}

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
    // A file that could not be opened has failbit set without eofbit and ends here.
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
    // The copy keeps the source's extension, dot included, so "shot.jpg" stays a .jpg.
    std::string extension = std::filesystem::path(filePath).extension().string();
    if (extension.empty()) extension = ".png";
    std::string base = "velquor-" + LocalStamp();
    std::filesystem::path picturePath;
    std::filesystem::path notePath;
    // Two shares within one second get numbered names rather than overwriting each other.
    for (int n = 1;; ++n) {
        // The stems run base, base-2, base-3 and so on. Both names must be free, so that picture
        // and note share one stem and neither replaces an older file.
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
        // Takes the note back, so that a failed share does not leave a text without its picture.
        std::filesystem::remove(notePath, ec);
        return false;
    }
    // Set after both writes have succeeded; a failed share keeps the path of the one before.
    lastPicture_ = picturePath.string();
    host::Log::Info(kTag, "shared " + lastPicture_);
    if (options_.copyToClipboard) {
        // An empty command means there is no tool, and copy[0] must not be read then. Spawn logs
        // its own failure, so there is no else branch for it.
        const std::vector<std::string> copy = ClipboardCommand();
        if (copy.empty())
            host::Log::Info(kTag,
                            "the picture is not on the clipboard: no xclip (X11) or wl-copy "
                            "(Wayland) in this desktop session");
        else if (DesktopApp::Spawn(copy, lastPicture_, kTag))
            host::Log::Info(kTag, "the picture is on the clipboard (" + copy[0] + ")");
    }
    if (options_.openLink) {
        const std::string url = "file://" + std::filesystem::absolute(folder, ec).string();
        if (!options_.openLink(url)) host::Log::Info(kTag, "the share folder was not opened");
    }
    return true;
}

}  // namespace desktop
