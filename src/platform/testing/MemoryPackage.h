#pragma once
// A data package held in memory: entry names to bytes. Shares a counter with its
// MemoryResources so tests can see how many packages are open.

#include <map>
#include <memory>
#include <string>

#include "host/resources.h"

namespace testing {

class MemoryPackage : public host::Package {
 public:
    using Entries = std::map<std::string, host::Bytes, std::less<>>;

    MemoryPackage(std::string path, std::shared_ptr<const Entries> entries,
                  std::shared_ptr<int> openCount);
    ~MemoryPackage() override;

    MemoryPackage(const MemoryPackage&) = delete;
    MemoryPackage& operator=(const MemoryPackage&) = delete;

    std::string Path() const override { return path_; }
    std::optional<host::Bytes> ReadBytes(std::string_view entry) const override;
    std::optional<std::string> ReadText(std::string_view entry) const override;
    std::vector<std::string> EntryNames() const override;
    bool Has(std::string_view entry) const override;

 private:
    std::string path_;
    std::shared_ptr<const Entries> entries_;
    std::shared_ptr<int> openCount_;
};

}  // namespace testing
