#pragma once
// A data package read from a zip archive: entries by exact name, stored or deflated.
// The archive stays open (read-only) until the package is destroyed; bytes already read
// out of it stay valid after that.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/resources.h"

struct zip;

namespace desktop {

class ZipPackage : public host::Package {
 public:
    // Opens the archive at `path`; nullptr, with an error log naming the path, when the file
    // is missing or is not a consistent zip archive.
    static std::unique_ptr<ZipPackage> Open(const std::string& path);
    ~ZipPackage() override;

    ZipPackage(const ZipPackage&) = delete;
    ZipPackage& operator=(const ZipPackage&) = delete;

    std::string Path() const override { return path_; }
    std::optional<host::Bytes> ReadBytes(std::string_view entry) const override;
    std::optional<std::string> ReadText(std::string_view entry) const override;
    std::vector<std::string> EntryNames() const override;
    bool Has(std::string_view entry) const override;

 private:
    ZipPackage(std::string path, zip* archive);
    // The index of the entry with exactly this name, or -1.
    long long Locate(std::string_view entry) const;

    std::string path_;
    zip* archive_ = nullptr;
};

}  // namespace desktop
