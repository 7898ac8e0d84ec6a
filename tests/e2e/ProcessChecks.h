#pragma once
// What every end-to-end case checks of a game process it ran: the exit status, and a standard
// error free of sanitizer reports. A sanitizer that finds a fault in the game prints to the
// game's standard error and may let it carry on, so the case's own checks can all hold while
// the game misbehaved.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>

namespace e2e {

inline std::string ReadText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The lines a sanitizer's report opens or closes with.
inline constexpr std::string_view kSanitizerMarks[] = {
    "ERROR: AddressSanitizer",
    "ERROR: LeakSanitizer",
    "WARNING: AddressSanitizer",
    "SUMMARY: AddressSanitizer",
    "SUMMARY: UndefinedBehaviorSanitizer",
    "runtime error:",
};

// The standard error from the first sanitizer line on, or empty when there is none.
inline std::string SanitizerReport(const std::string& stderrText) {
    size_t first = std::string::npos;
    for (std::string_view mark : kSanitizerMarks) first = std::min(first, stderrText.find(mark));
    if (first == std::string::npos) return {};
    const size_t lineStart = stderrText.rfind('\n', first);
    return stderrText.substr(lineStart == std::string::npos ? 0 : lineStart + 1);
}

inline std::string DescribeStatus(int status) {
    if (WIFEXITED(status)) return "exited with " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
    return "wait status " + std::to_string(status);
}

// Fails the running case when the process (wait status `status`) did not exit with
// `expectedExit` or left a sanitizer report in `stderrFile`; either way the failure shows
// the standard error.
inline void ExpectCleanExit(int status, const std::filesystem::path& stderrFile,
                            int expectedExit = 0, const std::string& what = "velquor") {
    const std::string text = ReadText(stderrFile);
    const std::string report = SanitizerReport(text);
    EXPECT_TRUE(report.empty()) << what << " reported a fault:\n" << report;
    const bool exitedAsExpected = WIFEXITED(status) && WEXITSTATUS(status) == expectedExit;
    EXPECT_TRUE(exitedAsExpected) << what << " " << DescribeStatus(status) << ", expected exit "
                                  << expectedExit << "; its standard error:\n"
                                  << text;
}

}  // namespace e2e
