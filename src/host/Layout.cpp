/*
 * Turns JSON screen files into a tree of elements and ties that tree to the engine. A load has two
 * passes: the Loader reads the files, gathers styles and templates and resolves them into one
 * plain JSON tree, then Build makes the elements and ApplyFields sets their values. Failures
 * travel up as false or null with a message that gains context on the way, until Load logs it.
 * Afterwards a Binder looks up elements by name and connects buttons to the engine's actions,
 * collecting errors instead of stopping at the first.
 */
#include "host/layout.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "host/engine.h"
#include "host/log.h"
#include "host/resources.h"

namespace host {

namespace {

using nlohmann::json;

// ---- reading values ----

bool ReadFloat(const json& v, float& out) {
    // A value of the wrong type leaves `out` as it was, so a default set before the call survives.
    // ReadVec, ReadBool, ReadText and ReadInt keep to the same rule.
    if (!v.is_number()) return false;
    out = v.get<float>();
    return true;
}

bool ReadVec(const json& v, Vec2& out) {
    // A single number stands for both axes: 12 reads as (12, 12).
    if (v.is_number()) {
        out = Vec2{v.get<float>(), v.get<float>()};
        return true;
    }
    if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number()) return false;
    out = Vec2{v[0].get<float>(), v[1].get<float>()};
    return true;
}

bool ReadColor(const json& v, Color& out) {
    return v.is_string() && Color::Parse(v.get<std::string>(), out);
}

bool ReadBool(const json& v, bool& out) {
    if (!v.is_boolean()) return false;
    out = v.get<bool>();
    return true;
}

bool ReadText(const json& v, std::string& out) {
    if (!v.is_string()) return false;
    out = v.get<std::string>();
    return true;
}

bool ReadInt(const json& v, int& out) {
    // A number written with a decimal point is refused, even 3.0, because the parser keeps it as a
    // floating-point value.
    if (!v.is_number_integer()) return false;
    out = v.get<int>();
    return true;
}

// One group name or a list of them.
bool ReadGroups(const json& v, std::vector<std::string>& out) {
    // Collected aside, so a bad or empty name halfway through the list leaves the element's groups
    // untouched. An empty list is accepted and clears them.
    std::vector<std::string> names;
    if (v.is_string()) {
        names.push_back(v.get<std::string>());
    } else if (v.is_array()) {
        for (const json& g : v) {
            if (!g.is_string()) return false;
            names.push_back(g.get<std::string>());
        }
    } else {
        return false;
    }
    for (const std::string& n : names)
        if (n.empty()) return false;
    out = std::move(names);
    return true;
}

// JSON has no comments of its own, so element, rect and "grown" objects pass over these keys.
// rfind with position 0 looks only at the start of the key, which makes it a prefix test.
bool IsComment(const std::string& key) { return key == "comment" || key.rfind("//", 0) == 0; }

// Keys that the Loader or Build deals with. ApplyFields skips them in an element and refuses them
// in a style applied on its own.
bool IsStructural(const std::string& key) {
    return key == "name" || key == "type" || key == "children" || key == "cell" ||
           key == "include" || key == "style";
}

// Both points are fractions of the parent, with y growing downwards: "top" has y 0 and "bottom" y
// 1. Where min and max agree on an axis the anchor is fixed there; where they run from 0 to 1 the
// box stretches with the parent.
struct AnchorPreset {
    std::string_view name;
    Vec2 min, max;
};
constexpr AnchorPreset kAnchors[] = {
    {"center", {0.5f, 0.5f}, {0.5f, 0.5f}},
    {"top", {0.5f, 0}, {0.5f, 0}},
    {"bottom", {0.5f, 1}, {0.5f, 1}},
    {"left", {0, 0.5f}, {0, 0.5f}},
    {"right", {1, 0.5f}, {1, 0.5f}},
    {"top-left", {0, 0}, {0, 0}},
    {"top-right", {1, 0}, {1, 0}},
    {"bottom-left", {0, 1}, {0, 1}},
    {"bottom-right", {1, 1}, {1, 1}},
    {"stretch", {0, 0}, {1, 1}},
    {"top-stretch", {0, 0}, {1, 0}},
    {"middle-stretch", {0, 0.5f}, {1, 0.5f}},
    {"bottom-stretch", {0, 1}, {1, 1}},
    {"left-stretch", {0, 0}, {0, 1}},
    {"center-stretch", {0.5f, 0}, {0.5f, 1}},
    {"right-stretch", {1, 0}, {1, 1}},
};

// Writes only the fields that are present, so a rect applied later keeps what it does not mention.
// A failure can leave earlier fields already set: Build then drops the element, and ApplyStyle
// tries the block on a spare element first.
bool ApplyRect(Element& e, const json& r, std::string& err) {
    if (!r.is_object()) {
        err = "\"rect\" must be an object";
        return false;
    }
    // Shorthand first, explicit anchors and pivot over it, then the inset that depends on both.
    if (r.contains("anchor")) {
        std::string a;
        ReadText(r["anchor"], a);
        const AnchorPreset* found = nullptr;
        for (auto& p : kAnchors)
            if (p.name == a) found = &p;
        if (!found) {
            err = "unknown anchor \"" + a + "\"";
            return false;
        }
        e.anchorMin = found->min;
        e.anchorMax = found->max;
        // The pivot sits on the anchor along a fixed axis and in the middle of a stretched one.
        e.pivot = Vec2{found->min.x == found->max.x ? found->min.x : 0.5f,
                       found->min.y == found->max.y ? found->min.y : 0.5f};
    }
    // Each key here writes a field of its own, so their order does not matter. The anchor is done
    // already, and the inset has to wait until anchors and pivot are final.
    for (auto& [key, v] : r.items()) {
        bool ok = true;
        if (key == "anchor" || key == "inset" || IsComment(key)) continue;
        if (key == "anchorMin")
            ok = ReadVec(v, e.anchorMin);
        else if (key == "anchorMax")
            ok = ReadVec(v, e.anchorMax);
        else if (key == "pivot")
            ok = ReadVec(v, e.pivot);
        else if (key == "position")
            ok = ReadVec(v, e.position);
        else if (key == "size")
            ok = ReadVec(v, e.size);
        else {
            err = "unknown rect field \"" + key + "\"";
            return false;
        }
        if (!ok) {
            err = "rect field \"" + key + "\" must be a number or a pair of numbers";
            return false;
        }
    }
    if (r.contains("inset")) {
        const json& v = r["inset"];
        float l, t, rr, b;
        if (v.is_number()) {
            l = t = rr = b = v.get<float>();
        } else if (v.is_array() && v.size() == 4 && v[0].is_number() && v[1].is_number() &&
                   v[2].is_number() && v[3].is_number()) {
            l = v[0].get<float>();
            t = v[1].get<float>();
            rr = v[2].get<float>();
            b = v[3].get<float>();
        } else {
            err = "\"inset\" must be a number or [left, top, right, bottom]";
            return false;
        }
        // An inset counts only on a stretched axis. There the size is the difference to the span
        // between the anchors, and the position moves the pivot. With left 10, right 30 and pivot
        // 0.5, size.x is -40 and position.x is 10 * 0.5 - 30 * 0.5 = -10: the box is 40 narrower
        // than the span and its middle lies 10 to the left, which leaves 10 on the left and 30 on
        // the right.
        if (e.anchorMin.x != e.anchorMax.x) {
            e.size.x = -(l + rr);
            e.position.x = l * (1 - e.pivot.x) - rr * e.pivot.x;
        }
        // The same for the vertical axis: top 20, bottom 0 and pivot 0 give size.y -20 and
        // position.y 20.
        if (e.anchorMin.y != e.anchorMax.y) {
            e.size.y = -(t + b);
            e.position.y = t * (1 - e.pivot.y) - b * e.pivot.y;
        }
    }
    return true;
}

// {"move": [x, y], "size": [w, h]}: what the box gains at the largest text size.
bool ReadGrown(const json& g, Element& e, std::string& err) {
    if (!g.is_object()) {
        err = "\"grown\" must be an object";
        return false;
    }
    // Read into copies, so a bad field leaves both values as they were. A field that is not given
    // keeps what the element had.
    Vec2 move = e.grownMove, size = e.grownSize;
    for (auto& [key, v] : g.items()) {
        if (IsComment(key)) continue;
        Vec2* out = key == "move" ? &move : key == "size" ? &size : nullptr;
        if (!out) {
            err = "unknown \"grown\" field \"" + key + "\"";
            return false;
        }
        if (!ReadVec(v, *out)) {
            err = "\"grown\" field \"" + key + "\" must be a number or a pair of numbers";
            return false;
        }
    }
    e.grownMove = move;
    e.grownSize = size;
    return true;
}

// Fields shared by Image, Button and InputField. Returns false when the key is not one.
bool ImageField(Image& im, const std::string& key, const json& v, bool& ok, std::string& err) {
    // Two answers come back: the return value says whether the key is known, `ok` whether its
    // value fits. TypeField goes on to a type's own keys only on false. When `err` stays empty
    // after a bad value, ApplyFields writes a general message.
    if (key == "sprite") {
        std::string s;
        ok = ReadText(v, s);
        if (ok) im.SetSprite(s);
    } else if (key == "color") {
        Color c;
        ok = ReadColor(v, c);
        if (ok) im.SetColor(c);
    } else if (key == "color2") {
        ok = ReadColor(v, im.color2);
    } else if (key == "gradient") {
        Color a, b;
        // Both colours are read before either is set, so a bad second one does not leave half a
        // gradient.
        ok = v.is_array() && v.size() == 2 && ReadColor(v[0], a) && ReadColor(v[1], b);
        if (ok) {
            im.gradientFill = true;
            im.SetColor(a);
            im.color2 = b;
        }
    } else if (key == "shape") {
        std::string s;
        ok = ReadText(v, s) && ParseShape(s, im.shape);
        if (!ok) err = "unknown shape " + v.dump();
    } else if (key == "outlineColor") {
        ok = ReadColor(v, im.outlineColor);
    } else if (key == "outlineWidth") {
        ok = ReadFloat(v, im.outlineWidth);
    } else if (key == "outline") {
        // The colour is required and the width optional; without it the element keeps the width it
        // had.
        ok = v.is_object() && v.contains("color") && ReadColor(v["color"], im.outlineColor) &&
             (!v.contains("width") || ReadFloat(v["width"], im.outlineWidth));
    } else if (key == "cornerRadius") {
        ok = ReadFloat(v, im.cornerRadius);
    } else if (key == "fill") {
        float f;
        ok = ReadFloat(v, f);
        if (ok) im.SetFillAmount(f);
    } else if (key == "fillMethod") {
        std::string s;
        // When the value is no text, `s` stays empty, matches none of the names and ends in `ok =
        // false`.
        ok = ReadText(v, s);
        if (s == "none")
            im.fillMethod = FillMethod::None;
        else if (s == "horizontal")
            im.fillMethod = FillMethod::Horizontal;
        else if (s == "vertical")
            im.fillMethod = FillMethod::Vertical;
        else if (s == "radial")
            im.fillMethod = FillMethod::Radial360;
        else
            ok = false;
    } else if (key == "preserveAspect") {
        ok = ReadBool(v, im.preserveAspect);
    } else {
        return false;
    }
    return true;
}

bool ReadAlign(const json& v, HAlign& out) {
    std::string s;
    if (!ReadText(v, s)) return false;
    if (s == "left")
        out = HAlign::Left;
    else if (s == "center")
        out = HAlign::Center;
    else if (s == "right")
        out = HAlign::Right;
    else
        return false;
    return true;
}

bool ReadVAlign(const json& v, VAlign& out) {
    std::string s;
    if (!ReadText(v, s)) return false;
    if (s == "top")
        out = VAlign::Top;
    else if (s == "middle")
        out = VAlign::Middle;
    else if (s == "bottom")
        out = VAlign::Bottom;
    else
        return false;
    return true;
}

bool ReadFont(const json& v, Font& out) {
    std::string s;
    return ReadText(v, s) && ParseFont(s, out);
}

bool TypeField(Element& e, const std::string& key, const json& v, bool& ok, std::string& err) {
    // Handles the keys that belong to one type of element, with the same two answers as
    // ImageField. The casts rely on Type() naming the true class of the element, so a new class
    // needs both its own type and a case here.
    switch (e.Type()) {
        case ElementType::Label: {
            auto& l = static_cast<Label&>(e);
            if (key == "text") {
                std::string s;
                ok = ReadText(v, s);
                if (ok) l.SetText(s);
            } else if (key == "font")
                ok = ReadFont(v, l.font);
            else if (key == "fontSize")
                ok = ReadFloat(v, l.fontSize);
            else if (key == "minFontSize")
                ok = ReadFloat(v, l.minFontSize);
            else if (key == "color")
                ok = ReadColor(v, l.color);
            else if (key == "align")
                ok = ReadAlign(v, l.hAlign);
            else if (key == "valign")
                ok = ReadVAlign(v, l.vAlign);
            else if (key == "wrap")
                ok = ReadBool(v, l.wrap);
            else if (key == "upperCase")
                ok = ReadBool(v, l.upperCase);
            else if (key == "shadow")
                ok = ReadColor(v, l.shadow);
            else if (key == "lineSpacing")
                ok = ReadFloat(v, l.lineSpacing);
            else if (key == "textGrows")
                ok = ReadBool(v, l.textGrows);
            else
                return false;
            return true;
        }
        case ElementType::Image:
            return ImageField(static_cast<Image&>(e), key, v, ok, err);
        case ElementType::Button: {
            auto& b = static_cast<Button&>(e);
            // Shared image keys are tried first; only a key that ImageField does not know goes on
            // to the button's own.
            if (ImageField(b, key, v, ok, err)) return true;
            if (key == "normalSprite")
                ok = ReadText(v, b.normalSprite);
            else if (key == "pressedSprite")
                ok = ReadText(v, b.pressedSprite);
            else if (key == "disabledSprite")
                ok = ReadText(v, b.disabledSprite);
            else if (key == "pressedColor")
                ok = ReadColor(v, b.pressedColor);
            else if (key == "disabledColor")
                ok = ReadColor(v, b.disabledColor);
            else if (key == "interactable") {
                bool on = true;
                ok = ReadBool(v, on);
                if (ok) b.SetInteractable(on);
            } else if (key == "action") {
                // The new list replaces the old one instead of adding to it. The texts are parsed
                // here so that a malformed call fails the load. Whether an operation of that name
                // exists is asked later, in Binder::BindActions, where the engine is at hand.
                b.layoutActions.clear();
                if (v.is_string()) {
                    b.layoutActions.push_back(v.get<std::string>());
                } else if (v.is_array()) {
                    for (auto& a : v) {
                        if (!a.is_string())
                            ok = false;
                        else
                            b.layoutActions.push_back(a.get<std::string>());
                    }
                } else {
                    ok = false;
                }
                std::string name;
                std::vector<std::string> args;
                for (auto& a : b.layoutActions)
                    if (!Engine::ParseCall(a, name, args)) {
                        ok = false;
                        err = "malformed action \"" + a + "\"";
                    }
            } else
                return false;
            return true;
        }
        case ElementType::InputField: {
            auto& f = static_cast<InputField&>(e);
            if (ImageField(f, key, v, ok, err)) return true;
            // The JSON object hands out its keys in alphabetical order, so "characterLimit" is set
            // before "text" whatever their order in the file.
            if (key == "characterLimit")
                ok = ReadInt(v, f.characterLimit);  // before the text it clips
            else if (key == "text") {
                std::string s;
                ok = ReadText(v, s);
                if (ok) f.SetText(s);
            } else if (key == "placeholder")
                ok = ReadText(v, f.placeholder);
            else if (key == "multiLine")
                ok = ReadBool(v, f.multiLine);
            else if (key == "font")
                ok = ReadFont(v, f.font);
            else if (key == "fontSize")
                ok = ReadFloat(v, f.fontSize);
            else if (key == "textColor")
                ok = ReadColor(v, f.textColor);
            else if (key == "placeholderColor")
                ok = ReadColor(v, f.placeholderColor);
            else if (key == "interactable")
                ok = ReadBool(v, f.interactable);
            else
                return false;
            return true;
        }
        case ElementType::ParticleEffect: {
            auto& p = static_cast<ParticleEffect&>(e);
            if (key == "kind") {
                std::string s;
                ok = ReadText(v, s);
                if (s == "money")
                    p.kind = ParticleEffect::Kind::Money;
                else if (s == "firework")
                    p.kind = ParticleEffect::Kind::Firework;
                else if (s == "snow")
                    p.kind = ParticleEffect::Kind::Snow;
                else if (s == "confetti")
                    p.kind = ParticleEffect::Kind::Confetti;
                else if (s == "sparkle")
                    p.kind = ParticleEffect::Kind::Sparkle;
                else
                    ok = false;
            } else if (key == "rate")
                ok = ReadFloat(v, p.rate);
            else if (key == "duration")
                ok = ReadFloat(v, p.duration);
            else if (key == "lifetime")
                ok = ReadFloat(v, p.lifetime);
            else if (key == "speed")
                ok = ReadFloat(v, p.speed);
            else if (key == "gravity")
                ok = ReadFloat(v, p.gravity);
            else if (key == "particleSize")
                ok = ReadFloat(v, p.particleSize);
            else if (key == "sprite")
                ok = ReadText(v, p.sprite);
            else if (key == "seed") {
                // A seed must be a whole number of at least 0: 7 passes, while -7 and 7.5 are
                // refused.
                ok = v.is_number_unsigned() || (v.is_number_integer() && v.get<int64_t>() >= 0);
                if (ok) p.seed = v.get<uint32_t>();
            } else if (key == "palette") {
                // The list replaces the whole palette. One bad colour is enough to fail the field,
                // though the loop runs on to the end.
                p.palette.clear();
                ok = v.is_array();
                if (ok)
                    for (auto& c : v) {
                        Color col;
                        if (!ReadColor(c, col)) ok = false;
                        p.palette.push_back(col);
                    }
            } else if (key == "playing") {
                // Only true has an effect; false is accepted but does not stop an effect that is
                // already playing.
                bool on = false;
                ok = ReadBool(v, on);
                if (ok && on) p.Play();
            } else
                return false;
            return true;
        }
        case ElementType::ScrollGrid: {
            auto& g = static_cast<ScrollGrid&>(e);
            if (key == "columns")
                ok = ReadInt(v, g.columns) && g.columns > 0;
            else if (key == "cellSize")
                ok = ReadVec(v, g.cellSize);
            else if (key == "spacing")
                ok = ReadVec(v, g.spacing);
            else
                return false;
            return true;
        }
        case ElementType::Element:
            // A plain element has no fields beyond the common ones, so any other key is reported
            // as unknown.
            return false;
    }
    return false;
}

// Applies the fields of a (resolved) element object. Structure is the builder's job.
bool ApplyFields(Element& e, const json& j, const AnimatorLibrary* animators, bool allowStructure,
                 std::string& err) {
    // Common fields are tried first and whatever is left goes to TypeField. The first bad key ends
    // the walk, with the fields before it already applied, so callers must drop the element or
    // have tested the block elsewhere.
    for (auto& [key, v] : j.items()) {
        if (IsComment(key) || key == "animator") continue;
        if (IsStructural(key)) {
            // Build passes true, because these keys are handled outside this function. ApplyStyle
            // passes false, because its element already has a name, a type and children that a
            // style must not touch.
            if (allowStructure) continue;
            err = "a style may not set \"" + key + "\"";
            return false;
        }
        bool ok = true;
        if (key == "rect") {
            // ApplyRect and ReadGrown write complete messages of their own, so both skip the
            // general check at the end of the loop.
            if (!ApplyRect(e, v, err)) return false;
            continue;
        }
        if (key == "active") {
            bool on = true;
            ok = ReadBool(v, on);
            if (ok) e.SetActive(on);
        } else if (key == "ambient")
            ok = ReadBool(v, e.ambient);
        else if (key == "growsWithText")
            ok = ReadBool(v, e.growsWithText);
        else if (key == "grown") {
            if (!ReadGrown(v, e, err)) return false;
            continue;
        } else if (key == "groups")
            ok = ReadGroups(v, e.groups);
        else if (key == "alpha")
            ok = ReadFloat(v, e.alpha);
        else if (key == "scale")
            ok = ReadFloat(v, e.scale);
        else if (key == "rotation")
            ok = ReadFloat(v, e.rotation);
        else if (key == "offset")
            ok = ReadVec(v, e.offset);
        else if (key == "tint")
            ok = ReadColor(v, e.tint);
        else if (key == "blocksInput")
            ok = ReadBool(v, e.blocksInput);
        else if (!TypeField(e, key, v, ok, err)) {
            err = "unknown field \"" + key + "\" for a " + std::string(ElementTypeName(e.Type()));
            return false;
        }
        if (!ok) {
            // A reader that knows more, such as the one for shapes, has filled `err` already, and
            // its message is kept.
            if (err.empty()) err = "bad value " + v.dump() + " for \"" + key + "\"";
            return false;
        }
    }
    // After "active": an animator picks its first state by whether the element is shown.
    if (j.contains("animator")) {
        if (!allowStructure) {
            err = "a style may not set \"animator\"";
            return false;
        }
        std::string name;
        if (!ReadText(j["animator"], name)) {
            err = "\"animator\" must be a controller name";
            return false;
        }
        // A layout that names no animator loads without a library. One that does has to fail here,
        // as there is nothing to look the name up in.
        if (!animators) {
            err = "names animator \"" + name + "\" but no animators were loaded";
            return false;
        }
        auto controller = animators->Find(name);
        if (!controller) {
            err = "unknown animator \"" + name + "\"";
            return false;
        }
        e.SetAnimator(std::make_unique<Animator>(std::move(controller)));
    }
    // Many of the fields above are plain members that tell nobody when they change, so the redraw
    // is asked for here, once for the whole block.
    MarkDrawDirty();
    return true;
}

// Returns null for an unknown type and leaves the message to the caller. The names must agree with
// those of ElementTypeName, because ApplyStyle passes them back in here to make its spare element.
std::unique_ptr<Element> MakeElement(const std::string& name, const std::string& type) {
    if (type == "Element") return std::make_unique<Element>(name);
    if (type == "Label") return std::make_unique<Label>(name);
    if (type == "Image") return std::make_unique<Image>(name);
    if (type == "Button") return std::make_unique<Button>(name);
    if (type == "InputField") return std::make_unique<InputField>(name);
    if (type == "ParticleEffect") return std::make_unique<ParticleEffect>(name);
    if (type == "ScrollGrid") return std::make_unique<ScrollGrid>(name);
    return nullptr;
}

// Builds a resolved element object (styles merged, includes inlined). `err` is prefixed
// with the element's name by the caller chain.
std::unique_ptr<Element> Build(const json& j,
                               const std::shared_ptr<const AnimatorLibrary>& animators,
                               std::string& err) {
    // Returns the whole subtree or null. On a failure the owning pointers free whatever was built
    // so far, so no half-made element reaches the caller.
    if (!j.is_object()) {
        err = "an element must be an object";
        return nullptr;
    }
    std::string name;
    if (!j.contains("name") || !ReadText(j["name"], name) || name.empty()) {
        err = "an element has no name" +
              (j.contains("type") ? " (type " + j["type"].dump() + ")" : "");
        return nullptr;
    }
    std::string type = "Element";
    // A type that is no text becomes "?", which MakeElement does not know, so it is reported like
    // any unknown type. With no type at all the result is a plain Element.
    if (j.contains("type") && !ReadText(j["type"], type)) type = "?";
    std::unique_ptr<Element> e = MakeElement(name, type);
    if (!e) {
        err = "element '" + name + "': unknown type \"" + type + "\"";
        return nullptr;
    }
    std::string why;
    if (!ApplyFields(*e, j, animators.get(), true, why)) {
        err = "element '" + name + "': " + why;
        return nullptr;
    }
    if (j.contains("children")) {
        if (!j["children"].is_array()) {
            err = "element '" + name + "': \"children\" must be a list";
            return nullptr;
        }
        for (auto& cj : j["children"]) {
            // A child's message goes up unchanged, so it names the innermost element that failed
            // and not the ancestors around it.
            std::unique_ptr<Element> c = Build(cj, animators, err);
            if (!c) return nullptr;
            e->AddChild(std::move(c));
        }
    }
    if (j.contains("cell")) {
        if (e->Type() != ElementType::ScrollGrid) {
            err = "element '" + name + "': only a ScrollGrid has a \"cell\"";
            return nullptr;
        }
        // Build one now so a broken template fails the layout, not the first scroll.
        if (!Build(j["cell"], animators, err)) {
            err = "element '" + name + "': cell: " + err;
            return nullptr;
        }
        // makeCell can run long after the JSON of this load is gone, so the template is copied
        // into shared ownership and captured together with the animator library. Copies of the
        // function share that one template.
        auto tmpl = std::make_shared<const json>(j["cell"]);
        static_cast<ScrollGrid&>(*e).makeCell = [tmpl, animators,
                                                 gridName = name]() -> std::unique_ptr<Element> {
            std::string why;
            std::unique_ptr<Element> cell = Build(*tmpl, animators, why);
            if (!cell) Log::Error("Layout", "scroll grid '" + gridName + "': cell: " + why);
            return cell;
        };
    }
    return e;
}

// ---- resolving files, includes and styles ----

struct Template {
    json element;
    std::string file;  // where it was defined, for the messages
};

// Holds the state of one load. ReadFile gathers styles and templates from a file and its includes
// into the shared maps, and Resolve expands elements against them. `stack` names the files being
// worked on and `placing` the templates; both exist to detect cycles, so each push needs its pop,
// on failure too. `source` is only a reference and must outlive the Loader.
struct Loader {
    const Layout::TextSource& source;
    std::map<std::string, json, std::less<>> styles;
    std::vector<std::string> stack;
    std::map<std::string, Template, std::less<>> templates;
    std::vector<std::string> placing;  // the templates being expanded, outermost first

