/*
 * Implements the element tree of a screen: layout, labels, images, buttons, text input, particles
 * and a scrolling grid that reuses its cells. Setters such as SetText and SetActive compare first
 * and raise a global draw revision only on a real change. TreeSignature mixes that revision with a
 * hash of the elements' fields, so direct writes to hashed public fields show up too. Rectangles
 * are not stored but worked out on demand from the parent's rectangle and the global text scale.
 * ParticleEffect moves on through Simulate, and ScrollGrid settles its cells in Arrange.
 */
#include "host/screen.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "host/animator.h"
#include "host/log.h"

namespace host {

namespace {

// Relaxed order keeps the count itself exact, but a thread that sees a new value gets no promise
// about other data written before it.
std::atomic<uint64_t> gDrawRevision{1};

// Returns -1 for anything that is not a hex digit, which callers must test before doing
// arithmetic.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Folds only the ASCII letters; other bytes have to match exactly.
bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// In UTF-8 the bytes after the first of a character have the form 10xxxxxx, so counting the bytes
// that do not match counts code points.
bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

size_t CodePoints(std::string_view s) {
    size_t n = 0;
    for (unsigned char c : s)
        if (!IsContinuation(c)) ++n;
    return n;
}

// The byte length of the first `count` code points of `s`.
size_t PrefixBytes(std::string_view s, size_t count) {
    size_t i = 0, seen = 0;
    while (i < s.size()) {
        if (!IsContinuation(static_cast<unsigned char>(s[i]))) {
            // Stops at the first byte of the next code point, so the last one kept has all its
            // bytes. For a one-byte letter followed by a two-byte one, a count of 1 gives 1 and a
            // count of 2 gives 3.
            if (seen == count) break;
            ++seen;
        }
        ++i;
    }
    return i;
}

using Hasher = Fingerprint;

void HashImage(Hasher& k, const Image& im) {
    k.Text(im.Sprite());
    k.Col(im.GetColor());
    k.Float(im.FillAmount());
    // Each small field gets its own bits: the shape the lowest eight, the fill method the next
    // eight, then one bit for each flag. An enum value above 255 would run into its neighbour.
    k.Mix(static_cast<uint64_t>(im.shape) | (static_cast<uint64_t>(im.fillMethod) << 8) |
          (uint64_t{im.preserveAspect} << 16) | (uint64_t{im.gradientFill} << 17));
    k.Col(im.color2);
    k.Col(im.outlineColor);
    k.Float(im.outlineWidth);
    k.Float(im.cornerRadius);
}

// What the element itself draws, without its children.
void HashOwn(Hasher& k, const Element& e) {
    k.Mix(static_cast<uint64_t>(e.Type()) | (uint64_t{e.Active()} << 8));
    // A hidden element adds only its type and its inactive state, so edits to its other fields do
    // not alter this hash. A new field that affects drawing must be hashed below, or a direct
    // write to it goes unnoticed.
    if (!e.Active()) return;
    k.Vec(e.anchorMin);
    k.Vec(e.anchorMax);
    k.Vec(e.pivot);
    k.Vec(e.position);
    k.Vec(e.size);
    k.Float(e.alpha);
    k.Float(e.scale);
    k.Vec(e.offset);
    k.Float(e.rotation);
    k.Col(e.tint);
    switch (e.Type()) {
        case ElementType::Label: {
            auto& l = static_cast<const Label&>(e);
            k.Text(l.Text());
            k.Mix(static_cast<uint64_t>(l.font) | (static_cast<uint64_t>(l.hAlign) << 8) |
                  (static_cast<uint64_t>(l.vAlign) << 16) | (uint64_t{l.wrap} << 24) |
                  (uint64_t{l.upperCase} << 25));
            k.Float(l.fontSize);
            k.Float(l.minFontSize);
            k.Col(l.color);
            k.Col(l.shadow);
            k.Float(l.lineSpacing);
            break;
        }
        case ElementType::Image:
            HashImage(k, static_cast<const Image&>(e));
            break;
        case ElementType::Button: {
            auto& b = static_cast<const Button&>(e);
            HashImage(k, b);
            // HashImage covers the base sprite and colour; these two add what the pressed or
            // disabled state selects.
            k.Text(b.CurrentSprite());
            k.Col(b.CurrentColor());
            break;
        }
        case ElementType::InputField: {
            auto& f = static_cast<const InputField&>(e);
            HashImage(k, f);
            k.Text(f.Text());
            k.Text(f.placeholder);
            k.Mix(static_cast<uint64_t>(f.font) | (uint64_t{f.focused} << 8) |
                  (uint64_t{f.multiLine} << 9));
            k.Float(f.fontSize);
            k.Col(f.textColor);
            k.Col(f.placeholderColor);
            break;
        }
        case ElementType::ParticleEffect: {
            auto& p = static_cast<const ParticleEffect&>(e);
            k.Mix(p.Particles().size());
            k.Text(p.sprite);
            for (auto& q : p.Particles()) {
                k.Float(q.x);
                k.Float(q.y);
                k.Float(q.angle);
                k.Float(q.life);
                k.Float(q.size);
                k.Col(q.color);
            }
            break;
        }
        case ElementType::ScrollGrid:
            // The cells are ordinary children, so HashElement covers them and only the offset is
            // needed here.
            k.Float(static_cast<const ScrollGrid&>(e).ScrollOffset());
            break;
        case ElementType::Element:
            break;
    }
}

void HashElement(Hasher& k, const Element& e) {
    HashOwn(k, e);
    if (!e.Active()) return;
    // The count marks where a list of children ends. Without it, two children in a row and a child
    // with one child of its own could feed the same values.
    k.Mix(e.Children().size());
    for (auto& c : e.Children()) HashElement(k, *c);
}

Color Multiply(Color a, Color b) {
    // Adding 127 rounds to the nearest value, and 255 leaves a channel as it was: 200 * 255 + 127
    // over 255 gives 200. The product is computed as int, so it does not overflow a byte.
    auto m = [](uint8_t x, uint8_t y) { return static_cast<uint8_t>((x * y + 127) / 255); };
    return Color{m(a.r, b.r), m(a.g, b.g), m(a.b, b.b), m(a.a, b.a)};
}

}  // namespace

// ---- colours, names ----

bool Color::Parse(std::string_view text, Color& out) {
    if (text.size() != 7 && text.size() != 9) return false;
    if (text[0] != '#') return false;
    // Alpha starts opaque, so the seven-character form may leave it out: "#FF8000" gives 255, 128,
    // 0, 255. The result is written to out only after every digit has passed.
    uint8_t v[4] = {0, 0, 0, 255};
    for (size_t i = 0; i < (text.size() - 1) / 2; ++i) {
        int hi = HexDigit(text[1 + 2 * i]), lo = HexDigit(text[2 + 2 * i]);
        if (hi < 0 || lo < 0) return false;
        v[i] = static_cast<uint8_t>(hi * 16 + lo);
    }
    out = Color{v[0], v[1], v[2], v[3]};
    return true;
}

std::string Color::ToHex() const {
    static const char* digits = "0123456789ABCDEF";
    std::string s = "#";
    // Alpha is written even when opaque, so the text has nine characters and Parse reads it back
    // to the same colour.
    for (uint8_t c : {r, g, b, a}) {
        s += digits[c >> 4];
        s += digits[c & 15];
    }
    return s;
}

std::string_view ElementTypeName(ElementType type) {
    switch (type) {
        case ElementType::Element:
            return "Element";
        case ElementType::Label:
            return "Label";
        case ElementType::Image:
            return "Image";
        case ElementType::Button:
            return "Button";
        case ElementType::InputField:
            return "InputField";
        case ElementType::ParticleEffect:
            return "ParticleEffect";
        case ElementType::ScrollGrid:
            return "ScrollGrid";
    }
    // Reached only by a value outside the enum.
    return "Element";
}

std::string_view FontName(Font font) {
    switch (font) {
        case Font::MontserratSemiBold:
            return "MontserratSemiBold";
        case Font::MontserratMedium:
            return "MontserratMedium";
        case Font::LatoBold:
            return "LatoBold";
        case Font::LatoRegular:
            return "LatoRegular";
    }
    return "MontserratSemiBold";
}

// Accepts either of two spellings for a font, ignoring case, and leaves out untouched when neither
// matches.
bool ParseFont(std::string_view name, Font& out) {
    static const struct {
        std::string_view a, b;
        Font f;
    } table[] = {
        {"MontserratSemiBold", "Montserrat_600SemiBold", Font::MontserratSemiBold},
        {"MontserratMedium", "Montserrat_500Medium", Font::MontserratMedium},
        {"LatoBold", "Lato-Bold", Font::LatoBold},
        {"LatoRegular", "Lato-Regular", Font::LatoRegular},
    };
    for (auto& t : table)
        if (EqualsNoCase(name, t.a) || EqualsNoCase(name, t.b)) {
            out = t.f;
            return true;
        }
    return false;
}

std::string_view ShapeName(Shape shape) {
    switch (shape) {
        case Shape::None:
            return "None";
        case Shape::Rect:
            return "Rect";
        case Shape::RoundRect:
            return "RoundRect";
        case Shape::Lozenge:
            return "Lozenge";
        case Shape::Circle:
            return "Circle";
        case Shape::Ring:
            return "Ring";
        case Shape::VerticalGradient:
            return "VerticalGradient";
    }
    return "None";
}

bool ParseShape(std::string_view name, Shape& out) {
    // The names come from ShapeName, which keeps both directions in step, but a new shape must
    // also be added to this list to be parsed.
    for (Shape s : {Shape::None, Shape::Rect, Shape::RoundRect, Shape::Lozenge, Shape::Circle,
                    Shape::Ring, Shape::VerticalGradient})
        if (EqualsNoCase(name, ShapeName(s))) {
            out = s;
            return true;
        }
    // A shorter alias that ShapeName does not produce.
    if (EqualsNoCase(name, "gradient")) {
        out = Shape::VerticalGradient;
        return true;
    }
    return false;
}

uint64_t DrawRevision() { return gDrawRevision.load(std::memory_order_relaxed); }
void MarkDrawDirty() { gDrawRevision.fetch_add(1, std::memory_order_relaxed); }

namespace {
std::atomic<float> gTextScale{1.0f};
std::atomic<bool> gReducedMotion{false};
}  // namespace

float TextScale() { return gTextScale.load(std::memory_order_relaxed); }

void SetTextScale(float scale) {
    // Text is never scaled below its normal size, and LocalRect relies on the upper limit to keep
    // its growth share within 0 to 1.
    scale = std::clamp(scale, 1.0f, kLargestTextScale);
    // The exchange returns the old value, so setting the same scale again causes no redraw.
    if (gTextScale.exchange(scale, std::memory_order_relaxed) != scale) MarkDrawDirty();
}

bool ReducedMotion() { return gReducedMotion.load(std::memory_order_relaxed); }

void SetReducedMotion(bool on) {
    if (gReducedMotion.exchange(on, std::memory_order_relaxed) != on) MarkDrawDirty();
}

// Covers one element only, without its children or the global revision, so a change elsewhere in
// the tree leaves the result alone.
uint64_t ElementLook(const Element& e) {
    Hasher k;
    HashOwn(k, e);
    return k.h;
}

uint64_t TreeSignature(const Element& root) {
    Hasher k;
    // Because the revision is global, a marked change in any tree gives this tree a new signature
    // as well.
    k.Mix(DrawRevision());
    HashElement(k, root);
    return k.h;
}

// ---- Element ----

Element::Element(std::string name, ElementType type) : name_(std::move(name)), type_(type) {}

Element::~Element() = default;

// Takes ownership; the returned reference stays good while the child lives, even if the list of
// children grows or is reordered.
Element& Element::AddChild(std::unique_ptr<Element> child) {
    child->parent_ = this;
    children_.push_back(std::move(child));
    MarkDrawDirty();
    return *children_.back();
}

// Hands ownership back to the caller, so dropping the result destroys the child. An element that
// is not a direct child gives a warning and null.
std::unique_ptr<Element> Element::RemoveChild(Element& child) {
    for (auto it = children_.begin(); it != children_.end(); ++it) {
        if (it->get() == &child) {
            std::unique_ptr<Element> out = std::move(*it);
            children_.erase(it);
            out->parent_ = nullptr;
            MarkDrawDirty();
            return out;
        }
    }
    Log::Warning("Screen", "\"" + child.Name() + "\" is not a child of \"" + name_ + "\"");
    return nullptr;
}

void Element::ClearChildren() {
    if (children_.empty()) return;
    children_.clear();
    MarkDrawDirty();
}

// Searches depth first, starting with this element and including inactive ones, so the first match
// in child order wins.
Element* Element::Find(std::string_view name) {
    if (name_ == name) return this;
    for (auto& c : children_)
        if (Element* e = c->Find(name)) return e;
    return nullptr;
}

const Element* Element::Find(std::string_view name) const {
    // The search changes nothing, so casting const away only lets both versions share it.
    return const_cast<Element*>(this)->Find(name);
}

std::string Element::Path() const {
    if (!parent_) return name_;
    return parent_->Path() + "/" + name_;
}

void Element::SetSiblingIndex(size_t index) {
    if (!parent_) return;
    auto& list = parent_->children_;
    auto it = std::find_if(list.begin(), list.end(), [this](auto& p) { return p.get() == this; });
    if (it == list.end()) return;
    size_t from = static_cast<size_t>(it - list.begin());
    // An index past the end means the last place.
    index = std::min(index, list.size() - 1);
    if (from == index) return;
    std::unique_ptr<Element> self = std::move(*it);
    list.erase(it);
    // The index counts places after the removal: moving A to 2 in A, B, C first leaves B, C and
    // then gives B, C, A.
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(index), std::move(self));
    MarkDrawDirty();
}

