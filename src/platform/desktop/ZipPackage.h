#pragma once
// A data package read from a zip archive: entries by exact name, stored or deflated.
// The archive stays open (read-only) until the package is destroyed; bytes already read
// out of it stay valid after that.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/resources.h"
#include "platform/desktop/WholeFile.h"

struct zip;

namespace desktop {

class ZipPackage : public host::Package {
 public:
    // Opens the archive at `path`; nullptr, with an error log naming the path, when the file
    // is missing or is not a consistent zip archive. An entry larger than `maxEntryBytes`
    // (by its directory record, or by what it turns out to hold) is refused and logged with
    // its size and the limit, before a buffer of that size is taken.
    static std::unique_ptr<ZipPackage> Open(const std::string& path,
                                            uint64_t maxEntryBytes = WholeFile::kMaxBytes);
    ~ZipPackage() override;

    ZipPackage(const ZipPackage&) = delete;
    ZipPackage& operator=(const ZipPackage&) = delete;

    std::string Path() const override { return path_; }
    std::optional<host::Bytes> ReadBytes(std::string_view entry) const override;
    std::optional<std::string> ReadText(std::string_view entry) const override;
    std::vector<std::string> EntryNames() const override;
    bool Has(std::string_view entry) const override;

 private:
    ZipPackage(std::string path, zip* archive, uint64_t maxEntryBytes);
    // The index of the entry with exactly this name, or -1.
    long long Locate(std::string_view entry) const;

    std::string path_;
    zip* archive_ = nullptr;
    uint64_t maxEntryBytes_;
};

}  // namespace desktop
