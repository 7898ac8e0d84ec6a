#pragma once
// Built-in resources (texts and pictures by path under data/) and data packages
// (archives in the install data folder that map entry names to bytes).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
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
};

}  // namespace host