void Element::SetAsLastSibling() {
    if (parent_) SetSiblingIndex(parent_->children_.size() - 1);
}

void Element::SetActive(bool active) {
    if (active_ == active) return;
    active_ = active;
    MarkDrawDirty();
}

bool Element::ActiveInHierarchy() const {
    for (const Element* e = this; e; e = e->parent_)
        if (!e->active_) return false;
    return true;
}

Rect Element::LocalRect(const Rect& p) const {
    // The anchors are fractions of the parent's rectangle and size is added to the span between
    // them. In a parent of 100 by 50, anchors and pivot of 0.5 with a size of 20 by 10 put the
    // corner at 40, 20. Alpha, scale and rotation play no part in this rectangle.
    float ax0 = p.x + anchorMin.x * p.w, ax1 = p.x + anchorMax.x * p.w;
    float ay0 = p.y + anchorMin.y * p.h, ay1 = p.y + anchorMax.y * p.h;
    const float scale = TextScale();
    // Runs from 0 at normal text to 1 at the largest scale, so grownSize and grownMove give the
    // full change at the largest scale.
    const float grown = (scale - 1.0f) / (kLargestTextScale - 1.0f);
    float w = (ax1 - ax0) + size.x + grownSize.x * grown;
    float h = (ay1 - ay0) + size.y + grownSize.y * grown;
    // Applied after grownSize, so an element that uses both has the added height scaled too.
    if (growsWithText) h *= scale;
    float px = ax0 + (ax1 - ax0) * pivot.x + position.x + offset.x + grownMove.x * grown;
    float py = ay0 + (ay1 - ay0) * pivot.y + position.y + offset.y + grownMove.y * grown;
    return Rect{px - w * pivot.x, py - h * pivot.y, w, h};
}