    bool ReadFile(const std::string& name, json& out, std::string& err) {
        // Only a file that is still being worked on counts as a cycle. The same file may well be
        // included twice side by side.
        if (std::find(stack.begin(), stack.end(), name) != stack.end()) {
            err = "include cycle through '" + name + "'";
            return false;
        }
        // Names are relative to the screens folder: "menu.json" asks the source for
        // "screens/menu.json". An empty source function gives the same result as a missing file.
        std::optional<std::string> text = source ? source("screens/" + name) : std::nullopt;
        if (!text) {
            err = stack.empty() ? "file screens/" + name + " not found"
                                : "include '" + name + "' not found";
            return false;
        }
        try {
            out = json::parse(*text);
        } catch (const json::parse_error& e) {
            err = (stack.empty() ? std::string() : "'" + name + "': ") + "not valid JSON (" +
                  e.what() + ")";
            return false;
        }
        if (!out.is_object()) {
            err = "'" + name + "' must hold an object";
            return false;
        }
        stack.push_back(name);
        // The file's own styles and templates are entered before its includes are read. Since
        // emplace does not overwrite a name that exists, this order is what lets the includer win;
        // reading the includes first would turn it round.
        bool ok = ReadStyles(out, err) && ReadTemplates(out, name, err) && ReadIncludes(out, err);
        stack.pop_back();
        return ok;
    }

