#include "host/host.h"
#include "host/prefs.h"
#include "host/save_batch.h"
#include "host/secure_prefs.h"

namespace host {

SaveBatch::SaveBatch(const Host& host) : SaveBatch(*host.prefs, host.securePrefs) {}

SaveBatch::SaveBatch(Prefs& plain, SecurePrefs* secure) : plain_(&plain), secure_(secure) {
    plain_->BeginBatch();
    if (secure_) secure_->BeginBatch();
}

SaveBatch::~SaveBatch() {
    // A flush that throws (no memory for a message) must not end the program from a
    // destructor; the changes stay pending, as after any failed flush.
    try {
        End();
    } catch (...) {
    }
}

bool SaveBatch::End() {
    if (ended_) return flushed_;
    ended_ = true;
    // The encrypted store first: on the desktop it ends its batch of the plain store, whose own
    // end then is the outermost one and flushes both.
    const bool secureFlushed = secure_ ? secure_->EndBatch() : true;
    const bool plainFlushed = plain_->EndBatch();
    flushed_ = secureFlushed && plainFlushed;
    return flushed_;
}

}  // namespace host