Rect Element::WorldRect(const Rect& frame) const {
    // The root spans the frame; each element below is placed in its parent's rectangle.
    if (!parent_) return frame;
    // Holds this element and its ancestors below the root, innermost first; a fixed array avoids
    // an allocation on each call.
    const Element* chain[64];
    size_t n = 0;
    const Element* e = this;
    for (; e->parent_ && n < 64; e = e->parent_) chain[n++] = e;
    Rect r = e->parent_ ? e->WorldRect(frame) : frame;  // deeper than any real layout: recurse
    // Read backwards, because each rectangle needs the one of its parent first.
    for (size_t i = n; i-- > 0;) r = chain[i]->LocalRect(r);
    return r;
}

bool Element::InGroup(std::string_view group) const {
    return std::find(groups.begin(), groups.end(), group) != groups.end();
}

float Element::EffectiveAlpha() const {
    float a = 1.0f;
    // The values multiply up to the root, so a parent at 0.5 and a child at 0.5 give 0.25.
    for (const Element* e = this; e; e = e->parent_) a *= e->alpha;
    return a;
}

void Element::SetAnimator(std::unique_ptr<Animator> animator) {
    // Replaces and destroys any earlier animator; passing null just removes it.
    animator_ = std::move(animator);
    if (animator_) animator_->Attach(this);
    MarkDrawDirty();
}

