/*
 * Holds one do-nothing listener, built on first use and shared by later callers.
 */
#include "online/ProfileRestored.h"

namespace {

class NoMenu final : public ProfileRestored {
 public:
    void LoadLangValue() override {}
};

}  // namespace

ProfileRestored& ProfileRestored::None() {
    static NoMenu none;
    return none;
}
