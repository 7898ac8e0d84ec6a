#include "host/visibility.h"

#include <algorithm>

namespace host {

namespace {
constexpr float kDesignW = 1080, kDesignH = 1920;
constexpr float kTransparent = 0.001f;

// What an element must be, with all its parents, for anything in it to cover the frame.
bool Whole(const Element& e) {
    return e.Active() && e.alpha >= 1 && e.scale == 1 && e.rotation == 0 && e.tint.a == 255;
}

// Whether the image's own drawing is opaque all over its rectangle.
bool OpaqueFill(const Element& e) {
    if (e.Type() != ElementType::Image) return false;
    auto& im = static_cast<const Image&>(e);
    const bool rect = im.shape == Shape::Rect || im.shape == Shape::VerticalGradient;
    const bool gradient = im.gradientFill || im.shape == Shape::VerticalGradient;
    const bool filled = im.fillMethod == FillMethod::None || im.FillAmount() >= 1;
    return im.Sprite().empty() && rect && filled && im.GetColor().a == 255 &&
           (!gradient || im.color2.a == 255);
}

bool Spans(const Rect& r) {
    return r.x <= 0 && r.y <= 0 && r.x + r.w >= kDesignW && r.y + r.h >= kDesignH;
}

// The last covering element in painting order (depth first, parents before children) of
// the subtree, whose parents are all whole. A part that is not whole holds no cover.
const Element* LastCover(const Element& e, const Rect& parentRect) {
    if (!Whole(e)) return nullptr;
    const Rect r = e.Parent() ? e.LocalRect(parentRect) : parentRect;
    for (auto it = e.Children().rbegin(); it != e.Children().rend(); ++it)
        if (const Element* c = LastCover(**it, r)) return c;
    return OpaqueFill(e) && Spans(r) ? &e : nullptr;
}
}  // namespace

Visibility::Visibility(const Element& root) {
    const Rect frame{0, 0, kDesignW, kDesignH};
    for (const Element* p = root.Parent(); p; p = p->Parent())
        if (!Whole(*p)) return;
    const Element* cover = LastCover(root, root.Parent() ? root.Parent()->WorldRect(frame) : frame);
    for (const Element* e = cover; e; e = e->Parent()) path_.push_back(e);
    std::reverse(path_.begin(), path_.end());
}

bool Visibility::CoversFrame(const Element& e) {
    for (const Element* p = &e; p; p = p->Parent())
        if (!Whole(*p)) return false;
    return OpaqueFill(e) && Spans(e.WorldRect(Rect{0, 0, kDesignW, kDesignH}));
}

bool Visibility::OnPath(const Element& e) const {
    return std::find(path_.begin(), path_.end(), &e) != path_.end();
}

bool Visibility::Beneath(const Element& e) const {
    if (path_.empty()) return false;
    // Climb to the first ancestor on the path to the cover; the branch taken from it decides.
    const Element* branch = &e;
    while (branch && !OnPath(*branch)) {
        const Element* parent = branch->Parent();
        if (parent && OnPath(*parent)) {
            const size_t depth =
                static_cast<size_t>(std::find(path_.begin(), path_.end(), parent) - path_.begin());
            if (depth + 1 >= path_.size()) return false;  // below the cover itself
            const Element* towardCover = path_[depth + 1];
            for (auto& c : parent->Children()) {
                if (c.get() == branch) return true;
                if (c.get() == towardCover) return false;
            }
            return false;
        }
        branch = parent;
    }
    return false;
}

bool Visibility::Seen(const Element& e) const {
    for (const Element* p = &e; p; p = p->Parent())
        if (!p->Active() || p->alpha <= kTransparent) return false;
    return !Beneath(e);
}

}  // namespace host
