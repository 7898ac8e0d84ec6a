#pragma once
// Built-in resources and data packages from memory, for component tests. Files are kept by
// their path with extension and found by the same rules as on disk (texts try the path,
// ".txt", ".json"; pictures ".png", ".jpg"); packages are kept by their path in the install
// data folder ("/androidBundles/dataen"). The bundles folder follows the development-host
// rule over a set of folder flags, so a test can take the platform folders away.
//
//   resources.AddText("lang", "EN");
//   resources.AddTextPackage("/androidBundles/dataen", {{"databaseEN", json}});

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/resources.h"
#include "platform/testing/MemoryPackage.h"

namespace testing {

class MemoryResources : public host::Resources {
 public:
    using Entries = MemoryPackage::Entries;

    // Which platform folders exist in the install data folder.
    struct Folders {
        bool ios = false;
        bool android = true;
    };

    MemoryResources();
    explicit MemoryResources(Folders folders);

    void AddFile(std::string path, host::Bytes bytes);
    void AddText(std::string path, std::string_view text);
    void RemoveFile(std::string_view path);
    void AddPackage(std::string path, Entries entries);
    void AddTextPackage(std::string path, const std::map<std::string, std::string>& entries);
    void RemovePackage(std::string_view path);
    // Chooses the bundles folder again, as a new start would.
    void SetFolders(Folders folders);

    std::optional<std::string> LoadText(std::string_view path) const override;
    std::optional<host::Bytes> LoadBytes(std::string_view path) const override;
    std::optional<host::Bytes> LoadPicture(std::string_view path) const override;
    std::string BundlesFolder() const override { return bundlesFolder_; }
    std::unique_ptr<host::Package> OpenPackage(std::string_view name) const override;
    std::string InstallDataFolder() const override { return "/memory"; }

    // Packages open now, and the path of every package opened (or tried) so far.
    int OpenPackageCount() const { return *openCount_; }
    const std::vector<std::string>& OpenedPackages() const { return opened_; }

 private:
    std::optional<host::Bytes> Find(std::string_view path,
                                    const std::vector<std::string_view>& suffixes) const;

    std::map<std::string, host::Bytes, std::less<>> files_;
    std::map<std::string, std::shared_ptr<const Entries>, std::less<>> packages_;
    std::string bundlesFolder_;
    std::shared_ptr<int> openCount_ = std::make_shared<int>(0);
    mutable std::vector<std::string> opened_;
};

}  // namespace testing
