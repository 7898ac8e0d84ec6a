// Question database texts: Parse, with its own reader, must read every text exactly as the
// whole-document parse does (the same records, the same refusals), and whatever it accepts
// must write out (ToJson) as a text that Parse reads back to the same records, since the
// tools rewrite databases that way.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "host/log.h"
#include "questions/Quest.h"

namespace {
bool Same(const QuestJson& x, const QuestJson& y) {
    if (x.questions.size() != y.questions.size()) return false;
    for (size_t i = 0; i < x.questions.size(); ++i) {
        const Quest& a = *x.questions[i];
        const Quest& b = *y.questions[i];
        if (a.id != b.id || a.q != b.q || a.a1 != b.a1 || a.a2 != b.a2 || a.a3 != b.a3 ||
            a.a4 != b.a4 || a.d != b.d || a.c != b.c || a.p != b.p)
            return false;
    }
    return true;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    host::Log::SetStderr(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    auto parsed = QuestJson::Parse(text, error);
    std::string wholeError;
    auto whole = QuestJson::ParseWholeDocument(text, wholeError);
    if (parsed.has_value() != whole.has_value() || (!parsed && error != wholeError)) std::abort();
    if (!parsed) return 0;
    if (!Same(*parsed, *whole)) std::abort();
    const std::string written = parsed->ToJson();
    std::string again;
    auto reread = QuestJson::Parse(written, again);
    if (!reread || !Same(*parsed, *reread)) std::abort();
    return 0;
}
