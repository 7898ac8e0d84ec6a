#pragma once
// The batch bookkeeping every store shares (see Prefs::BeginBatch): inside a batch a Save()
// only notes that a flush is wanted, and the end of the outermost batch flushes once.

#include <functional>
#include <string_view>

namespace host {

class FlushBatching {
 public:
    using Flush = std::function<bool()>;

    // Flushes now outside a batch; inside one, notes the wish and answers true.
    bool Save(const Flush& flush);
    void Begin() { ++depth_; }
    // The outermost end flushes when a flush was wanted; an end with no batch begun is
    // logged under `tag` and answers false.
    bool End(std::string_view tag, const Flush& flush);
    bool Open() const { return depth_ > 0; }

 private:
    int depth_ = 0;
    bool wanted_ = false;
};

}  // namespace host