// ---- Label, Image ----

Label::FontSizes Label::DrawnFontSizes() const { return SizesAt(TextScale()); }

Label::FontSizes Label::SizesAt(float textScale) const {
    const float s = textGrows ? textScale : 1.0f;
    if (s <= 1.0f) return {fontSize, minFontSize};
    // With no minimum set, the unscaled size becomes the minimum. At a scale of 1.5, size 20 gives
    // 30 with a minimum of 20, while a set minimum of 12 stays 12.
    return {fontSize * s, minFontSize > 0 ? minFontSize : fontSize};
}

bool Label::Wraps() const {
    if (wrap) return true;
    // Beyond an explicit wrap, a label wraps only when its text is enlarged, has a place to break,
    // holds no digit and sits somewhere inside a button. "Play again" qualifies there, "Buy 10"
    // does not.
    if (!textGrows || TextScale() <= 1.0f) return false;
    bool breaks = false;
    for (size_t i = 0; i < text_.size(); ++i) {
        const char c = text_[i];
        if (c >= '0' && c <= '9') return false;
        // A hyphen at either end is no place to break, so a lone leading minus sign does not
        // count.
        if (c == ' ' || (c == '-' && i > 0 && i + 1 < text_.size())) breaks = true;
    }
    if (!breaks) return false;
    for (const Element* e = Parent(); e; e = e->Parent())
        if (e->Type() == ElementType::Button) return true;
    return false;
}

void Label::SetText(std::string_view text) {
    if (text_ == text) return;
    text_ = std::string(text);
    MarkDrawDirty();
}

void Image::SetSprite(std::string_view sprite) {
    if (sprite_ == sprite) return;
    // Runs only on a different name, so assigning the same sprite every frame costs no redraw.
    sprite_ = std::string(sprite);
    MarkDrawDirty();
}

void Image::SetColor(Color c) {
    if (color_ == c) return;
    color_ = c;
    MarkDrawDirty();
}

void Image::SetFillAmount(float f) {
    if (!(f >= 0)) f = 0;  // NaN reads as empty
    f = std::min(f, 1.0f);
    if (fill_ == f) return;
    fill_ = f;
    MarkDrawDirty();
}

// ---- ActionList, Button ----

