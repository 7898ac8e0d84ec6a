#pragma once
// Every label of a shown subtree, measured in its font at the smallest size it may be drawn at
// (at the player's text size) by the real renderer: none may run out of its box.

#include <gtest/gtest.h>

#include <string>

#include "host/screen.h"
#include "platform/desktop/SdlScreen.h"

namespace test_support {

inline void ExpectTextsFit(desktop::SdlScreen& screen, const host::Element& e,
                           const std::string& where) {
    if (!e.ActiveInHierarchy()) return;
    if (const auto* l = dynamic_cast<const host::Label*>(&e); l && !l->Text().empty()) {
        const host::Rect r = l->WorldRect();
        const host::Label::FontSizes sizes = l->DrawnFontSizes();
        const float size = sizes.smallest > 0 ? sizes.smallest : sizes.preferred;
        const host::TextSize m = screen.MeasureText(l->font, size, l->Text(), l->Wraps() ? r.w : 0);
        EXPECT_LE(m.width, r.w + 1) << where << ": " << l->Name() << " '" << l->Text() << "'";
        EXPECT_LE(m.height, r.h + 1) << where << ": " << l->Name() << " '" << l->Text() << "'";
    }
    for (const auto& child : e.Children()) ExpectTextsFit(screen, *child, where);
}

}  // namespace test_support