    // Like styles, the includer's templates win.
    bool ReadTemplates(const json& file, const std::string& fileName, std::string& err) {
        if (!file.contains("templates")) return true;
        if (!file["templates"].is_object()) {
            err = "'" + fileName + "': \"templates\" must be an object";
            return false;
        }
        for (auto& [k, v] : file["templates"].items()) {
            if (!v.is_object()) {
                err = "'" + fileName + "': template '" + k + "' must be an element object";
                return false;
            }
            templates.emplace(k, Template{v, fileName});
        }
        return true;
    }

    // The includer's styles win: a screen can restyle what it includes.
    bool ReadStyles(const json& file, std::string& err) {
        if (!file.contains("styles")) return true;
        if (!file["styles"].is_object()) {
            err = "\"styles\" must be an object";
            return false;
        }
        for (auto& [k, v] : file["styles"].items()) {
            if (!v.is_object()) {
                err = "style '" + k + "' must be an object";
                return false;
            }
            styles.emplace(k, v);
        }
        return true;
    }

    bool ReadIncludes(const json& file, std::string& err) {
        if (!file.contains("include")) return true;
        const json& inc = file["include"];
        std::vector<std::string> names;
        if (inc.is_string())
            names.push_back(inc.get<std::string>());
        else if (inc.is_array())
            for (auto& n : inc) {
                if (!n.is_string()) {
                    err = "\"include\" must list file names";
                    return false;
                }
                names.push_back(n.get<std::string>());
            }
        else {
            err = "\"include\" must list file names";
            return false;
        }
        for (auto& n : names) {
            // The file is read for its styles and templates, and the rest of it is dropped. Its
            // "root" matters only when an element includes the file, see Resolve. Of two files in
            // the list that define the same name, the earlier one wins.
            json other;
            if (!ReadFile(n, other, err)) return false;
        }
        return true;
    }

