// Data package archives: the bytes are written to a file (the reader opens archives by path)
// and every entry is read back, by name and as text.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "host/log.h"
#include "platform/desktop/ZipPackage.h"

namespace {

const std::string& ArchivePath() {
    static const std::string path = (std::filesystem::temp_directory_path() /
                                     ("velquor-fuzz-package-" + std::to_string(getpid()) + ".zip"))
                                        .string();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    host::Log::SetStderr(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = ArchivePath();
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        if (size) std::fwrite(data, 1, size, f);
        std::fclose(f);
    } else {
        return 0;
    }
    if (auto package = desktop::ZipPackage::Open(path)) {
        for (const std::string& name : package->EntryNames()) {
            (void)package->Has(name);
            (void)package->ReadBytes(name);
            (void)package->ReadText(name);
        }
        (void)package->ReadBytes("databaseEN");
    }
    std::remove(path.c_str());
    host::Log::ClearRecent();
    return 0;
}
