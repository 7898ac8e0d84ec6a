/*
 * Supplies the media tests with files, bytes and a faked desktop session. WriteFile puts input
 * into a scratch folder, making missing parent folders, and ReadFile brings results back for
 * comparison. FakeDesktopHandler builds on both: it writes a shell script into the folder, puts
 * the script's directory first on PATH and later reads what the script recorded. Its changes reach
 * the whole process environment and last until its destructor runs, so it must outlive the code
 * that should see them.
 */
#pragma once
// Helpers for the media tests: a scratch folder, a log recorder, whole-file reads and a
// generator of small PCM WAV files.

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/resources.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

namespace media_test {

class TempFolder : public test_support::TempFolder {
 public:
    TempFolder() : test_support::TempFolder("media") {}
};

using LogRecorder = test_support::LogCapture;

// A path that cannot be opened gives an empty string, so a missing file and an empty one look the
// same here.
inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string& path, std::string_view bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline host::Bytes ToBytes(std::string_view text) { return host::Bytes(text.begin(), text.end()); }

// A 16-bit PCM WAV of a 440 Hz tone.
inline host::Bytes MakeWav(double seconds, int sampleRate = 22050, int channels = 1) {
    auto frames = static_cast<uint32_t>(seconds * sampleRate);
    uint32_t dataBytes = frames * static_cast<uint32_t>(channels) * 2;
    host::Bytes out;
    auto put32 = [&](uint32_t v) {
        // Low byte first, as RIFF needs: 0x12345678 goes out as 78 56 34 12.
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto put16 = [&](uint16_t v) {
        out.push_back(static_cast<uint8_t>(v));
        out.push_back(static_cast<uint8_t>(v >> 8));
    };
    auto tag = [&](const char* t) { out.insert(out.end(), t, t + 4); };
    tag("RIFF");
    // The RIFF size leaves out the first 8 bytes of the file: 4 for WAVE, 24 for the format chunk
    // and 8 for the data chunk's header make 36. Half a second at the default rate has 11025
    // frames, 22050 data bytes and a size of 22086.
    put32(36 + dataBytes);
    tag("WAVE");
    tag("fmt ");
    put32(16);
    put16(1);
    put16(static_cast<uint16_t>(channels));
    put32(static_cast<uint32_t>(sampleRate));
    put32(static_cast<uint32_t>(sampleRate * channels * 2));
    put16(static_cast<uint16_t>(channels * 2));
    put16(16);
    tag("data");
    put32(dataBytes);
    for (uint32_t i = 0; i < frames; ++i) {
        auto s = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 440.0 * i / sampleRate));
        for (int c = 0; c < channels; ++c) put16(static_cast<uint16_t>(s));
    }
    return out;
}

}  // namespace media_test

namespace media_test {

// Puts a stand-in "xdg-open" first on PATH and pretends a desktop session is present; the
// stand-in writes its argument count and arguments, one a line, to `record`.
class FakeDesktopHandler {
 public:
    explicit FakeDesktopHandler(const TempFolder& folder) : record_(folder / "handler.txt") {
        std::string bin = folder / "bin";
        std::filesystem::create_directories(bin);
        std::string script = bin + "/xdg-open";
        // The script fills a .tmp file and then renames it, so record_ appears only when complete,
        // which Arguments relies on.
        WriteFile(script, "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"" + record_ +
                              ".tmp\"\nmv \"" + record_ + ".tmp\" \"" + record_ + "\"\n");
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        // PATH has to be saved first, because saved_[0] is read below as its old value.
        Save("PATH");
        Save("DISPLAY");
        // Not changed here, but saved so that a test may clear it and the destructor still puts it
        // back.
        Save("WAYLAND_DISPLAY");
        std::string path = saved_[0].second ? *saved_[0].second : "/usr/bin:/bin";
        ::setenv("PATH", (bin + ":" + path).c_str(), 1);
        ::setenv("DISPLAY", ":97", 1);
    }
    ~FakeDesktopHandler() {
        for (auto& [name, value] : saved_) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }
    FakeDesktopHandler(const FakeDesktopHandler&) = delete;
    FakeDesktopHandler& operator=(const FakeDesktopHandler&) = delete;

    // What the handler was started with (waits a bounded while for it to run).
    std::vector<std::string> Arguments() const {
        // At most 2000 waits of 2 ms, about 4 s; if the file never appears, the result is an empty
        // list.
        for (int i = 0; i < 2000 && !std::filesystem::exists(record_); ++i) ::usleep(2000);
        std::vector<std::string> lines;
        std::istringstream in(ReadFile(record_));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

 private:
    void Save(const char* name) {
        const char* value = std::getenv(name);
        saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    std::string record_;
    // No value means the variable was unset, and the destructor then removes it instead of leaving
    // it empty.
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace media_test
