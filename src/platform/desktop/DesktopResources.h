#pragma once
// Built-in resources from data folders on disk and data packages (zip archives) from the
// install data folder. Resource names are relative paths and are checked, so a name that
// arrives from data or the network can never reach a file outside the data folders.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/resources.h"

namespace desktop {

class DesktopResources : public host::Resources {
 public:
    // `dataFolders` are searched in order for built-in resources; `installDataFolder` holds
    // the platform folders of the packages. The bundles folder is chosen here, once.
    DesktopResources(std::vector<std::string> dataFolders, std::string installDataFolder);

    // Running from the build tree: the generated data (packages, fonts) first, then the
    // source data/ folder; packages come from the generated folder.
    static DesktopResources ForBuildTree();
    // An installed game: one folder holds everything.
    static DesktopResources ForInstall(const std::string& folder);

    std::optional<std::string> LoadText(std::string_view path) const override;
    std::optional<host::Bytes> LoadBytes(std::string_view path) const override;
    std::optional<host::Bytes> LoadPicture(std::string_view path) const override;
    std::string BundlesFolder() const override { return bundlesFolder_; }
    std::unique_ptr<host::Package> OpenPackage(std::string_view name) const override;
    std::string InstallDataFolder() const override { return installDataFolder_; }

    const std::vector<std::string>& DataFolders() const { return dataFolders_; }

    // A relative path with no ".." component, no NUL and no leading "/".
    static bool IsSafeRelativePath(std::string_view path);
    // The development-host rule: "/iosBundles" if that folder exists in `installDataFolder`,
    // else "/androidBundles" if that exists, else "" (logging "NO ASSET BUNDLES!!!").
    static std::string ChooseBundlesFolder(const std::string& installDataFolder);

 private:
    // The first existing regular file among `path` + each suffix, folder by folder.
    std::optional<host::Bytes> Find(std::string_view path,
                                    const std::vector<std::string_view>& suffixes) const;

    std::vector<std::string> dataFolders_;
    std::string installDataFolder_;
    std::string bundlesFolder_;
};

}  // namespace desktop