void ActionList::Invoke() const {
    // A listener may rebind the list (a window that rewires its buttons when tapped).
    std::vector<Entry> copy = entries_;
    // Entries added during the run wait for the next Invoke, while entries removed during it still
    // run from the copy.
    for (auto& e : copy)
        if (e.fn) e.fn();
}

bool ActionList::Holds(std::string_view name) const {
    return std::any_of(entries_.begin(), entries_.end(), [&](auto& e) { return e.name == name; });
}

std::vector<std::string> ActionList::Names() const {
    std::vector<std::string> out;
    out.reserve(entries_.size());
    for (auto& e : entries_) out.push_back(e.name);
    return out;
}

void Button::SetInteractable(bool on) {
    if (interactable_ == on) return;
    interactable_ = on;
    // Otherwise a button disabled while held down would look pressed when enabled again.
    if (!on) pressed = false;
    MarkDrawDirty();
}

const std::string& Button::CurrentSprite() const {
    // Disabled wins over pressed, and each state without a sprite of its own falls back to the
    // base sprite. A pressed button with no pressed sprite therefore shows the base one, not
    // normalSprite.
    if (!interactable_) return disabledSprite.empty() ? sprite_ : disabledSprite;
    if (pressed && !pressedSprite.empty()) return pressedSprite;
    if (!pressed && !normalSprite.empty()) return normalSprite;
    return sprite_;
}

Color Button::CurrentColor() const {
    // The state colour tints the base colour channel by channel, so white at full alpha would
    // leave it unchanged.
    if (!interactable_) return Multiply(color_, disabledColor);
    if (pressed) return Multiply(color_, pressedColor);
    return color_;
}

// ---- InputField ----

void InputField::SetText(std::string_view text) {
    // The limit counts code points, not bytes, and zero or less means no limit. Unlike Append and
    // Backspace, this does not call onValueChanged, so a listener may set the text without calling
    // itself again.
    if (characterLimit > 0)
        text = text.substr(0, PrefixBytes(text, static_cast<size_t>(characterLimit)));
    if (text_ == text) return;
    text_ = std::string(text);
    MarkDrawDirty();
}

void InputField::Append(std::string_view text) {
    std::string add;
    add.reserve(text.size());
    for (char c : text)
        if (multiLine || (c != '\n' && c != '\r')) add += c;
    if (characterLimit > 0) {
        size_t have = CodePoints(text_);
        // The comparison comes first because the subtraction is unsigned and would wrap when the
        // text is already over the limit. With a limit of 5 and 3 code points present, 2 more fit.
        size_t room = have >= static_cast<size_t>(characterLimit) ? 0 : characterLimit - have;
        add.resize(PrefixBytes(add, room));
    }
    // Input that was filtered or cut down to nothing does not notify the listener.
    if (add.empty()) return;
    text_ += add;
    MarkDrawDirty();
    if (onValueChanged) onValueChanged(text_);
}

void InputField::Backspace() {
    if (text_.empty()) return;
    // Walks back to the first byte of the last code point, so a character of several bytes goes as
    // a whole and the text stays valid UTF-8.
    size_t i = text_.size() - 1;
    while (i > 0 && IsContinuation(static_cast<unsigned char>(text_[i]))) --i;
    text_.erase(i);
    MarkDrawDirty();
    if (onValueChanged) onValueChanged(text_);
}

// ---- ParticleEffect ----

namespace {
// Limits the live particles of one effect; spawn drops any beyond it.
constexpr size_t kMaxParticles = 1500;
constexpr float kPi = 3.14159265358979f;

// The palettes are static, so the returned reference stays valid for the caller.
const std::vector<Color>& DefaultPalette(ParticleEffect::Kind kind) {
    static const std::vector<Color> money{
        {64, 160, 90, 255}, {92, 190, 110, 255}, {240, 200, 90, 255}};
    static const std::vector<Color> firework{{255, 196, 64, 255},
                                             {255, 140, 40, 255},
                                             {180, 120, 255, 255},
                                             {90, 220, 255, 255},
                                             {255, 255, 255, 255}};
    static const std::vector<Color> snow{{255, 255, 255, 230}, {220, 235, 255, 200}};
    static const std::vector<Color> confetti{{255, 196, 64, 255},
                                             {240, 80, 110, 255},
                                             {90, 200, 255, 255},
                                             {120, 230, 140, 255},
                                             {190, 120, 255, 255}};
    static const std::vector<Color> sparkle{
        {255, 230, 150, 255}, {255, 255, 255, 255}, {255, 200, 90, 255}};
    switch (kind) {
        case ParticleEffect::Kind::Money:
            return money;
        case ParticleEffect::Kind::Firework:
            return firework;
        case ParticleEffect::Kind::Snow:
            return snow;
        case ParticleEffect::Kind::Confetti:
            return confetti;
        case ParticleEffect::Kind::Sparkle:
            return sparkle;
    }
    return sparkle;
}
}  // namespace

