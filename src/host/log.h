#pragma once
// Logging with bracketed component tags: "[GameLogic] Quest is null".
// Lines go to every sink (standard error, the log file in the data folder, and a
// ring buffer the automation console reads).

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace host {

enum class LogLevel { Debug = 0, Info = 1, Warning = 2, Error = 3 };

class Log {
 public:
    using Sink = std::function<void(LogLevel, const std::string& line)>;

    static void Write(LogLevel level, std::string_view tag, std::string_view message);
    static void Debug(std::string_view tag, std::string_view message) {
        Write(LogLevel::Debug, tag, message);
    }
    static void Info(std::string_view tag, std::string_view message) {
        Write(LogLevel::Info, tag, message);
    }
    static void Warning(std::string_view tag, std::string_view message) {
        Write(LogLevel::Warning, tag, message);
    }
    static void Error(std::string_view tag, std::string_view message) {
        Write(LogLevel::Error, tag, message);
    }

    // Formats a line as it is stored: "[Tag] message", or the bare message with no tag.
    static std::string Format(std::string_view tag, std::string_view message);

    static void SetMinimumLevel(LogLevel level);
    // What reaches standard error, at or above the minimum; the file and sinks get the rest.
    static void SetStderrMinimumLevel(LogLevel level);
    static void SetStderr(bool on);
    // Opens (appends to) a log file; returns false when it cannot be opened. With a limit, a
    // line that would take the file past `rotateAtBytes` first moves it to `path.1` (replacing
    // the one there) and starts a new file, so the log keeps at most two limits' worth of the
    // latest lines; 0 lets the file grow without end.
    static bool OpenFile(const std::string& path, uint64_t rotateAtBytes = 0);
    static void CloseFile();
    static int AddSink(Sink sink);
    static void RemoveSink(int id);

    // The most recent lines, oldest first (at most `count`).
    static std::vector<std::string> Recent(size_t count);
    static void ClearRecent();
    static bool Contains(std::string_view fragment);
};

}  // namespace host
