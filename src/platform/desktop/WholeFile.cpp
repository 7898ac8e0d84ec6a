/*
 * Loads a regular file into a byte buffer and reports the outcome as a status; the caller's buffer
 * is assigned only on success. The refusal text has its own function, so other readers with a size
 * limit can word theirs alike.
 */
#include "platform/desktop/WholeFile.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "host/log.h"

namespace desktop {

std::string WholeFile::TooLargeText(std::string_view what, uint64_t size, uint64_t maxBytes) {
    return std::string(what) + " is " + std::to_string(size) + " bytes, over the limit of " +
           std::to_string(maxBytes) + " bytes; it is not read";
}

WholeFile::Status WholeFile::Read(const std::string& path, host::Bytes& out, std::string_view tag,
                                  uint64_t maxBytes) {
    std::error_code ec;
    // With an error code passed in, a failed lookup gives false instead of throwing, so it also
    // counts as Missing.
    if (!std::filesystem::is_regular_file(path, ec)) return Status::Missing;
    uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec) {
        host::Log::Error(tag, "cannot read " + path + ": " + ec.message());
        return Status::Unreadable;
    }
    if (size > maxBytes) {
        host::Log::Error(tag, TooLargeText(path, size, maxBytes));
        return Status::TooLarge;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        host::Log::Error(tag, "cannot read " + path);
        return Status::Unreadable;
    }
    // The file may grow between the size check and the read; never read past the limit.
    host::Bytes bytes(static_cast<size_t>(size));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // If the file shrank from 1000 to 600 bytes since the size check, 600 are kept; reaching the
    // end early does not set bad().
    bytes.resize(static_cast<size_t>(in.gcount()));
    if (in.bad()) {
        host::Log::Error(tag, "cannot read " + path);
        return Status::Unreadable;
    }
    out = std::move(bytes);
    return Status::Read;
}

}  // namespace desktop