void ParticleEffect::Play() {
    emitting_ = true;
    elapsed_ = 0;
    carry_ = 0;
    // Reseeding makes a replay draw from the start of the same random sequence. Particles still
    // alive from an earlier run are kept; Clear removes them.
    rng_ = seed;
    MarkDrawDirty();
}

// Only ends the supply; live particles carry on until Simulate removes them.
void ParticleEffect::Stop() { emitting_ = false; }

void ParticleEffect::Clear() {
    emitting_ = false;
    if (!particles_.empty()) MarkDrawDirty();
    particles_.clear();
}

uint32_t ParticleEffect::NextRandom() {
    // A counter hashed through a 32-bit finaliser: any seed, zero included, is fine and
    // the sequence is the same on every compiler.
    rng_ += 0x9E3779B9u;
    uint32_t z = rng_;
    z ^= z >> 16;
    z *= 0x85EBCA6Bu;
    z ^= z >> 13;
    z *= 0xC2B2AE35u;
    z ^= z >> 16;
    return z;
}

float ParticleEffect::Rand01() {
    // Dropping 8 bits leaves 24, which a float holds exactly. Dividing by 2 to the 24th then gives
    // values from 0 up to but not including 1.
    return static_cast<float>(NextRandom() >> 8) * (1.0f / 16777216.0f);
}

void ParticleEffect::Simulate(float dt) {
    // An idle effect returns before marking anything, so it does not force a redraw every frame.
    if (dt <= 0 || (!emitting_ && particles_.empty())) return;
    if (ReducedMotion()) {
        // A burst still runs out its time unseen, so it is over when motion comes back.
        if (!particles_.empty()) MarkDrawDirty();
        particles_.clear();
        elapsed_ += dt;
        if (duration > 0 && elapsed_ >= duration) emitting_ = false;
        return;
    }
    Rect r = WorldRect();
    // Particles live in the effect's own space, with y growing downwards from its top edge. The
    // floor of 1 keeps that space usable when the rectangle is empty.
    float w = std::max(r.w, 1.0f), h = std::max(r.h, 1.0f);
    const std::vector<Color>& pal = palette.empty() ? DefaultPalette(kind) : palette;
    auto pick = [&]() {
        // An empty palette was replaced above, so the size is at least 1 and the subtraction
        // cannot wrap. The minimum guards against a product that rounds up to the size.
        return pal[std::min(pal.size() - 1, static_cast<size_t>(Rand01() * pal.size()))];
    };

    auto spawn = [&](float x, float y, float vx, float vy, float life, float sz, float spin) {
        if (particles_.size() >= kMaxParticles) return;
        float angle = Rand01() * 360.0f;
        particles_.push_back(Particle{x, y, vx, vy, life, life, sz, spin, angle, pick()});
    };

    if (emitting_) {
        elapsed_ += dt;
        // Keeps the unspent fraction between frames, so the rate holds at any frame length. At a
        // rate of 50 and steps of 0.016, the first frame gathers 0.8 and emits nothing, the second
        // reaches 1.6 and emits one.
        carry_ += rate * dt;
        if (kind == Kind::Firework) {
            // Fireworks go off as bursts of a couple of dozen sparks from one point.
            constexpr int kBurst = 24;
            // A burst uses up 24 units of the carry, so a rate of 48 gives two bursts a second.
            while (carry_ >= kBurst) {
                carry_ -= kBurst;
                float cx = w * (0.2f + 0.6f * Rand01()), cy = h * (0.15f + 0.35f * Rand01());
                // Turns the whole ring by a random angle, so the even 15 degree spacing of the
                // sparks does not look the same in each burst.
                float jitter = Rand01() * 2 * kPi;
                for (int i = 0; i < kBurst; ++i) {
                    float a = jitter + 2 * kPi * static_cast<float>(i) / kBurst;
                    float s = speed * (0.6f + 0.4f * Rand01());
                    spawn(cx, cy, std::cos(a) * s, std::sin(a) * s,
                          lifetime * (0.6f + 0.4f * Rand01()),
                          particleSize * (0.6f + 0.4f * Rand01()), 0);
                }
            }
        } else {
            while (carry_ >= 1.0f) {
                carry_ -= 1.0f;
                float sz = particleSize * (0.6f + 0.8f * Rand01());
                switch (kind) {
                    case Kind::Money:
                        // Starts one particle size above the top edge, so it enters from outside.
                        spawn(Rand01() * w, -sz, 0, speed * (0.3f + 0.3f * Rand01()), lifetime, sz,
                              (Rand01() - 0.5f) * 360.0f);
                        break;
                    case Kind::Snow: {
                        float vy = speed * 0.15f * (0.5f + 0.5f * Rand01());
                        // The life is stretched to at least the time needed to fall past the
                        // bottom edge. With h at 600, sz at 10 and vy at 30, that is 620 / 30, or
                        // about 20.7 seconds, so slow flakes do not vanish in mid-air.
                        spawn(Rand01() * w, -sz, (Rand01() - 0.5f) * 40.0f, vy,
                              std::max(lifetime, (h + 2 * sz) / vy), sz * 0.5f,
                              (Rand01() - 0.5f) * 120.0f);
                        break;
                    }
                    case Kind::Confetti:
                        spawn(Rand01() * w, -sz, (Rand01() - 0.5f) * speed,
                              speed * (0.2f + 0.4f * Rand01()), lifetime, sz,
                              (Rand01() < 0.5f ? -1.0f : 1.0f) * (360.0f + 360.0f * Rand01()));
                        break;
                    case Kind::Sparkle:
                        // Appears anywhere in the area and drifts slowly upwards, as the negative
                        // speed shows.
                        spawn(Rand01() * w, Rand01() * h, 0, -speed * 0.05f,
                              lifetime * (0.4f + 0.6f * Rand01()), sz, 90.0f);
                        break;
                    // Handled in the branch above; listed so the switch covers every kind.
                    case Kind::Firework:
                        break;
                }
            }
        }
        // A duration of zero or less emits until Stop or Clear. Particles already out live on
        // after the end.
        if (duration > 0 && elapsed_ >= duration) emitting_ = false;
    }

    for (Particle& p : particles_) {
        p.life -= dt;
        p.angle += p.spin * dt;
        switch (kind) {
            case Kind::Money: {
                // Paper notes flutter: the sway follows the note's own turning.
                float a = p.angle * (kPi / 180.0f);
                p.vx = std::cos(a) * speed * 0.2f;
                p.vy += gravity * 0.15f * dt;
                // This drag balances the pull above when vy reaches a tenth of gravity, so a note
                // settles to a steady fall: 90 for a gravity of 900.
                p.vy -= p.vy * 1.5f * dt;
                break;
            }
            case Kind::Snow:
                // Sets the sideways speed afresh from the angle, between -30 and 30, while the
                // fall speed stays as it was at spawn.
                p.vx = std::sin(p.angle * (kPi / 180.0f)) * 30.0f;
                break;
            case Kind::Confetti:
                p.vy += gravity * 0.4f * dt;
                // Drag takes a share of the speed in proportion to dt, so sideways motion dies
                // away while the fall levels off at half of gravity.
                p.vx -= p.vx * 0.8f * dt;
                p.vy -= p.vy * 0.8f * dt;
                break;
            case Kind::Firework:
                p.vy += gravity * 0.5f * dt;
                p.vx -= p.vx * 1.2f * dt;
                p.vy -= p.vy * 1.2f * dt;
                break;
            case Kind::Sparkle:
                break;
        }
        // The position uses the speed just updated, so forces of this step already count.
        p.x += p.vx * dt;
        p.y += p.vy * dt;
    }
    float bottom = h;
    // Particles leave when their life ends or when they are four sizes below the bottom. One that
    // drifts off sideways stays until its life runs out.
    particles_.erase(
        std::remove_if(particles_.begin(), particles_.end(),
                       [&](const Particle& p) { return p.life <= 0 || p.y > bottom + 4 * p.size; }),
        particles_.end());
    MarkDrawDirty();
}

