/*
 * Gives read access to a shared, constant entry map, and counts itself in the shared counter from
 * construction to destruction. The counter may be null, which turns counting off. Reads return
 * copies, and a missing entry gives nullopt, unlike an empty one.
 */
#include "platform/testing/MemoryPackage.h"

namespace testing {

MemoryPackage::MemoryPackage(std::string path, std::shared_ptr<const Entries> entries,
                             std::shared_ptr<int> openCount)
    : path_(std::move(path)), entries_(std::move(entries)), openCount_(std::move(openCount)) {
    if (openCount_) ++*openCount_;
}

MemoryPackage::~MemoryPackage() {
    if (openCount_) --*openCount_;
}

std::optional<host::Bytes> MemoryPackage::ReadBytes(std::string_view entry) const {
    auto it = entries_->find(entry);
    if (it == entries_->end()) return std::nullopt;
    return it->second;
}

std::optional<std::string> MemoryPackage::ReadText(std::string_view entry) const {
    auto it = entries_->find(entry);
    if (it == entries_->end()) return std::nullopt;
    // The bytes are taken as they are, with no decoding or line-ending change.
    return std::string(it->second.begin(), it->second.end());
}

std::vector<std::string> MemoryPackage::EntryNames() const {
    std::vector<std::string> names;
    for (const auto& [name, bytes] : *entries_) names.push_back(name);
    return names;
}

bool MemoryPackage::Has(std::string_view entry) const { return entries_->count(entry) > 0; }

}  // namespace testing
