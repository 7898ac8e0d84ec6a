#pragma once
// The retained element tree that presenters write to, and the screen that draws it.
//
// Coordinates are design units of the 1080x1920 portrait frame, y growing downwards.
// Each element is placed in its parent's rectangle by anchors (fractions of the parent,
// 0..1), a pivot (a fraction of its own size), a position (offset of the pivot from the
// anchor point) and a size (added to the anchored span, as in the usual UI layouts: with
// anchorMin == anchorMax the size is the element's size; with a stretched anchor it is
// the amount added to the stretched span).

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace host {

class Animator;

struct Vec2 {
    float x = 0, y = 0;
    bool operator==(const Vec2&) const = default;
};

struct Rect {
    float x = 0, y = 0, w = 0, h = 0;
    bool Contains(float px, float py) const {
        return px >= x && py >= y && px < x + w && py < y + h;
    }
    bool operator==(const Rect&) const = default;
};

struct Color {
    uint8_t r = 255, g = 255, b = 255, a = 255;
    bool operator==(const Color&) const = default;
    // "#RRGGBB" or "#RRGGBBAA"; returns false on a bad text.
    static bool Parse(std::string_view text, Color& out);
    std::string ToHex() const;  // "#RRGGBBAA"
};

// Word-at-a-time mixing of drawn values into 64 bits: screens walk hundreds of elements
// every frame to find what changed.
struct Fingerprint {
    uint64_t h = 0x9E3779B97F4A7C15ull;
    void Mix(uint64_t v) {
        h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
        h *= 0xFF51AFD7ED558CCDull;
    }
    void Float(float f) {
        uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        Mix(bits);
    }
    void Vec(Vec2 v) {
        Float(v.x);
        Float(v.y);
    }
    void Col(Color c) {
        Mix((uint64_t{c.r} << 24) | (uint64_t{c.g} << 16) | (uint64_t{c.b} << 8) | c.a);
    }
    void Text(std::string_view s) {
        Mix(s.size());
        size_t i = 0;
        for (; i + 8 <= s.size(); i += 8) {
            uint64_t w;
            std::memcpy(&w, s.data() + i, 8);
            Mix(w);
        }
        uint64_t tail = 0;
        for (; i < s.size(); ++i) tail = (tail << 8) | static_cast<unsigned char>(s[i]);
        Mix(tail);
    }
};

enum class ElementType { Element, Label, Image, Button, InputField, ParticleEffect, ScrollGrid };
std::string_view ElementTypeName(ElementType type);

// A revision counter of everything drawn; the screen redraws only when it moved.
uint64_t DrawRevision();
void MarkDrawDirty();

// The player's text size: labels that may grow are drawn this much larger (1 normal, up to
// kLargestTextScale), shrinking back towards their layout size where their box is too small,
// and boxes marked to grow with text take the same factor on their height.
constexpr float kLargestTextScale = 1.4f;
float TextScale();
void SetTextScale(float scale);
// Reduced motion: decorative particles stay away and every animation lands on its end at once,
// so what a screen says is shown without anything moving on it.
bool ReducedMotion();
void SetReducedMotion(bool on);

class Element;
// A fast fingerprint of everything drawn in the shown part of a tree (fields written
// directly by presenters included) and the draw revision: screens redraw only when it
// moves, so an idle screen costs one walk of the tree per frame.
uint64_t TreeSignature(const Element& root);
// The same fingerprint of one element's own drawn fields, without its children: what a
// painter compares to find the part of a frame that changed.
uint64_t ElementLook(const Element& e);

class Element {
 public:
    explicit Element(std::string name, ElementType type = ElementType::Element);
    virtual ~Element();
    Element(const Element&) = delete;
    Element& operator=(const Element&) = delete;

    const std::string& Name() const { return name_; }
    ElementType Type() const { return type_; }

    // Tree
    Element* Parent() const { return parent_; }
    const std::vector<std::unique_ptr<Element>>& Children() const { return children_; }
    Element& AddChild(std::unique_ptr<Element> child);
    template <class T, class... A>
    T& Add(A&&... args) {
        return static_cast<T&>(AddChild(std::make_unique<T>(std::forward<A>(args)...)));
    }
    std::unique_ptr<Element> RemoveChild(Element& child);
    void ClearChildren();
    // Depth-first search of the subtree (this element included) by name.
    Element* Find(std::string_view name);
    const Element* Find(std::string_view name) const;
    template <class T>
    T* FindAs(std::string_view name) {
        Element* e = Find(name);
        return e ? dynamic_cast<T*>(e) : nullptr;
    }
    // "Root/Menu/Title"
    std::string Path() const;
    void SetSiblingIndex(size_t index);
    void SetAsLastSibling();

    // Activity: an element is shown only when it and all its parents are active.
    bool Active() const { return active_; }
    void SetActive(bool active);
    bool ActiveInHierarchy() const;

    // Placement
    Vec2 anchorMin{0.5f, 0.5f}, anchorMax{0.5f, 0.5f}, pivot{0.5f, 0.5f};
    Vec2 position;  // anchored position of the pivot
    Vec2 size;      // size delta
    void SetPosition(Vec2 p) {
        position = p;
        MarkDrawDirty();
    }
    void SetSize(Vec2 s) {
        size = s;
        MarkDrawDirty();
    }
    // The rectangle in design units given the parent's rectangle.
    Rect LocalRect(const Rect& parentRect) const;
    // The rectangle in design units, walking up the tree (the root spans `frame`).
    Rect WorldRect(const Rect& frame = Rect{0, 0, 1080, 1920}) const;

    // Presentation shared by every type
    float alpha = 1.0f;              // multiplies the alpha of this subtree
    float scale = 1.0f;              // about the pivot; multiplies down the subtree
    Vec2 offset;                     // animation offset added to the position
    float rotation = 0;              // degrees, about the pivot
    Color tint{255, 255, 255, 255};  // multiplies the colours of this subtree (animations)
    bool blocksInput = false;        // a full-window panel that swallows taps (modal windows)
    // Decoration that may rest (its animations held, its particles let die out) once nobody
    // has touched the game for a while: the menu's money rain and its jewel's pulse.
    bool ambient = false;
    // The box holds text and takes the player's text size on its height, about its pivot.
    bool growsWithText = false;
    // Where a box makes room for grown text: at the largest text size it moves by grownMove and
    // its size gains grownSize, in proportion at the sizes between, and at the normal size it
    // stays where the layout put it. A column of rows shares its free space this way.
    Vec2 grownMove, grownSize;
    // The element groups a layout tags it with ("menuButtons", "bgImages"): what a colour
    // skin restyles together, whatever screen the element is on.
    std::vector<std::string> groups;
    bool InGroup(std::string_view group) const;
    float EffectiveAlpha() const;

    Animator* GetAnimator() const { return animator_.get(); }
    void SetAnimator(std::unique_ptr<Animator> animator);

    // Whether a tap reaches this element (Button or InputField, interactable and shown).
    virtual bool Interactable() const { return false; }

 protected:
    std::string name_;
    ElementType type_;
    Element* parent_ = nullptr;
    std::vector<std::unique_ptr<Element>> children_;
    std::unique_ptr<Animator> animator_;
    bool active_ = true;
};

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Middle, Bottom };

