/*
 * Keeps ints and strings in one map behind a gate that Open controls. While the gate is closed,
 * reads answer with their default and changes are dropped with a warning; Save and the batch calls
 * do not look at it. Save and EndBatch go through the batching helper, which is handed Flush to
 * run, and Flush only counts the attempt and reports the simulated result.
 */
#include "platform/testing/MemorySecurePrefs.h"

#include "host/log.h"

namespace testing {

namespace {
constexpr const char* kTag = "SecurePrefs";
}

// Returns an empty string on success and the problem otherwise. The store is closed first, so a
// failed second Open also shuts a store that was open.
std::string MemorySecurePrefs::Open(std::string_view passPhrase, std::string_view salt) {
    open_ = false;
    std::string problem = host::CheckSecretShape(passPhrase, salt);
    if (!problem.empty()) {
        host::Log::Error(kTag, problem);
        return problem;
    }
    std::string secrets = std::string(passPhrase) + '\n' + std::string(salt);
    // The first secrets of acceptable shape become the ones every later Open is compared with. The
    // joined string holds at least the newline, so once set it is never empty and cannot be
    // mistaken for an unsealed store.
    if (sealedWith_.empty()) {
        sealedWith_ = secrets;
    } else if (sealedWith_ != secrets) {
        problem = std::string(kSealedWithAnotherKey);
        host::Log::Error(kTag, problem + "; it stays closed, and its values are kept as they are");
        return problem;
    }
    open_ = true;
    return {};
}

// True means the caller must give up its change. Reads test open_ themselves and stay silent.
bool MemorySecurePrefs::Refuse(const char* operation, std::string_view key) const {
    if (open_) return false;
    host::Log::Warning(kTag, std::string(operation) + "('" + std::string(key) +
                                 "') before the encrypted store was opened; dropped");
    return true;
}

int MemorySecurePrefs::GetInt(std::string_view key, int defaultValue) const {
    if (!open_) return defaultValue;
    auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    // get_if gives null when the key holds a string, so the other type reads as the default and is
    // not converted.
    const int* number = std::get_if<int>(&it->second);
    return number ? *number : defaultValue;
}

void MemorySecurePrefs::SetInt(std::string_view key, int value) {
    if (Refuse("SetInt", key)) return;
    values_.insert_or_assign(std::string(key), value);
}

std::string MemorySecurePrefs::GetString(std::string_view key,
                                         std::string_view defaultValue) const {
    if (!open_) return std::string(defaultValue);
    auto it = values_.find(key);
    if (it == values_.end()) return std::string(defaultValue);
    const std::string* text = std::get_if<std::string>(&it->second);
    return text ? *text : std::string(defaultValue);
}

void MemorySecurePrefs::SetString(std::string_view key, std::string_view value) {
    if (Refuse("SetString", key)) return;
    values_.insert_or_assign(std::string(key), std::string(value));
}

bool MemorySecurePrefs::HasKey(std::string_view key) const {
    return open_ && values_.find(key) != values_.end();
}

void MemorySecurePrefs::DeleteKey(std::string_view key) {
    if (Refuse("DeleteKey", key)) return;
    auto it = values_.find(key);
    if (it != values_.end()) values_.erase(it);
}

bool MemorySecurePrefs::Save() {
    // Counted before the batching helper decides whether to flush, so this count and flushCount_
    // can differ.
    ++saveCount_;
    return batching_.Save([this] { return Flush(); });
}

void MemorySecurePrefs::BeginBatch() { batching_.Begin(); }

bool MemorySecurePrefs::EndBatch() {
    return batching_.End(kTag, [this] { return Flush(); });
}

bool MemorySecurePrefs::Flush() {
    ++flushCount_;
    if (failSaves_) {
        host::Log::Error(kTag, "cannot save the encrypted preferences (the test made saving fail)");
        return false;
    }
    return true;
}

}  // namespace testing
