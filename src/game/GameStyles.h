#pragma once
// The named style blocks of a screen's layout file, for presenters that restyle an element
// when its state changes (an answer judged right, the poll's winner): the colours live in
// the layout, where a skin can change them, not in the presenter. The scene builder hands
// over the blocks the layout's load recorded, so the file is read once.

#include <map>
#include <string>
#include <string_view>
#include <utility>

namespace host {
class Element;
}  // namespace host

class GameStyles {
 public:
    // Style name to its block as JSON text, as host::LayoutResult::styles holds them.
    using Blocks = std::map<std::string, std::string, std::less<>>;

    void Use(Blocks blocks) { styles_ = std::move(blocks); }
    // Applies the named style to `element`; a missing element does nothing, a missing style
    // is logged and leaves the element as it was.
    void Apply(host::Element* element, std::string_view style) const;
    bool Has(std::string_view style) const { return styles_.find(style) != styles_.end(); }

 private:
    Blocks styles_;
};
