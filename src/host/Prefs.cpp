#include "host/prefs.h"

#include <atomic>

namespace host {

namespace {
uint64_t NextSerial() {
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace

Prefs::Prefs() : serial_(NextSerial()) {}

Prefs::Prefs(const Prefs& /*other*/) : serial_(NextSerial()) {}

Prefs& Prefs::operator=(const Prefs& other) {
    // Every value may now differ: the watchers of this store hear it, its identity stays.
    if (this != &other) Changed({});
    return *this;
}

std::shared_ptr<const Prefs::Watcher> Prefs::Watch(std::string prefix, Watcher watcher) {
    auto handle = std::make_shared<const Watcher>(std::move(watcher));
    watches_.push_back(Watch_{std::move(prefix), handle});
    return handle;
}

void Prefs::Changed(std::string_view key) const {
    if (watches_.empty()) return;
    bool expired = false;
    // A watcher may register another while it is told: walk by index over a fixed count.
    const size_t count = watches_.size();
    for (size_t i = 0; i < count; ++i) {
        if (!key.empty() && !key.starts_with(watches_[i].prefix)) continue;
        std::shared_ptr<const Watcher> watcher = watches_[i].watcher.lock();
        if (watcher)
            (*watcher)(key);
        else
            expired = true;
    }
    if (expired) std::erase_if(watches_, [](const Watch_& w) { return w.watcher.expired(); });
}

}  // namespace host