    // Merges a style into `out`, its base first and its own fields over that. If "title" has
    // fontSize 40 and extends "text", which has fontSize 20 and wrap true, the result is fontSize
    // 40 with wrap true. What `out` held before stays unless one of them sets it.
    bool ExpandStyle(const std::string& name, json& out, std::string& err, int depth = 0) {
        auto it = styles.find(name);
        if (it == styles.end()) {
            err = "unknown style '" + name + "'";
            return false;
        }
        // Styles that extend each other in a ring would recurse without end. The depth starts at
        // 0, so the longest chain that passes has 17 styles.
        if (depth > 16) {
            err = "style '" + name + "' extends itself";
            return false;
        }
        json own = it->second;
        if (own.contains("extends")) {
            std::string base;
            if (!ReadText(own["extends"], base) || !ExpandStyle(base, out, err, depth + 1)) {
                if (err.empty()) err = "style '" + name + "': bad \"extends\"";
                return false;
            }
            // Must not reach the element, where ApplyFields would reject it as an unknown field.
            own.erase("extends");
        }
        // merge_patch goes down into nested objects: a rect with only a size changes the size and
        // keeps the anchor set before. Lists are replaced as a whole, and a null value removes the
        // field.
        out.merge_patch(own);
        return true;
    }

    // Applies the "style" of an element object: the named blocks in order, its own fields over
    // them.
    bool WithStyles(const json& in, json& out, std::string& err) {
        out = json::object();
        if (in.contains("style")) {
            const json& s = in["style"];
            std::vector<std::string> names;
            if (s.is_string())
                names.push_back(s.get<std::string>());
            else if (s.is_array())
                for (auto& n : s)
                    names.push_back(n.is_string() ? n.get<std::string>() : std::string());
            // A list entry that was no text has become an empty name, which is looked up like the
            // others. Where two styles set the same field, the later one in the list wins.
            for (auto& n : names)
                if (!ExpandStyle(n, out, err)) return false;
        }
        json own = in;
        own.erase("style");
        // The children go round the merge: an element's own list takes the place of anything a
        // style holds under that key.
        json children;
        bool hasChildren = own.contains("children");
        if (hasChildren) {
            children = own["children"];
            own.erase("children");
        }
        out.merge_patch(own);
        if (hasChildren) out["children"] = children;
        return true;
    }

