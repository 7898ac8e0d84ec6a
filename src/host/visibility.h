#pragma once
// What of an element tree a player can see. An element that paints the whole frame opaque
// (a screen's background: a plain or gradient fill at full strength, unscaled, unrotated,
// over the whole frame) hides everything painted before it; so does an inactive or fully
// transparent parent. What cannot be seen need not move: its animations, particles and the
// components that present it wait, and go on from where they were once it shows again.

#include <vector>

#include "host/screen.h"

namespace host {

class Visibility {
 public:
    // Surveys the tree for the topmost element that covers the frame.
    explicit Visibility(const Element& root);

    // The element that hides everything painted before it, or null.
    const Element* Cover() const { return path_.empty() ? nullptr : path_.back(); }
    // Whether the element is painted before the cover and is not one of its ancestors: all
    // of its subtree lies beneath the cover.
    bool Beneath(const Element& e) const;
    // Whether the element shows: it and its parents active and not transparent, and not
    // beneath the cover.
    bool Seen(const Element& e) const;

    // The way from the root down to the cover (empty without one).
    const std::vector<const Element*>& Path() const { return path_; }

    // Whether the element by itself paints the whole frame opaque, given its parents.
    static bool CoversFrame(const Element& e);

 private:
    bool OnPath(const Element& e) const;
    // From the root down to the cover.
    std::vector<const Element*> path_;
};

}  // namespace host
