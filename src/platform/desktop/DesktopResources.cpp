/*
 * Turns a resource name into the bytes of a file found in one of several folders, and a package
 * name into an opened zip archive. The three Load methods differ in the suffixes they hand to
 * Find, which checks the name and returns the first file that reads. OpenPackage has a check of
 * its own and looks under the install folder alone. Refused and missing names come back as nullopt
 * or null.
 */
#include "platform/desktop/DesktopResources.h"

#include <filesystem>
#include <system_error>

#include "host/log.h"
#include "platform/desktop/WholeFile.h"
#include "platform/desktop/ZipPackage.h"

namespace desktop {

namespace {

constexpr const char* kTag = "Resources";

bool IsFolder(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_directory(path, ec);
}

// Any status other than Read, a missing file included, becomes nullopt, which lets Find go on to
// its next candidate.
std::optional<host::Bytes> ReadRegularFile(const std::string& path) {
    host::Bytes bytes;
    if (WholeFile::Read(path, bytes, kTag) != WholeFile::Status::Read) return std::nullopt;
    return bytes;
}

// Editors on some systems start text files with a byte-order mark; the readers of "lang"
// and the dictionaries expect the text itself.
std::string WithoutBom(std::string text) {
    if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
    return text;
}

bool HasParentComponent(std::string_view path) {
    size_t start = 0;
    // The bound is <=, so a path ending in "/" gets its empty last component looked at and the
    // loop still ends. "a/../b" splits into "a", ".." and "b" and is caught at the second; "a..b"
    // is one component and passes.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        if (path.substr(start, end - start) == "..") return true;
        start = end + 1;
    }
    return false;
}

}  // namespace

DesktopResources::DesktopResources(std::vector<std::string> dataFolders,
                                   std::string installDataFolder)
    : dataFolders_(std::move(dataFolders)),
      installDataFolder_(std::move(installDataFolder)),
      bundlesFolder_(ChooseBundlesFolder(installDataFolder_)) {}

DesktopResources DesktopResources::ForBuildTree() {
    return DesktopResources({VELQUOR_GEN_DATA_DIR, VELQUOR_SOURCE_DATA_DIR}, VELQUOR_GEN_DATA_DIR);
}

DesktopResources DesktopResources::ForInstall(const std::string& folder) {
    return DesktopResources({folder}, folder);
}

bool DesktopResources::IsSafeRelativePath(std::string_view path) {
    if (path.empty() || path.front() == '/') return false;
    // The system's file calls take C strings, so a NUL would cut the name short and open another
    // file than the one checked.
    if (path.find('\0') != std::string_view::npos) return false;
    return !HasParentComponent(path);
}

std::string DesktopResources::ChooseBundlesFolder(const std::string& installDataFolder) {
    if (IsFolder(installDataFolder + "/iosBundles")) return "/iosBundles";
    if (IsFolder(installDataFolder + "/androidBundles")) return "/androidBundles";
    host::Log::Warning("", "NO ASSET BUNDLES!!!");
    return "";
}

std::optional<host::Bytes> DesktopResources::Find(
    std::string_view path, const std::vector<std::string_view>& suffixes) const {
    if (!IsSafeRelativePath(path)) {
        host::Log::Error(kTag, "refused resource path \"" + std::string(path) +
                                   "\": it must be relative and stay inside the data folders");
        return std::nullopt;
    }
    // Folders are the outer loop: "x.json" in the first folder wins over a plain "x" in the
    // second.
    for (const std::string& folder : dataFolders_) {
        for (std::string_view suffix : suffixes) {
            std::string file = folder + "/" + std::string(path) + std::string(suffix);
            if (auto bytes = ReadRegularFile(file)) return bytes;
        }
    }
    return std::nullopt;
}

std::optional<std::string> DesktopResources::LoadText(std::string_view path) const {
    auto bytes = Find(path, {"", ".txt", ".json"});
    if (!bytes) return std::nullopt;
    return WithoutBom(std::string(bytes->begin(), bytes->end()));
}

std::optional<host::Bytes> DesktopResources::LoadBytes(std::string_view path) const {
    return Find(path, {"", ".txt", ".json", ".png", ".jpg", ".wav", ".ogg"});
}

std::optional<host::Bytes> DesktopResources::LoadPicture(std::string_view path) const {
    return Find(path, {".png", ".jpg", ""});
}

std::unique_ptr<host::Package> DesktopResources::OpenPackage(std::string_view name) const {
    // A leading "/" is allowed here, unlike in resource names, because the parts are joined
    // without a separator: "/data" + "/iosBundles" + "/a" gives "/data/iosBundles/a".
    if (name.empty() || name.find('\0') != std::string_view::npos || HasParentComponent(name)) {
        host::Log::Error(kTag, "refused package name \"" + std::string(name) + "\"");
        return nullptr;
    }
    return ZipPackage::Open(installDataFolder_ + bundlesFolder_ + std::string(name));
}

}  // namespace desktop
