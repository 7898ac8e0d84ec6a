/*
 * Supplies one shared do-nothing menu, so callers need no null check.
 */
#include "game/MenuScreen.h"

namespace {

class NoMenu final : public MenuScreen {
 public:
    void LoadLangValue() override {}
};

}  // namespace

MenuScreen& MenuScreen::None() {
    static NoMenu none;
    return none;
}