    // Puts the id in place of each "{id}": "{id}NoText" with "moneyCell3" becomes
    // "moneyCell3NoText". The search goes on behind the inserted text, so an id that itself
    // contains "{id}" cannot keep the loop running forever.
    static void ReplaceId(json& name, const std::string& id) {
        if (!name.is_string()) return;
        std::string text = name.get<std::string>();
        static const std::string kId = "{id}";
        for (size_t at = text.find(kId); at != std::string::npos;
             at = text.find(kId, at + id.size()))
            text.replace(at, kId.size(), id);
        name = text;
    }

    // Writes a placement's id into the names of a template's elements, and into the ids, names
    // and set targets of the placements inside it.
    static void WriteId(json& e, const std::string& id) {
        // Only the places below are written. An "{id}" in another field, such as the text of a
        // label, stays as it stands.
        if (!e.is_object()) return;
        if (e.contains("name")) ReplaceId(e["name"], id);
        if (e.contains("id")) ReplaceId(e["id"], id);
        if (e.contains("set") && e["set"].is_object()) {
            // A key cannot be changed in place, so the object is built anew with the ids written
            // into its keys.
            json set = json::object();
            for (auto& [k, v] : e["set"].items()) {
                json key = k;
                ReplaceId(key, id);
                set[key.get<std::string>()] = v;
            }
            e["set"] = std::move(set);
        }
        if (e.contains("children") && e["children"].is_array())
            for (auto& c : e["children"]) WriteId(c, id);
        if (e.contains("cell")) WriteId(e["cell"], id);
    }