// Font faces the game ships. Greek and Russian need Lato (Montserrat has no Greek).
enum class Font { MontserratSemiBold, MontserratMedium, LatoBold, LatoRegular };
std::string_view FontName(Font font);
bool ParseFont(std::string_view name, Font& out);

class Label : public Element {
 public:
    explicit Label(std::string name) : Element(std::move(name), ElementType::Label) {}
    const std::string& Text() const { return text_; }
    void SetText(std::string_view text);

    Font font = Font::MontserratSemiBold;
    float fontSize = 48;    // design units
    float minFontSize = 0;  // > 0: shrink down to this size until the text fits
    Color color{255, 255, 255, 255};
    HAlign hAlign = HAlign::Center;
    VAlign vAlign = VAlign::Middle;
    bool wrap = true;
    bool upperCase = false;
    Color shadow{0, 0, 0, 0};  // drop shadow when alpha > 0
    float lineSpacing = 1.0f;
    // Whether the player's text size applies (digits laid out to a fixed picture do not).
    bool textGrows = true;

    // The size the text is drawn at and the least it may shrink to while it does not fit
    // (0: it never shrinks). Grown text never shrinks below the layout's own size, so a text
    // that fits at the normal size fits at every size.
    struct FontSizes {
        float preferred = 0, smallest = 0;
    };
    FontSizes DrawnFontSizes() const;
    // The same at a given text size, whatever the player chose.
    FontSizes SizesAt(float textScale) const;
    // Whether the text may break into lines where it is drawn: a wrapping label always; a
    // button's one-line caption of words (no figures) too while the player's text is grown, so
    // a caption too wide for its button at the grown size takes a second line before it
    // shrinks back.
    bool Wraps() const;

 private:
    std::string text_;
};

