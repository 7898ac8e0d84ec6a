/*
 * Draws take the front of the script while it lasts and otherwise come from pcg_, which scripted
 * values do not advance.
 */
#include "platform/testing/ScriptedRandom.h"

#include "host/log.h"

namespace testing {

int ScriptedRandom::Range(int min, int maxExclusive) {
    ++draws_;
    if (!script_.empty()) {
        // The cast cuts the fraction, so 2.9 gives 2. A value outside the range is returned all
        // the same, with a warning.
        int v = static_cast<int>(script_.front());
        script_.pop_front();
        if (maxExclusive > min && (v < min || v >= maxExclusive))
            host::Log::Warning("ScriptedRandom", "scripted value " + std::to_string(v) +
                                                     " outside [" + std::to_string(min) + ", " +
                                                     std::to_string(maxExclusive) + ")");
        return v;
    }
    return pcg_.Range(min, maxExclusive);
}

void ScriptedRandom::ShuffleDraws(int n, const std::function<bool(int i, int j)>& place) {
    if (!script_.empty()) return Random::ShuffleDraws(n, place);
    // pcg_ draws without passing through this class's Range, so its draws are added here at once;
    // a negative n adds none.
    draws_ += n > 0 ? n : 0;
    pcg_.ShuffleDraws(n, place);
}

float ScriptedRandom::Range(float min, float maxInclusive) {
    ++draws_;
    if (!script_.empty()) {
        auto v = static_cast<float>(script_.front());
        script_.pop_front();
        return v;
    }
    return pcg_.Range(min, maxInclusive);
}

}  // namespace testing
