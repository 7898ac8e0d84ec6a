// Question database texts: whatever Parse accepts must write out (ToJson) as a text that Parse
// reads back to the same records, since the tools rewrite databases that way.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "host/log.h"
#include "questions/Quest.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    host::Log::SetStderr(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    auto parsed = QuestJson::Parse(text, error);
    if (!parsed) return 0;
    const std::string written = parsed->ToJson();
    std::string again;
    auto reread = QuestJson::Parse(written, again);
    if (!reread || reread->questions.size() != parsed->questions.size()) std::abort();
    for (size_t i = 0; i < parsed->questions.size(); ++i) {
        const Quest& a = *parsed->questions[i];
        const Quest& b = *reread->questions[i];
        if (a.id != b.id || a.q != b.q || a.a1 != b.a1 || a.a2 != b.a2 || a.a3 != b.a3 ||
            a.a4 != b.a4 || a.d != b.d || a.c != b.c || a.p != b.p)
            std::abort();
    }
    return 0;
}
