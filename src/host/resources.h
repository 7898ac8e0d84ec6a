#pragma once
// Built-in resources (texts and pictures by path under data/) and data packages
// (archives in the install data folder that map entry names to bytes).

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace host {

using Bytes = std::vector<uint8_t>;

class Package {
 public:
    virtual ~Package() = default;
    virtual std::string Path() const = 0;
    virtual std::optional<Bytes> ReadBytes(std::string_view entry) const = 0;
    virtual std::optional<std::string> ReadText(std::string_view entry) const = 0;
    virtual std::vector<std::string> EntryNames() const = 0;
    virtual bool Has(std::string_view entry) const = 0;
};

class Resources {
 public:
    virtual ~Resources() = default;

    // A built-in text by path without extension ("lang", "Localisation/DictionaryEN");
    // ".txt" and ".json" files are tried in turn.
    virtual std::optional<std::string> LoadText(std::string_view path) const = 0;
    // Raw bytes of a built-in file by path, with or without extension (pictures try
    // ".png" then ".jpg").
    virtual std::optional<Bytes> LoadBytes(std::string_view path) const = 0;
    virtual std::optional<Bytes> LoadPicture(std::string_view path) const = 0;

    // The platform folder of the data packages, chosen at start ("/androidBundles",
    // "/iosBundles", or "" with the warning "NO ASSET BUNDLES!!!").
    virtual std::string BundlesFolder() const = 0;
    // Opens bundlesFolder + name ("/dataen") in the install data folder; nullptr when it
    // is missing or not a package (logged with the path).
    virtual std::unique_ptr<Package> OpenPackage(std::string_view name) const = 0;
    // The read-only install data folder (the folder that holds androidBundles/).
    virtual std::string InstallDataFolder() const = 0;

    // Pictures fetched while the game runs (a player's profile picture), kept in memory under
    // a path of their own ("Downloaded/..."), so an Image draws one as it draws a built-in
    // picture. The newest kKeptPictures stay; an older one draws nothing.
    static constexpr size_t kKeptPictures = 32;
    void KeepPicture(const std::string& path, Bytes bytes);
    std::optional<Bytes> KeptPicture(std::string_view path) const;

 private:
    mutable std::mutex keptMutex_;
    std::deque<std::pair<std::string, Bytes>> kept_;
};

}  // namespace host
