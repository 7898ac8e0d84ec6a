#pragma once
// A small RAM disk of its own for one test (a tmpfs mounted on a scratch folder), so a test
// can fill it to the last byte or make it read-only, as a real full or read-only disk is.
// Mounting needs root; without it Ok() is false and the test skips with Why().

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "support/TempFolder.h"

namespace test_support {

class SmallDisk {
 public:
    explicit SmallDisk(size_t bytes = 4u << 20) : folder_("disk") {
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
        if (folder_.Path().empty()) {
            why_ = "no scratch folder";
        } else if (::mount("tmpfs", folder_.Path().c_str(), "tmpfs", 0, options.c_str()) != 0) {
            why_ = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
        } else {
            mounted_ = true;
        }
    }
    ~SmallDisk() {
        if (mounted_) ::umount2(folder_.Path().c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool Ok() const { return mounted_; }
    const std::string& Why() const { return why_; }
    const std::string& Path() const { return folder_.Path(); }
    std::string operator/(const std::string& name) const { return folder_ / name; }

    bool SetReadOnly(bool readOnly) {
        const unsigned long flags = MS_REMOUNT | (readOnly ? MS_RDONLY : 0);
        return ::mount("tmpfs", folder_.Path().c_str(), "tmpfs", flags, nullptr) == 0;
    }

    // Writes a filler file until the disk has no room left.
    void Fill() {
        std::ofstream out(folder_ / kFiller, std::ios::binary | std::ios::app);
        const std::string block(4096, 'f');
        while (out.write(block.data(), static_cast<std::streamsize>(block.size()))) out.flush();
    }
    void Free() {
        std::error_code ec;
        std::filesystem::remove(folder_ / kFiller, ec);
    }

 private:
    static constexpr const char* kFiller = "filler";
    TempFolder folder_;
    bool mounted_ = false;
    std::string why_;
};

}  // namespace test_support
