/*
 * Serves texts, bytes, pictures and packages out of maps that a test fills beforehand. The loaders
 * differ in the suffix list they hand to Find, which checks the path and returns a copy of the
 * first file that matches. OpenPackage goes another way: it puts the bundles folder in front of
 * the name, notes the result and looks it up among the packages. SetFolders picks that folder, so
 * a package is found only if it was added under the folder in force when it is opened.
 */
#include "platform/testing/MemoryResources.h"

#include "host/log.h"

namespace testing {

namespace {

constexpr const char* kTag = "Resources";

// Compares whole components between slashes, so "a/../b" is caught while "a..b" passes. For "a/b"
// the last component ends at 3, start becomes 4, past the size, and the loop stops.
bool HasParentComponent(std::string_view path) {
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        if (path.substr(start, end - start) == "..") return true;
        start = end + 1;
    }
    return false;
}

// The same check as the desktop's: names stay relative and inside the data folders.
bool IsSafeRelativePath(std::string_view path) {
    if (path.empty() || path.front() == '/') return false;
    // A string_view can carry a NUL in its middle, where a C file call would end the name.
    if (path.find('\0') != std::string_view::npos) return false;
    return !HasParentComponent(path);
}

}  // namespace

MemoryResources::MemoryResources() : MemoryResources(Folders{}) {}

MemoryResources::MemoryResources(Folders folders) { SetFolders(folders); }

// iOS wins when both flags are set. With neither, the folder is empty and OpenPackage looks up the
// bare name.
void MemoryResources::SetFolders(Folders folders) {
    if (folders.ios) {
        bundlesFolder_ = "/iosBundles";
    } else if (folders.android) {
        bundlesFolder_ = "/androidBundles";
    } else {
        host::Log::Warning("", "NO ASSET BUNDLES!!!");
        bundlesFolder_.clear();
    }
}

void MemoryResources::AddFile(std::string path, host::Bytes bytes) {
    files_[std::move(path)] = std::move(bytes);
}

void MemoryResources::AddText(std::string path, std::string_view text) {
    AddFile(std::move(path), host::Bytes(text.begin(), text.end()));
}

void MemoryResources::RemoveFile(std::string_view path) {
    auto it = files_.find(path);
    if (it != files_.end()) files_.erase(it);
}

void MemoryResources::AddPackage(std::string path, Entries entries) {
    packages_[std::move(path)] = std::make_shared<const Entries>(std::move(entries));
}

void MemoryResources::AddTextPackage(std::string path,
                                     const std::map<std::string, std::string>& entries) {
    Entries bytes;
    for (const auto& [name, text] : entries) bytes[name] = host::Bytes(text.begin(), text.end());
    AddPackage(std::move(path), std::move(bytes));
}

void MemoryResources::RemovePackage(std::string_view path) {
    auto it = packages_.find(path);
    if (it != packages_.end()) packages_.erase(it);
}

// The order of the suffixes decides between files that share a stem: with both "lang" and
// "lang.txt" present, LoadText gives "lang". A refused path is logged, while a missing file is
// just nullopt.
std::optional<host::Bytes> MemoryResources::Find(
    std::string_view path, const std::vector<std::string_view>& suffixes) const {
    if (!IsSafeRelativePath(path)) {
        host::Log::Error(kTag, "refused resource path \"" + std::string(path) +
                                   "\": it must be relative and stay inside the data folders");
        return std::nullopt;
    }
    for (std::string_view suffix : suffixes) {
        auto it = files_.find(std::string(path) + std::string(suffix));
        if (it != files_.end()) return it->second;
    }
    return std::nullopt;
}

std::optional<std::string> MemoryResources::LoadText(std::string_view path) const {
    auto bytes = Find(path, {"", ".txt", ".json"});
    if (!bytes) return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

std::optional<host::Bytes> MemoryResources::LoadBytes(std::string_view path) const {
    return Find(path, {"", ".txt", ".json", ".png", ".jpg", ".wav", ".ogg"});
}

// The bare path comes last here, so "icon" prefers "icon.png" over a file named "icon".
std::optional<host::Bytes> MemoryResources::LoadPicture(std::string_view path) const {
    return Find(path, {".png", ".jpg", ""});
}

std::unique_ptr<host::Package> MemoryResources::OpenPackage(std::string_view name) const {
    // Plain joining, so the name brings its own slash: "/dataen" becomes "/androidBundles/dataen".
    std::string path = bundlesFolder_ + std::string(name);
    // Noted before the checks, so refused and missing packages are listed too.
    opened_.push_back(path);
    // Only the ".." check applies, because the leading slash would fail IsSafeRelativePath.
    if (HasParentComponent(name)) {
        host::Log::Error(kTag, "refused package name \"" + std::string(name) + "\"");
        return nullptr;
    }
    auto it = packages_.find(path);
    if (it == packages_.end()) {
        host::Log::Error(kTag, "package " + InstallDataFolder() + path + " is missing");
        return nullptr;
    }
    return std::make_unique<MemoryPackage>(InstallDataFolder() + path, it->second, openCount_);
}

}  // namespace testing