    // The name a placement gives its element, for the messages.
    std::string PlacedName(const json& in) const {
        // Follows the way Place arrives at a name: the placement's own, else that of the template
        // with the id written in, else the id alone. It runs after a failure, perhaps one about
        // these very fields, so their types are tested before use.
        if (in.contains("name") && in["name"].is_string()) return in["name"].get<std::string>();
        const json id = in.value("id", json(""));
        auto it =
            in["use"].is_string() ? templates.find(in["use"].get<std::string>()) : templates.end();
        if (it != templates.end() && id.is_string()) {
            json name = it->second.element.value("name", json("?"));
            ReplaceId(name, id.get<std::string>());
            if (name.is_string()) return name.get<std::string>();
        }
        return id.is_string() && !id.get<std::string>().empty() ? id.get<std::string>() : "?";
    }

    // Searches depth first below `e` without testing `e` itself, so "set" cannot address the root
    // of a template; the placement's own fields do that. Cells are not searched either. The
    // pointer leads into the tree and holds only as long as the lists there do not change.
    static json* FindNamed(json& e, const std::string& name) {
        if (!e.contains("children")) return nullptr;
        for (auto& c : e["children"]) {
            if (c.is_object() && c.value("name", json()) == name) return &c;
            if (json* found = FindNamed(c, name)) return found;
        }
        return nullptr;
    }

    // {"use": "answerButton", "id": "answerB", "rect": {...}, "set": {"answerBLetter": {...}}}
    // Lays the fields of `over` (styles resolved) over the element `out`, field by field; the
    // children of `over` come after those `out` has.
    bool Overlay(const json& over, json& out, std::string& err) {
        json styled;
        if (!WithStyles(over, styled, err)) return false;
        // Taken out before the merge, which would otherwise put this list in place of the one in
        // `out` instead of behind it.
        json extra = styled.contains("children") ? styled["children"] : json::array();
        styled.erase("children");
        out.merge_patch(styled);
        for (auto& c : extra) {
            json rc;
            if (!Resolve(c, rc, err)) return false;
            // With no list there yet, push_back makes one out of the empty value.
            out["children"].push_back(std::move(rc));
        }
        return true;
    }

