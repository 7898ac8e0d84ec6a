#pragma once
// The named style blocks of a screen's layout file, for presenters that restyle an element
// when its state changes (an answer judged right, the poll's winner): the colours live in
// the layout, where a skin can change them, not in the presenter.

#include <map>
#include <string>
#include <string_view>

namespace host {
class Element;
class Resources;
}  // namespace host

class GameStyles {
 public:
    // Reads the "styles" block of screens/<layout>; false (and logged) when it cannot.
    bool Load(const host::Resources& resources, std::string_view layout);
    // Applies the named style to `element`; a missing element does nothing, a missing style
    // is logged and leaves the element as it was.
    void Apply(host::Element* element, std::string_view style) const;
    bool Has(std::string_view style) const { return styles_.find(style) != styles_.end(); }

 private:
    std::map<std::string, std::string, std::less<>> styles_;
};
