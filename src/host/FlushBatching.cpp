/*
 * Holds back saves while a batch is open and, when the outermost batch ends, makes a single flush
 * if any save was asked for meanwhile.
 */
#include "host/flush_batching.h"
#include "host/log.h"

namespace host {

bool FlushBatching::Save(const Flush& flush) {
    if (depth_ > 0) {
        wanted_ = true;
        return true;
    }
    return flush();
}

bool FlushBatching::End(std::string_view tag, const Flush& flush) {
    if (depth_ == 0) {
        Log::Error(tag, "a batch of flushes ended that was never begun");
        return false;
    }
    if (--depth_ > 0 || !wanted_) return true;
    wanted_ = false;
    return flush();
}

}  // namespace host