// ---- ScrollGrid ----

void ScrollGrid::SetCellCount(int count) {
    cellCount_ = std::max(0, count);
    // Goes back to the top, and the full redraw matters because the same index may now stand for
    // other content.
    scroll_ = 0;
    Arrange(true);
}

void ScrollGrid::ScrollBy(float dy) {
    float next = std::clamp(scroll_ + dy, 0.0f, MaxScroll());
    // At either end of the content nothing moves, so no cells are rearranged.
    if (next == scroll_) return;
    scroll_ = next;
    Arrange(false);
}

void ScrollGrid::Refresh() { Arrange(true); }

float ScrollGrid::ContentHeight() const {
    int cols = std::max(1, columns);
    // Rounds up so a partly filled last row counts: 10 cells in 3 columns make 4 rows. At a height
    // of 100 and spacing of 10 that is 430, with no gap after the last row.
    int rows = (cellCount_ + cols - 1) / cols;
    if (rows == 0) return 0;
    return rows * cellSize.y + (rows - 1) * spacing.y;
}

// Content shorter than the view gives 0, which keeps the grid from scrolling.
float ScrollGrid::MaxScroll() const { return std::max(0.0f, ContentHeight() - WorldRect().h); }

// Gives -1 both for an element outside the pool and for a pooled cell that is currently unused.
int ScrollGrid::CellIndexOf(const Element& cell) const {
    for (size_t i = 0; i < pool_.size(); ++i)
        if (pool_[i] == &cell) return poolIndex_[i];
    return -1;
}

