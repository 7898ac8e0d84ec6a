#pragma once
// Helpers for the service tests: a scratch folder, a log recorder, whole-file reads and writes.

#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "support/LogCapture.h"
#include "support/TempFolder.h"

namespace services_test {

class TempFolder : public test_support::TempFolder {
 public:
    TempFolder() : test_support::TempFolder("services") {}
};

using LogRecorder = test_support::LogCapture;

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string& path, std::string_view text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

}  // namespace services_test
