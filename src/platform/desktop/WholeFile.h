#pragma once
// Reads a file from outside the program whole into memory, refusing one larger than a limit
// before anything is allocated for it: a file grown by a fault or replaced by hand must not
// take the game's memory with it.

#include <cstdint>
#include <string>
#include <string_view>

#include "host/resources.h"

namespace desktop {

class WholeFile {
 public:
    // One limit for every data file and package entry the game reads whole: far above the
    // largest shipped one (a question database of a few hundred KiB, the sound package of a few
    // MiB) and above a 100,000-question database, yet small enough that reading one never
    // threatens a phone's memory.
    static constexpr uint64_t kMaxBytes = 64ull << 20;

    enum class Status { Read, Missing, Unreadable, TooLarge };

    // Fills `out` when Read. Unreadable and TooLarge are logged under `tag` with the path (and
    // the size and the limit); Missing (no regular file there) is not.
    static Status Read(const std::string& path, host::Bytes& out, std::string_view tag,
                       uint64_t maxBytes = kMaxBytes);

    // The log line for something of `size` bytes refused by `maxBytes`.
    static std::string TooLargeText(std::string_view what, uint64_t size, uint64_t maxBytes);
};

}  // namespace desktop