// Shapes the screen draws itself (cached as textures) where no picture is given. A Lozenge
// has pointed ends (the answer buttons); a Ring takes outlineWidth as its thickness and
// outlineColor as the glow around it; VerticalGradient is a Rect with gradientFill.
enum class Shape { None, Rect, RoundRect, Lozenge, Circle, Ring, VerticalGradient };
std::string_view ShapeName(Shape shape);
bool ParseShape(std::string_view name, Shape& out);

enum class FillMethod { None, Horizontal, Vertical, Radial360 };

class Image : public Element {
 public:
    explicit Image(std::string name, ElementType type = ElementType::Image)
        : Element(std::move(name), type) {}

    // A picture path under data/ ("FlagIcons/EN"); empty draws the shape.
    const std::string& Sprite() const { return sprite_; }
    void SetSprite(std::string_view sprite);
    const Color& GetColor() const { return color_; }
    void SetColor(Color c);
    float FillAmount() const { return fill_; }
    void SetFillAmount(float f);

    Shape shape = Shape::Rect;
    Color color2{0, 0, 0, 255};      // second gradient stop
    bool gradientFill = false;       // the shape fades from its colour (top) to color2 (bottom)
    Color outlineColor{0, 0, 0, 0};  // rim
    float outlineWidth = 0;
    float cornerRadius = 24;
    FillMethod fillMethod = FillMethod::None;
    bool preserveAspect = true;

 protected:
    std::string sprite_;
    Color color_{255, 255, 255, 255};
    float fill_ = 1.0f;
};

// A named list of actions bound to a control ("MainMenu.ChooseGameMode(classic)").
class ActionList {
 public:
    struct Entry {
        std::string name;
        std::function<void()> fn;
    };
    void AddListener(std::string name, std::function<void()> fn) {
        entries_.push_back({std::move(name), std::move(fn)});
    }
    void RemoveAllListeners() { entries_.clear(); }
    void Invoke() const;
    bool Holds(std::string_view name) const;
    std::vector<std::string> Names() const;
    size_t Count() const { return entries_.size(); }

 private:
    std::vector<Entry> entries_;
};

class Button : public Image {
 public:
    explicit Button(std::string name) : Image(std::move(name), ElementType::Button) {}

    bool Interactable() const override { return interactable_ && ActiveInHierarchy(); }
    bool IsInteractable() const { return interactable_; }
    void SetInteractable(bool on);

    // State pictures: empty means the element's own sprite (tinted for pressed/disabled).
    std::string normalSprite, pressedSprite, disabledSprite;
    Color pressedColor{220, 220, 220, 255};
    Color disabledColor{200, 200, 200, 128};
    bool pressed = false;
    // The picture and tint the button shows now.
    const std::string& CurrentSprite() const;
    Color CurrentColor() const;

    ActionList onClick;
    // The action texts a layout gave the button; the scene's binder wires them to onClick.
    std::vector<std::string> layoutActions;

 private:
    bool interactable_ = true;
};

class InputField : public Image {
 public:
    explicit InputField(std::string name) : Image(std::move(name), ElementType::InputField) {}
    bool Interactable() const override { return interactable && ActiveInHierarchy(); }

    const std::string& Text() const { return text_; }
    void SetText(std::string_view text);  // clipped to characterLimit code points
    void Append(std::string_view text);
    void Backspace();

    bool interactable = true;
    bool focused = false;
    bool multiLine = true;
    int characterLimit = 0;  // 0: no limit
    std::string placeholder;
    Font font = Font::MontserratMedium;
    float fontSize = 44;
    Color textColor{255, 255, 255, 255};
    Color placeholderColor{255, 255, 255, 120};
    std::function<void(const std::string&)> onValueChanged;
    std::function<void(const std::string&)> onEndEdit;

 private:
    std::string text_;
};

// A particle burst or stream, simulated on the frame loop, drawn by the screen.
class ParticleEffect : public Element {
 public:
    explicit ParticleEffect(std::string name)
        : Element(std::move(name), ElementType::ParticleEffect) {}

    enum class Kind { Money, Firework, Snow, Confetti, Sparkle };
    struct Particle {
        float x, y, vx, vy, life, maxLife, size, spin, angle;
        Color color;
    };

    Kind kind = Kind::Sparkle;
    float rate = 30;     // particles a second while emitting
    float duration = 2;  // seconds of emission per Play(); 0 = until Stop()
    float lifetime = 2;
    float speed = 400;
    float gravity = 600;
    float particleSize = 24;
    std::vector<Color> palette;
    std::string sprite;  // optional picture per particle (money notes)
    uint32_t seed = 1;

