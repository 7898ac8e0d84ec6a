#include "host/log.h"

#include <cstdio>
#include <fstream>
#include <map>

namespace host {

namespace {
struct State {
    std::mutex mutex;
    LogLevel minimum = LogLevel::Debug;
    bool toStderr = true;
    std::ofstream file;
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
    std::vector<Sink> sinks;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.recent.push_back(line);
        if (s.recent.size() > kRecentLines) s.recent.pop_front();
        if (level < s.minimum) return;
        if (s.toStderr) std::fprintf(stderr, "%s: %s\n", LevelName(level), line.c_str());
        if (s.file.is_open()) {
            s.file << LevelName(level) << ": " << line << '\n';
            s.file.flush();
        }
        for (auto& [id, sink] : s.sinks) sinks.push_back(sink);
    }
    for (auto& sink : sinks) sink(level, line);
}

void Log::SetMinimumLevel(LogLevel level) {
    std::lock_guard<std::mutex> lock(S().mutex);
    S().minimum = level;
}

void Log::SetStderr(bool on) {
    std::lock_guard<std::mutex> lock(S().mutex);
    S().toStderr = on;
}

bool Log::OpenFile(const std::string& path) {
    std::lock_guard<std::mutex> lock(S().mutex);
    if (S().file.is_open()) S().file.close();
    S().file.open(path, std::ios::app);
    return S().file.is_open();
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
