/*
 * Adds a sink to the host log on construction and removes it on destruction, keeping the lines in
 * between in memory. One mutex guards the list, so lines may arrive from other threads while a
 * test asks. Text searches work on a copy taken under the lock; the exact count, which needs the
 * level, runs under it.
 */
#pragma once
// Records every log line written while it lives, with its level, so a test can ask what was
// logged.

#include <algorithm>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "host/log.h"

namespace test_support {

class LogCapture {
 public:
    LogCapture() {
        // The sink holds this object's address, which is why copying is disabled and the
        // destructor must remove it.
        id_ = host::Log::AddSink([this](host::LogLevel level, const std::string& line) {
            std::lock_guard<std::mutex> lock(mutex_);
            lines_.push_back({level, line});
        });
    }
    ~LogCapture() { host::Log::RemoveSink(id_); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> Lines() const {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<std::string> texts;
        texts.reserve(lines_.size());
        for (const Line& l : lines_) texts.push_back(l.text);
        return texts;
    }
    // Lines holding `fragment`, oldest first.
    std::vector<std::string> Matching(std::string_view fragment) const {
        std::vector<std::string> found;
        // Lines() takes the lock itself; holding it here as well would deadlock, as std::mutex is
        // not recursive. An empty fragment matches every line.
        for (const std::string& line : Lines())
            if (line.find(fragment) != std::string::npos) found.push_back(line);
        return found;
    }
    bool AnyContains(std::string_view fragment) const { return !Matching(fragment).empty(); }
    // The number of lines holding `fragment`.
    int Count(std::string_view fragment) const {
        return static_cast<int>(Matching(fragment).size());
    }
    bool Has(std::string_view fragment) const { return AnyContains(fragment); }
    // Lines equal to `text` written at `level`.
    int CountExact(host::LogLevel level, std::string_view text) const {
        std::lock_guard<std::mutex> lock(mutex_);
        return static_cast<int>(std::count_if(lines_.begin(), lines_.end(), [&](const Line& l) {
            return l.level == level && l.text == text;
        }));
    }
    void Clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        lines_.clear();
    }

 private:
    struct Line {
        host::LogLevel level;
        std::string text;
    };
    mutable std::mutex mutex_;
    std::vector<Line> lines_;
    int id_ = 0;
};

}  // namespace test_support