    void Play();
    void Stop();  // stops emitting; live particles finish
    void Clear();
    // Under reduced motion nothing shows, so nothing plays, whatever is under way.
    bool IsPlaying() const { return !ReducedMotion() && (emitting_ || !particles_.empty()); }
    bool IsEmitting() const { return emitting_; }
    void Simulate(float dt);  // called by the engine each frame
    const std::vector<Particle>& Particles() const { return particles_; }

 private:
    uint32_t NextRandom();
    float Rand01();
    bool emitting_ = false;
    float elapsed_ = 0, carry_ = 0;
    uint32_t rng_ = 1;
    std::vector<Particle> particles_;
};

// A recycling grid: only the cells in view exist; `drawCell` fills cell `index`.
class ScrollGrid : public Element {
 public:
    explicit ScrollGrid(std::string name) : Element(std::move(name), ElementType::ScrollGrid) {}

    void SetCellCount(int count);  // resets the scroll to the top
    int CellCount() const { return cellCount_; }
    void ScrollBy(float dy);
    float ScrollOffset() const { return scroll_; }
    void Refresh();  // rebuilds the visible cells through drawCell

    int columns = 3;
    Vec2 cellSize{300, 300};
    Vec2 spacing{20, 20};
    // Builds an empty cell element (from the layout's cell template).
    std::function<std::unique_ptr<Element>()> makeCell;
    std::function<void(int index, Element& cell)> drawCell;
    int FirstVisible() const { return first_; }
    // Cells built so far (the recycled pool); only the ones in view are active.
    size_t PooledCells() const { return pool_.size(); }
    // The index a pooled cell shows, or -1 for an idle cell.
    int CellIndexOf(const Element& cell) const;
    float ContentHeight() const;
    float MaxScroll() const;

 private:
    void Arrange(bool redrawAll);
    int cellCount_ = 0;
    float scroll_ = 0;
    int first_ = 0;
    std::vector<Element*> pool_;
    std::vector<int> poolIndex_;
};

// Window input in design units, produced by the screen.
struct InputEvent {
    enum class Type {
        PointerDown,
        PointerUp,
        PointerMove,
        Wheel,
        Back,
        Text,
        Backspace,
        Enter,
        Quit,
        Resize,
        Pause,
        Resume,
        Key
    };
    Type type = Type::PointerDown;
    float x = 0, y = 0;  // design units (pointer and wheel)
    std::string text;    // Text; Key: the key's name, a capital letter ("K")
};

struct TextSize {
    float width = 0, height = 0;
    int lines = 0;
};

class Screen {
 public:
    virtual ~Screen() = default;
    virtual bool Headless() const = 0;
    // Window size in pixels and the letterboxed rectangle the design frame fills.
    virtual int PixelWidth() const = 0;
    virtual int PixelHeight() const = 0;
    virtual Rect Viewport() const = 0;

    virtual void PollEvents(std::vector<InputEvent>& out) = 0;
    // Blocks until input arrives or `seconds` have passed, and leaves the input for
    // PollEvents; true when input is waiting. With no window there is no input, so it
    // only sleeps; 0 seconds only looks.
    virtual bool WaitForInput(double seconds) = 0;
    // Draws the tree. Does nothing when nothing changed since the last drawn frame,
    // unless `force` is set. Returns whether it drew.
    virtual bool Render(const Element& root, bool force = false) = 0;
    // The last drawn frame (the whole of it, or its top `topRows` rows in design
    // pixels when > 0) as a 24-bit RGB PNG at the design size.
    virtual bool SaveScreenshot(const std::string& path, int topRows = 0) = 0;
    // Draws the tree once into an off-screen picture of `width` x `height` pixels and writes
    // it as a 24-bit RGB PNG, leaving the screen's own frame as it was. The design frame
    // takes the picture's shape (1080 wide or 1920 high, the other side grown), so the
    // layout's anchors fill it and nothing is stretched unevenly. With `topRows` > 0 only
    // the picture's top rows are written (a share of the top of the screen). False (logged)
    // on failure.
    virtual bool SavePicture(const Element& root, int width, int height, const std::string& path,
                             int topRows = 0) = 0;

    // Measures text as a label would lay it out (for fit checks and tools).
    virtual TextSize MeasureText(Font font, float size, std::string_view text, float wrapWidth) = 0;

    virtual void StartTextInput() = 0;
    virtual void StopTextInput() = 0;
};

}  // namespace host