    // Works in a fixed order: copy the template, write the id into it, resolve it, lay the
    // placement's own fields over its root, and last apply "set" to named elements inside. As
    // "set" comes after the ids and the added children, its targets are the finished names.
    bool Place(const json& in, json& out, std::string& err) {
        std::string use;
        if (!ReadText(in["use"], use)) {
            err = "\"use\" must name a template";
            return false;
        }
        auto it = templates.find(use);
        if (it == templates.end()) {
            err = "unknown template '" + use + "'";
            return false;
        }
        // A template may be placed any number of times, but not within its own expansion, which
        // would never end.
        if (std::find(placing.begin(), placing.end(), use) != placing.end()) {
            err = "template cycle through '" + use + "'";
            return false;
        }
        // The id defaults to the placement's name: a row "moneyCell3" names its "{id}NoText".
        std::string id;
        const json idField = in.contains("id") ? in["id"] : in.value("name", json(""));
        if (!ReadText(idField, id)) {
            err = "\"id\" must be a text";
            return false;
        }
        const std::string where = "template '" + use + "' of '" + it->second.file + "': ";
        // A copy, because WriteId changes it and other placements need the template with its
        // "{id}" marks intact.
        json body = it->second.element;
        WriteId(body, id);
        placing.push_back(use);
        bool ok = Resolve(body, out, err);
        placing.pop_back();
        if (!ok) {
            err = where + err;
            return false;
        }
        // The placement's own fields go over the template's root, field by field ("rect":
        // {"position": ...} keeps the template's anchor and size); its children follow the
        // template's.
        for (const char* key : {"type", "include"})
            if (in.contains(key)) {
                err = "a placement may not change \"" + std::string(key) + "\"";
                return false;
            }
        json over = in;
        // These keys are instructions to the Loader. Left in, they would reach ApplyFields as
        // unknown fields.
        for (const char* key : {"use", "id", "set"}) over.erase(key);
        if (!Overlay(over, out, err)) return false;
        if (!in.contains("set")) return true;
        if (!in["set"].is_object()) {
            err = "\"set\" must map element names to fields";
            return false;
        }
        for (auto& [target, fields] : in["set"].items()) {
            json* e = FindNamed(out, target);
            if (!e) {
                err = "set: template '" + use + "' has no element '" + target + "'";
                return false;
            }
            if (!fields.is_object()) {
                err = "set '" + target + "': fields must be an object";
                return false;
            }
            // The tree is resolved by now, so a new "use" or "include" would no longer be
            // expanded, and a new name or child list would change the structure that the targets
            // are looked up in.
            for (const char* key : {"name", "type", "children", "use", "include", "id", "set"})
                if (fields.contains(key)) {
                    err = "set '" + target + "': may not change \"" + key + "\"";
                    return false;
                }
            json restyled;
            // Styles inside `out` are expanded already, so a "style" among these fields has to be
            // turned into plain fields before it is merged.
            if (!WithStyles(fields, restyled, err)) {
                err = "set '" + target + "': " + err;
                return false;
            }
            e->merge_patch(restyled);
        }
        return true;
    }

    static std::string NameOf(const json& j) {
        return j.is_object() && j.contains("name") && j["name"].is_string()
                   ? j["name"].get<std::string>()
                   : "?";
    }

    // Turns one raw element into a plain one in which "use", "include" and "style" are worked in.
    // A placement is tested for first, then an included file, else it is an ordinary element. The
    // first two come back here with the root they found, so templates and includes can nest.
    bool Resolve(const json& in, json& out, std::string& err) {
        if (!in.is_object()) {
            err = "an element must be an object";
            return false;
        }
        if (in.contains("use")) {
            if (Place(in, out, err)) return true;
            err = "element '" + PlacedName(in) + "': " + err;
            return false;
        }
        if (in.contains("include")) {
            std::string file;
            if (!ReadText(in["include"], file)) {
                err = "\"include\" of an element must be a file name";
                return false;
            }
            json inc;
            // Also enters the file's styles and templates into the shared maps, so they count for
            // elements resolved after this one as well. Names that exist already keep their
            // meaning.
            if (!ReadFile(file, inc, err)) return false;
            if (!inc.contains("root")) {
                err = "include '" + file + "' has no \"root\" element";
                return false;
            }
            // ReadFile has taken the name off again. Back on the stack while its root is resolved,
            // it makes an element in there that includes the same file fail as a cycle instead of
            // recursing without end.
            stack.push_back(file);
            bool ok = Resolve(inc["root"], out, err);
            stack.pop_back();
            if (!ok) {
                err = "include '" + file + "': " + err;
                return false;
            }
            // The including entry renames, places and restyles the included root; its
            // children come after the included ones.
            json over = in;
            over.erase("include");
            return Overlay(over, out, err);
        }
        if (!WithStyles(in, out, err)) {
            err = "element '" + NameOf(in) + "': " + err;
            return false;
        }
        // Comes after the styles are merged, when `out` holds the final list. A "children" that is
        // no list is left as it is, for Build to report.
        if (out.contains("children") && out["children"].is_array()) {
            json resolved = json::array();
            for (auto& c : out["children"]) {
                json rc;
                if (!Resolve(c, rc, err)) return false;
                resolved.push_back(std::move(rc));
            }
            out["children"] = std::move(resolved);
        }
        // Resolved now, because makeCell builds its cells later from plain JSON, with no Loader to
        // look up styles or templates.
        if (out.contains("cell")) {
            json rc;
            if (!Resolve(out["cell"], rc, err)) return false;
            out["cell"] = std::move(rc);
        }
        return true;
    }
};

// Takes inactive buttons too, so one that is shown later already has its actions bound.
void CollectButtons(Element& e, std::vector<Button*>& out) {
    if (e.Type() == ElementType::Button) out.push_back(static_cast<Button*>(&e));
    for (auto& c : e.Children()) CollectButtons(*c, out);
}

}  // namespace

// The returned function holds only a reference, so `resources` must outlive it.
Layout::TextSource Layout::FromResources(const Resources& resources) {
    return [&resources](std::string_view path) { return resources.LoadText(path); };
}

LayoutResult Layout::Load(const TextSource& source, std::string_view name,
                          const AnimatorLibrary* animators) {
    // On failure the result has no root and carries the message that was logged; on success the
    // root is the complete tree.
    LayoutResult result;
    std::string err;
    std::string layoutName(name);
    auto fail = [&](const std::string& why) {
        result.root.reset();
        result.error = "layout '" + layoutName + "': " + why;
        Log::Error("Layout", result.error);
        // The lambda holds `result` by reference, so a plain return would have to copy it, which
        // its uniquely owned root does not allow.
        return std::move(result);
    };
    try {
        Loader loader{source, {}, {}, {}, {}};
        json file;
        if (!loader.ReadFile(layoutName, file, err)) return fail(err);
        json rootJson;
        if (file.contains("root")) {
            rootJson = file["root"];
        } else if (file.contains("elements") && file["elements"].is_array()) {
            // A list of elements gets a container spanning the parent, named after the layout.
            rootJson = json{{"name", file.value("name", layoutName)},
                            {"type", "Element"},
                            {"rect", {{"anchor", "stretch"}}},
                            {"children", file["elements"]}};
        } else {
            return fail("no \"root\" element");
        }
        // ReadFile has taken the name off again. It goes back on so that an element that includes
        // the very layout being loaded is caught as a cycle.
        loader.stack.push_back(layoutName);
        json resolved;
        if (!loader.Resolve(rootJson, resolved, err)) return fail(err);
        // Templates may build later, after the caller's library is gone: they keep a copy.
        std::shared_ptr<const AnimatorLibrary> lib;
        if (animators) lib = std::make_shared<const AnimatorLibrary>(*animators);
        result.root = Build(resolved, lib, err);
        if (!result.root) return fail(err);
        // Handed out as text, the form that ApplyStyle takes. They are the styles as written, not
        // expanded, so one that still has "extends" is refused there.
        for (auto& [k, v] : loader.styles) result.styles.emplace(k, v.dump());
    } catch (const json::exception& e) {
        // What the checks above do not catch makes the JSON library throw; here that becomes an
        // ordinary load error.
        return fail(std::string("bad data (") + e.what() + ")");
    }
    return result;
}

