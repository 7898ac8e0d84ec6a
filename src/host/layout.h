#pragma once
// Screens as data. A layout file (data/screens/<name>.json) declares a tree of elements by
// name, type, rectangle and style:
//
//   {"styles": {"gold": {"color": "#FFC84AFF"}},
//    "include": ["common"],                       // styles of other files
//    "root": {"name": "Menu", "type": "Element", "rect": {"anchor": "stretch"},
//             "children": [
//               {"name": "title", "type": "Label", "style": "gold", "text": "Velquor",
//                "rect": {"anchor": "top-stretch", "position": [0, 80], "size": [-80, 120]}},
//               {"include": "answer_button", "name": "answerA"},
//               {"name": "play", "type": "Button", "action": "MainMenu.NewGame"}]}}
//
// A subtree written once and placed several times is a template. "templates" (read from
// included files too, like styles) holds element objects; "{id}" in their names stands for
// the id of each placement, so every copy's elements keep names of their own:
//
//   {"templates": {"answerButton": {"name": "{id}Button", "type": "Button", "children": [
//        {"name": "{id}Letter", "type": "Label"}, {"name": "{id}Text", "type": "Label"}]}},
//    ...
//      {"use": "answerButton", "id": "answerB",            // answerBButton, answerBLetter, ...
//       "action": "GameLogic.ChooseAnswer(2)",             // fields over the template's root:
//       "rect": {"position": [0, 1120]},                   //   a rect keeps what it does not set
//       "set": {"answerBLetter": {"text": "B:"}}},         // fields of elements inside it
//      {"use": "moneyRow", "name": "moneyCell15"}          // no id: the name is the id
//
// A placement's "name" renames its root, its "children" follow the template's, and a template
// may place other templates. An unknown template, a "set" naming no element inside the
// placement, or a template that places itself fails the layout.
//
// An element (or a style, for every element of that style) may name the groups it belongs
// to, "groups": ["menuButtons"]: a colour skin restyles the elements of a group together,
// on whatever screen they are.
//
// A label grows with the player's text size unless it says "textGrows": false; an element
// that holds text says "growsWithText": true to take the same factor on its height. Where
// boxes share a column, each says how it makes room instead, "grown": {"move": [0, -60],
// "size": [0, 40]}: at the largest text size it moves by "move" and gains "size", in proportion
// at the sizes between, and at the normal size nothing changes.
//
// Presenters then bind their fields by name through a Binder; a missing or mistyped
// element fails the scene build with a message naming it.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/animator.h"
#include "host/screen.h"

namespace host {

class Engine;
class Resources;

struct LayoutResult {
    std::unique_ptr<Element> root;  // null when the layout failed
    std::string error;              // "layout 'menu': element 'title': unknown field 'colour'"
    // The named style blocks seen while loading (JSON texts), for skins to reapply.
    std::map<std::string, std::string, std::less<>> styles;
    bool Ok() const { return root != nullptr; }
};

class Layout {
 public:
    // Gives the text of a data file by path without extension ("screens/menu").
    using TextSource = std::function<std::optional<std::string>(std::string_view path)>;
    static TextSource FromResources(const Resources& resources);

    // Loads "screens/<name>" (and what it includes). Elements that name an animator
    // controller get an Animator from `animators`; a layout that names one with no
    // library given fails.
    static LayoutResult Load(const TextSource& source, std::string_view name,
                             const AnimatorLibrary* animators = nullptr);
    // Loads and adds the tree under `parent`. Returns the new element, or nullptr with
    // the reason in `error` (and the log); the parent is left as it was on failure.
    static Element* LoadInto(Element& parent, const TextSource& source, std::string_view name,
                             const AnimatorLibrary* animators = nullptr,
                             std::string* error = nullptr);

    // Applies a style block (a JSON object of element fields, as in a layout) to an
    // element that already exists: how colour skins restyle a screen with the named style
    // blocks its load recorded. Structure fields (name, type, children) are refused. False
    // with the reason on a bad block.
    static bool ApplyStyle(Element& element, std::string_view styleJson,
                           std::string* error = nullptr);
};

// Used while a scene is built: presenters fetch their elements by name, and every
// problem is recorded instead of leaving a silent null behind.
class Binder {
 public:
    Binder(Element& root, std::string layoutName);

    // The element by name (or a path "answerA/label" searched step by step), as T.
    // Records an error and returns nullptr when it is missing or of another type.
    template <class T>
    T* Bind(std::string_view name) {
        Element* e = Lookup(name);
        if (!e) return nullptr;
        if (T* t = dynamic_cast<T*>(e)) return t;
        WrongType(name, *e, ExpectedName<T>());
        return nullptr;
    }
    // The animator of the named element; an error when it has none.
    Animator* BindAnimator(std::string_view name);
    // Wires the buttons' layout actions to the engine's operations: each button gets a
    // listener named as its action text ("MainMenu.ChooseGameMode(classic)") that calls
    // it, so the console's `press` finds it. An action naming no registered operation
    // is recorded as an error.
    void BindActions(Engine& engine);

    bool Ok() const { return errors_.empty(); }
    const std::vector<std::string>& Errors() const { return errors_; }
    // All errors on one line each; empty when Ok.
    std::string ErrorText() const;
    // Logs every error under the "Layout" tag; returns Ok().
    bool Report() const;
    void AddError(std::string message);

 private:
    template <class T>
    static std::string_view ExpectedName();
    Element* Lookup(std::string_view name);
    void WrongType(std::string_view name, const Element& e, std::string_view expected);

    Element& root_;
    std::string layout_;
    std::vector<std::string> errors_;
};

template <class T>
std::string_view Binder::ExpectedName() {
    if constexpr (std::is_same_v<T, Label>)
        return "Label";
    else if constexpr (std::is_same_v<T, Button>)
        return "Button";
    else if constexpr (std::is_same_v<T, InputField>)
        return "InputField";
    else if constexpr (std::is_same_v<T, Image>)
        return "Image";
    else if constexpr (std::is_same_v<T, ParticleEffect>)
        return "ParticleEffect";
    else if constexpr (std::is_same_v<T, ScrollGrid>)
        return "ScrollGrid";
    else
        return "Element";
}

}  // namespace host