void ScrollGrid::Arrange(bool redrawAll) {
    // Cells removed behind our back (ClearChildren) leave the pool.
    for (size_t i = pool_.size(); i-- > 0;) {
        // Only addresses are compared, so a pointer to a cell that is gone is not followed. Going
        // backwards keeps the slots still to be checked in place, and both vectors must lose the
        // same slot because they are matched by position.
        bool alive = std::any_of(children_.begin(), children_.end(),
                                 [&](auto& c) { return c.get() == pool_[i]; });
        if (!alive) {
            pool_.erase(pool_.begin() + static_cast<std::ptrdiff_t>(i));
            poolIndex_.erase(poolIndex_.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    MarkDrawDirty();
    int cols = std::max(1, columns);
    float rowH = cellSize.y + spacing.y;
    float viewH = WorldRect().h;
    // Clamped again, since the cell count, cell size or view height may have changed since the
    // offset was set.
    scroll_ = std::clamp(scroll_, 0.0f, MaxScroll());
    // With rows of 110, a view of 300 and an offset of 200, rows 1 to 4 are touched; in 3 columns
    // that is indices 3 to 14. A row height of zero or less falls back to the first row alone.
    int firstRow = rowH > 0 ? static_cast<int>(std::floor(scroll_ / rowH)) : 0;
    int lastRow =
        rowH > 0 ? static_cast<int>(std::floor((scroll_ + std::max(viewH, 0.0f)) / rowH)) : 0;
    first_ = std::min(firstRow * cols, cellCount_);
    int end = std::min(cellCount_, (lastRow + 1) * cols);
    int need = std::max(0, end - first_);

    // Keep the cells that still show an index in view; the rest are free to reuse.
    std::vector<bool> shown(static_cast<size_t>(need), false);
    std::vector<size_t> free;
    for (size_t i = 0; i < pool_.size(); ++i) {
        int idx = poolIndex_[i];
        // The check of shown stops two cells from keeping the same index. With redrawAll set, no
        // cell is kept, so all of them are filled again.
        if (!redrawAll && idx >= first_ && idx < end && !shown[static_cast<size_t>(idx - first_)])
            shown[static_cast<size_t>(idx - first_)] = true;
        else
            free.push_back(i);
    }
    // Slots that are not handed out again below keep -1 and end up hidden.
    for (size_t i : free) poolIndex_[i] = -1;

    float contentW = cols * cellSize.x + (cols - 1) * spacing.x;
    // Centres the columns in the grid; content wider than the grid starts at its left edge.
    float left = std::max(0.0f, (WorldRect().w - contentW) * 0.5f);
    std::vector<bool> fresh(pool_.size(), false);
    size_t nextFree = 0;
    for (int k = 0; k < need; ++k) {
        if (shown[static_cast<size_t>(k)]) continue;
        size_t slot;
        if (nextFree < free.size()) {
            slot = free[nextFree++];
        } else {
            if (!makeCell) {
                Log::Error("Screen", "scroll grid \"" + name_ + "\" has no cell template");
                // Leaves only this loop, so the cells already assigned are still placed and drawn
                // below.
                break;
            }
            std::unique_ptr<Element> cell = makeCell();
            if (!cell) break;
            Element& added = AddChild(std::move(cell));
            // The list of children owns the cell; the pool only points to it.
            pool_.push_back(&added);
            poolIndex_.push_back(-1);
            fresh.push_back(false);
            slot = pool_.size() - 1;
        }
        poolIndex_[slot] = first_ + k;
        // Marks a slot whose cell has a new index and so needs drawCell; a cell kept in view is
        // only moved.
        fresh[slot] = true;
    }
    for (size_t i = 0; i < pool_.size(); ++i) {
        Element& cell = *pool_[i];
        int idx = poolIndex_[i];
        if (idx < 0) {
            // Hidden rather than removed, so a later scroll can reuse the cell without calling
            // makeCell.
            cell.SetActive(false);
            continue;
        }
        int row = idx / cols, col = idx % cols;
        // With anchors and pivot at zero, position is simply the distance from the grid's top left
        // corner.
        cell.anchorMin = cell.anchorMax = Vec2{0, 0};
        cell.pivot = Vec2{0, 0};
        cell.size = cellSize;
        // Index 7 in 3 columns is row 2, column 1. With cells of 100, spacing of 10, no left
        // margin and an offset of 200, it lands at 110, 20.
        cell.position = Vec2{left + col * (cellSize.x + spacing.x), row * rowH - scroll_};
        cell.SetActive(true);
    }
    // Draw only after every cell is placed, so a callback sees a settled grid.
    if (drawCell) {
        for (size_t i = 0; i < pool_.size(); ++i) {
            if (poolIndex_[i] >= 0 && fresh[i]) drawCell(poolIndex_[i], *pool_[i]);
        }
    }
}

}  // namespace host