// The parent receives the tree only once it is complete, so a failed load leaves it unchanged. It
// then owns the tree, and the returned pointer is just a view of the new child.
Element* Layout::LoadInto(Element& parent, const TextSource& source, std::string_view name,
                          const AnimatorLibrary* animators, std::string* error) {
    LayoutResult r = Load(source, name, animators);
    if (!r.Ok()) {
        if (error) *error = r.error;
        return nullptr;
    }
    return &parent.AddChild(std::move(r.root));
}

bool Layout::ApplyStyle(Element& element, std::string_view styleJson, std::string* error) {
    std::string err;
    try {
        // The last argument turns exceptions off: text that does not parse gives a discarded
        // value, which the next line tests.
        json j = json::parse(styleJson, nullptr, false);
        if (j.is_discarded() || !j.is_object()) {
            err = "a style must be a JSON object";
        } else if (j.contains("extends")) {
            err = "a style given alone cannot extend another";
        } else {
            // Tried on a fresh element of the same type first, so a bad block leaves the
            // real one as it was.
            std::unique_ptr<Element> probe =
                MakeElement(element.Name(), std::string(ElementTypeName(element.Type())));
            // The real element is touched only when the spare one has taken the whole block.
            // Neither call allows structure, so a name, a type, children or an animator in the
            // block is refused.
            if (!ApplyFields(*probe, j, nullptr, false, err) ||
                !ApplyFields(element, j, nullptr, false, err)) {
                if (err.empty()) err = "bad style";
            }
        }
    } catch (const json::exception& e) {
        err = e.what();
    }
    if (!err.empty()) {
        err = "element '" + element.Name() + "': " + err;
        Log::Error("Layout", err);
        if (error) *error = err;
        return false;
    }
    return true;
}

// ---- Binder ----

Binder::Binder(Element& root, std::string layoutName)
    : root_(root), layout_(std::move(layoutName)) {}

void Binder::AddError(std::string message) { errors_.push_back(std::move(message)); }

// Each '/' narrows the search: "panel/title" looks for "panel" from the root and then for "title"
// from each child of that panel. Later steps begin at the children, so a step cannot find the
// element it starts from. A failure is recorded and gives null, so a screen can look up all it
// needs and then report the faults together.
Element* Binder::Lookup(std::string_view name) {
    Element* cur = &root_;
    std::string_view rest = name;
    bool first = true;
    while (cur && !rest.empty()) {
        size_t slash = rest.find('/');
        std::string_view step = rest.substr(0, slash);
        Element* found = nullptr;
        if (first) {
            found = cur->Find(step);
        } else {
            for (auto& c : cur->Children())
                if ((found = c->Find(step))) break;
        }
        cur = found;
        first = false;
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    }
    // An empty name never enters the loop and leaves `cur` at the root, so it is tested for here
    // and counts as missing.
    if (!cur || name.empty()) {
        AddError("layout '" + layout_ + "': element '" + std::string(name) + "' is missing");
        return nullptr;
    }
    return cur;
}

void Binder::WrongType(std::string_view name, const Element& e, std::string_view expected) {
    AddError("layout '" + layout_ + "': element '" + std::string(name) + "' is a " +
             std::string(ElementTypeName(e.Type())) + ", expected " + std::string(expected));
}

Animator* Binder::BindAnimator(std::string_view name) {
    Element* e = Lookup(name);
    if (!e) return nullptr;
    if (!e->GetAnimator()) {
        AddError("layout '" + layout_ + "': element '" + std::string(name) + "' has no animator");
        return nullptr;
    }
    return e->GetAnimator();
}

// Gives each button one listener per action text. An unknown operation is recorded as an error,
// yet its listener is added all the same: CallAction looks the name up at the click, so an
// operation registered later still works.
void Binder::BindActions(Engine& engine) {
    std::vector<Button*> buttons;
    CollectButtons(root_, buttons);
    for (Button* b : buttons) {
        for (const std::string& text : b->layoutActions) {
            std::string name;
            std::vector<std::string> args;
            if (!Engine::ParseCall(text, name, args)) {
                AddError("layout '" + layout_ + "': button '" + b->Name() +
                         "' has a malformed action '" + text + "'");
                continue;
            }
            if (!engine.HasAction(name))
                AddError("layout '" + layout_ + "': button '" + b->Name() +
                         "' calls unknown operation '" + name + "'");
            // The text serves as the listener's key, so binding the same layout twice does not
            // make a button act twice. An action listed twice on one button likewise runs once.
            if (b->onClick.Holds(text)) continue;
            // The text is copied into the listener but the engine is held by reference, so the
            // engine must outlive the buttons.
            b->onClick.AddListener(text, [&engine, text]() {
                std::string why;
                if (!engine.CallAction(text, &why))
                    Log::Error("Layout", "button action failed: " + why);
            });
        }
    }
}

std::string Binder::ErrorText() const {
    std::string out;
    for (auto& e : errors_) {
        if (!out.empty()) out += '\n';
        out += e;
    }
    return out;
}

// Logs the errors one by one and keeps them, so ErrorText can still be asked afterwards.
bool Binder::Report() const {
    for (auto& e : errors_) Log::Error("Layout", e);
    return Ok();
}

}  // namespace host
