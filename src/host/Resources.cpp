/*
 * Keeps a bounded list of pictures by path under one mutex, dropping the longest-stored first; a
 * lookup does not renew an entry.
 */
#include "host/resources.h"

namespace host {

void Resources::KeepPicture(const std::string& path, Bytes bytes) {
    std::lock_guard lock(keptMutex_);
    for (auto it = kept_.begin(); it != kept_.end(); ++it) {
        if (it->first == path) {
            // Removing the old entry lets the new one join at the back as the newest.
            kept_.erase(it);
            break;
        }
    }
    kept_.emplace_back(path, std::move(bytes));
    while (kept_.size() > kKeptPictures) kept_.pop_front();
}

std::optional<Bytes> Resources::KeptPicture(std::string_view path) const {
    std::lock_guard lock(keptMutex_);
    for (const auto& [name, bytes] : kept_)
        if (name == path) return bytes;
    return std::nullopt;
}

}  // namespace host
