#pragma once
// Builds a data package: named entries from bytes, written as a zip archive in one
// atomic step (a reader sees the old file or the whole new one, never a part). Entries get
// a fixed time stamp so the same content always gives the same archive.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/resources.h"

namespace desktop {

class ZipWriter {
 public:
    enum class Method { Stored, Deflated };

    // Adds an entry, replacing an earlier one of the same name; false for an empty name.
    bool Add(std::string_view name, host::Bytes bytes, Method method = Method::Deflated);
    bool Add(std::string_view name, std::string_view text, Method method = Method::Deflated);

    size_t Count() const { return entries_.size(); }

    // The archive as bytes; nullopt when libzip fails (logged).
    std::optional<host::Bytes> ToBytes() const;
    // Writes the archive to `path` through a temporary file in the same folder, creating
    // the folder when needed; false (logged, the old file untouched) on failure.
    bool Write(const std::string& path) const;

 private:
    struct Entry {
        std::string name;
        host::Bytes bytes;
        Method method;
    };
    std::vector<Entry> entries_;
};

}  // namespace desktop
