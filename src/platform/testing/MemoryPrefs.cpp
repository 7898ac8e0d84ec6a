/*
 * Reads and writes work on values_, while saved_ holds a copy from the last successful Flush().
 * Save() and EndBatch() hand Flush() to batching_ as a callback, so requests to save and actual
 * flushes are counted separately.
 */
#include "platform/testing/MemoryPrefs.h"

#include "host/log.h"

namespace testing {

int MemoryPrefs::GetInt(std::string_view key, int defaultValue) const {
    auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    // A value stored as another type yields the default, just like a missing key: after
    // SetString() on a key, GetInt() returns defaultValue.
    const int* number = std::get_if<int>(&it->second);
    return number ? *number : defaultValue;
}

void MemoryPrefs::SetInt(std::string_view key, int value) {
    auto it = values_.find(key);
    if (it == values_.end())
        values_.emplace(std::string(key), value);
    else
        it->second = value;
    Changed(key);
}

std::string MemoryPrefs::GetString(std::string_view key, std::string_view defaultValue) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::string(defaultValue);
    const std::string* text = std::get_if<std::string>(&it->second);
    return text ? *text : std::string(defaultValue);
}

void MemoryPrefs::SetString(std::string_view key, std::string_view value) {
    auto it = values_.find(key);
    if (it == values_.end())
        values_.emplace(std::string(key), std::string(value));
    else
        it->second = std::string(value);
    Changed(key);
}

bool MemoryPrefs::HasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

std::vector<std::string> MemoryPrefs::KeysStartingWith(std::string_view prefix) const {
    std::vector<std::string> keys;
    // An empty prefix matches every key.
    for (const auto& entry : values_)
        if (std::string_view(entry.first).starts_with(prefix)) keys.push_back(entry.first);
    return keys;
}

void MemoryPrefs::DeleteKey(std::string_view key) {
    auto it = values_.find(key);
    // Deleting a missing key returns before Changed(), so it does not count as a change.
    if (it == values_.end()) return;
    values_.erase(it);
    Changed(key);
}

bool MemoryPrefs::Save() {
    ++saveCount_;
    return batching_.Save([this] { return Flush(); });
}

void MemoryPrefs::BeginBatch() { batching_.Begin(); }

bool MemoryPrefs::EndBatch() {
    return batching_.End("Prefs", [this] { return Flush(); });
}

bool MemoryPrefs::Flush() {
    // Counted before the failure test, so failed attempts are included.
    ++flushCount_;
    if (failSaves_) {
        host::Log::Error("Prefs", "cannot save preferences (the test made saving fail)");
        return false;
    }
    // Reached only on success, so a failed flush leaves the previous saved_ intact.
    saved_ = values_;
    return true;
}

}  // namespace testing
