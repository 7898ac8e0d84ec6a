/*
 * Takes log lines from the whole process and hands each to a bounded in-memory history, stderr, an
 * optional rotating file and registered sinks. One shared state holds it all, and its mutex is
 * taken by each public call except Format. Write formats the line first, records and prints it
 * under the lock, then calls the sinks after releasing it. The level and stderr settings apply
 * from the next Write on, and file output needs a successful OpenFile.
 */
#include "host/log.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

namespace host {

namespace {
// The fields below the mutex are read and changed only while it is held.
struct State {
    std::mutex mutex;
    LogLevel minimum = LogLevel::Debug;
    bool toStderr = true;
    LogLevel stderrMinimum = LogLevel::Debug;
    std::ofstream file;
    std::string filePath;
    uint64_t fileBytes = 0;
    // Zero turns rotation off.
    uint64_t rotateAt = 0;
    std::deque<std::string> recent;
    std::map<int, Log::Sink> sinks;
    int nextSink = 1;
};

State& S() {
    static State* s = new State();  // outlives static destructors that still log
    return *s;
}

constexpr size_t kRecentLines = 2000;

const char* LevelName(LogLevel l) {
    switch (l) {
        case LogLevel::Debug:
            return "debug";
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
    }
    return "";
}
// Runs under the state's mutex, so it cannot log its own failure; a rename that fails leaves
// the file growing and is tried again at the next line, which is no worse than no limit.
void RotateLocked(State& s) {
    s.file.close();
    std::error_code ec;
    // The rename replaces an earlier ".1" file, so one previous log is kept at most.
    std::filesystem::rename(s.filePath, s.filePath + ".1", ec);
    if (ec) {
        s.file.open(s.filePath, std::ios::app);
        return;
    }
    s.file.open(s.filePath, std::ios::trunc);
    s.fileBytes = 0;
}
}  // namespace

std::string Log::Format(std::string_view tag, std::string_view message) {
    std::string line;
    if (!tag.empty()) {
        line.reserve(tag.size() + message.size() + 3);
        line += '[';
        line += tag;
        line += "] ";
    }
    line += message;
    return line;
}

void Log::Write(LogLevel level, std::string_view tag, std::string_view message) {
    State& s = S();
    std::string line = Format(tag, message);
    // Sinks are copied under the lock and called outside it, so a sink can itself log or change
    // the sinks without deadlocking on the non-recursive mutex.
    std::vector<Sink> sinks;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.recent.push_back(line);
        if (s.recent.size() > kRecentLines) s.recent.pop_front();
        // The line is already in the history, so Recent and Contains also see lines below the
        // minimum.
        if (level < s.minimum) return;
        if (s.toStderr && level >= s.stderrMinimum)
            std::fprintf(stderr, "%s: %s\n", LevelName(level), line.c_str());
        if (s.file.is_open()) {
            std::string stored = std::string(LevelName(level)) + ": " + line + '\n';
            // With a limit of 100 and 90 bytes stored, a 10-byte line still fits and an 11-byte
            // one rotates first. An empty file is never rotated, so a line longer than the limit
            // is written whole.
            if (s.rotateAt > 0 && s.fileBytes > 0 && s.fileBytes + stored.size() > s.rotateAt)
                RotateLocked(s);
            s.file << stored;
            s.file.flush();
            s.fileBytes += stored.size();
        }
        for (auto& [id, sink] : s.sinks) sinks.push_back(sink);
    }
    for (auto& sink : sinks) sink(level, line);
}

void Log::SetMinimumLevel(LogLevel level) {
    std::lock_guard<std::mutex> lock(S().mutex);
    S().minimum = level;
}

void Log::SetStderrMinimumLevel(LogLevel level) {
    std::lock_guard<std::mutex> lock(S().mutex);
    S().stderrMinimum = level;
}

void Log::SetStderr(bool on) {
    std::lock_guard<std::mutex> lock(S().mutex);
    S().toStderr = on;
}

bool Log::OpenFile(const std::string& path, uint64_t rotateAtBytes) {
    State& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.file.is_open()) s.file.close();
    s.file.open(path, std::ios::app);
    s.filePath = path;
    s.rotateAt = rotateAtBytes;
    std::error_code ec;
    uintmax_t size = std::filesystem::file_size(path, ec);
    // The file is opened for appending, so what it already holds counts towards the limit.
    s.fileBytes = ec ? 0 : static_cast<uint64_t>(size);
    return s.file.is_open();
}

void Log::CloseFile() {
    std::lock_guard<std::mutex> lock(S().mutex);
    if (S().file.is_open()) S().file.close();
}

int Log::AddSink(Sink sink) {
    std::lock_guard<std::mutex> lock(S().mutex);
    int id = S().nextSink++;
    S().sinks[id] = std::move(sink);
    return id;
}

void Log::RemoveSink(int id) {
    std::lock_guard<std::mutex> lock(S().mutex);
    S().sinks.erase(id);
}

std::vector<std::string> Log::Recent(size_t count) {
    std::lock_guard<std::mutex> lock(S().mutex);
    auto& r = S().recent;
    // With 5 lines and a count of 2, copying starts at index 3; a count beyond the size returns
    // them all.
    size_t from = r.size() > count ? r.size() - count : 0;
    return std::vector<std::string>(r.begin() + static_cast<long>(from), r.end());
}

void Log::ClearRecent() {
    std::lock_guard<std::mutex> lock(S().mutex);
    S().recent.clear();
}

bool Log::Contains(std::string_view fragment) {
    std::lock_guard<std::mutex> lock(S().mutex);
    for (auto& l : S().recent)
        if (l.find(fragment) != std::string::npos) return true;
    return false;
}

}  // namespace host
