/*
 * Builds small element trees in code and checks what host computes from them: rectangles, lookup,
 * order, activity, alpha, button looks, text edits and a signature of the drawn state. Add leaves
 * each new element owned by its parent and returns a reference, so the root on a test's stack
 * keeps its tree alive. Public fields are written directly and results are read straight after,
 * with no frame or layout step between. Parsers and name functions are checked by feeding the
 * output of one to the other.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "host/screen.h"

namespace {

using host::Color;
using host::Element;
using host::Rect;
using host::Vec2;

TEST(ElementRect, AnchorsPivotPositionSizeAndOffset) {
    struct Case {
        const char* what;
        Vec2 anchorMin, anchorMax, pivot, position, size, offset;
        Rect expected;
    };
    // An origin off zero and unequal sides, so a lost parent origin or swapped axes give a wrong
    // rectangle.
    const Rect parent{100, 200, 1000, 2000};
    // Along each axis the anchors mark out a span of the parent, and size is added to its length.
    // The pivot is a share of both the span and the element: it says which points of the two meet,
    // shifted by position plus offset. For the top band: span 1000, width 1000 - 80 = 920, x = 100
    // + 0.5 * 1000 - 0.5 * 920 = 140, and y = 200 + 40 = 240, as y grows downwards.
    const Case cases[] = {
        {"centred fixed size",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0, 0},
         {200, 100},
         {0, 0},
         {500, 1150, 200, 100}},
        {"top-left corner, pivot top-left",
         {0, 0},
         {0, 0},
         {0, 0},
         {10, 20},
         {50, 60},
         {0, 0},
         {110, 220, 50, 60}},
        {"bottom-right, pivot bottom-right",
         {1, 1},
         {1, 1},
         {1, 1},
         {-10, -20},
         {50, 60},
         {0, 0},
         {1040, 2120, 50, 60}},
        {"full stretch",
         {0, 0},
         {1, 1},
         {0.5f, 0.5f},
         {0, 0},
         {0, 0},
         {0, 0},
         {100, 200, 1000, 2000}},
        {"stretch with a negative size delta stays centred",
         {0, 0},
         {1, 1},
         {0.5f, 0.5f},
         {0, 0},
         {-100, -200},
         {0, 0},
         {150, 300, 900, 1800}},
        {"top stretch band",
         {0, 0},
         {1, 0},
         {0.5f, 0},
         {0, 40},
         {-80, 120},
         {0, 0},
         {140, 240, 920, 120}},
        {"pivot off-centre on a point anchor",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0, 1},
         {0, 0},
         {100, 50},
         {0, 0},
         {600, 1150, 100, 50}},
        {"animation offset adds to the position",
         {0, 0},
         {0, 0},
         {0, 0},
         {10, 10},
         {20, 20},
         {300, -5},
         {410, 205, 20, 20}},
    };
    for (const Case& c : cases) {
        Element e("e");
        e.anchorMin = c.anchorMin;
        e.anchorMax = c.anchorMax;
        e.pivot = c.pivot;
        e.position = c.position;
        e.size = c.size;
        e.offset = c.offset;
        EXPECT_EQ(e.LocalRect(parent), c.expected) << c.what;
    }
}

TEST(ElementRect, WorldRectWalksUpFromARootSpanningTheFrame) {
    Element root("Root");  // default anchors: a parentless element still spans the frame
    auto& panel = root.Add<Element>("panel");
    panel.anchorMin = {0, 0};
    panel.anchorMax = {1, 0.5f};
    panel.pivot = {0, 0};
    panel.size = {-80, -60};
    panel.position = {40, 30};
    auto& badge = panel.Add<Element>("badge");
    badge.anchorMin = badge.anchorMax = {1, 0};
    badge.pivot = {1, 0};
    badge.size = {100, 100};
    // With no frame given, 1080 by 1920 is used. The panel is 1080 - 80 = 1000 wide and 0.5 * 1920
    // - 60 = 900 high; the badge hangs from its top right corner, so x = 40 + 1000 - 100 = 940.
    EXPECT_EQ(root.WorldRect(), (Rect{0, 0, 1080, 1920}));
    EXPECT_EQ(panel.WorldRect(), (Rect{40, 30, 1000, 900}));
    EXPECT_EQ(badge.WorldRect(), (Rect{940, 30, 100, 100}));
    // A frame passed in replaces the default one: the panel is then 540 - 80 = 460 wide, while the
    // badge keeps its own size.
    EXPECT_EQ(badge.WorldRect(Rect{0, 0, 540, 960}), (Rect{40 + 460 - 100, 30, 100, 100}));
}

TEST(ElementTree, FindPathSiblingOrderAndRemoval) {
    Element root("Root");
    auto& menu = root.Add<Element>("Menu");
    auto& a = menu.Add<host::Label>("a");
    menu.Add<host::Image>("b");
    auto& c = menu.Add<host::Button>("c");
    EXPECT_EQ(root.Find("c"), &c);
    EXPECT_EQ(root.Find("Root"), &root);
    EXPECT_EQ(root.Find("nope"), nullptr);
    EXPECT_EQ(root.FindAs<host::Label>("a"), &a);
    EXPECT_EQ(root.FindAs<host::Label>("c"), nullptr);
    EXPECT_NE(root.FindAs<host::Image>("c"), nullptr) << "a button is an image";
    EXPECT_EQ(c.Path(), "Root/Menu/c");

    c.SetSiblingIndex(0);
    std::vector<std::string> order;
    for (auto& ch : menu.Children()) order.push_back(ch->Name());
    EXPECT_EQ(order, (std::vector<std::string>{"c", "a", "b"}));
    c.SetAsLastSibling();
    EXPECT_EQ(menu.Children().back().get(), &c);

    // RemoveChild hands the child to the caller, parentless but alive, so the reference stays
    // valid while removed holds it. A second try returns null.
    auto removed = menu.RemoveChild(a);
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->Parent(), nullptr);
    EXPECT_EQ(root.Find("a"), nullptr);
    EXPECT_EQ(menu.RemoveChild(*removed), nullptr) << "not a child any more";
}

TEST(ElementTree, ActivityAndAlphaFollowTheHierarchy) {
    Element root("Root");
    auto& window = root.Add<Element>("window");
    auto& button = window.Add<host::Button>("ok");
    window.alpha = 0.5f;
    button.alpha = 0.5f;
    EXPECT_FLOAT_EQ(button.EffectiveAlpha(), 0.25f);
    EXPECT_TRUE(button.Interactable());

    window.SetActive(false);
    // Active is the element's own flag and stays set; ActiveInHierarchy and Interactable also ask
    // the ancestors, so hiding a window needs no change to the buttons in it.
    EXPECT_TRUE(button.Active());
    EXPECT_FALSE(button.ActiveInHierarchy());
    EXPECT_FALSE(button.Interactable());
    window.SetActive(true);
    button.SetInteractable(false);
    EXPECT_FALSE(button.Interactable());
}

TEST(ActionList, InvokesInOrderAndSurvivesRebindingWhileInvoked) {
    host::ActionList list;
    std::vector<std::string> calls;
    // Invoke has to work on the listeners as they stood at its start. The first one empties the
    // list while it is itself running, yet "second" must still be called and "rebound" must wait
    // for the next Invoke. Walking the live list could skip "second" or destroy the closure being
    // run.
    list.AddListener("MainMenu.NewGame", [&] {
        calls.push_back("first");
        list.RemoveAllListeners();  // a window that rewires its buttons when tapped
        list.AddListener("Other.Op", [&] { calls.push_back("rebound"); });
    });
    list.AddListener("MainMenu.ChooseGameMode(classic)", [&] { calls.push_back("second"); });
    EXPECT_TRUE(list.Holds("MainMenu.ChooseGameMode(classic)"));
    // Holds compares the whole text, arguments included.
    EXPECT_FALSE(list.Holds("MainMenu.ChooseGameMode"));
    list.Invoke();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(list.Names(), (std::vector<std::string>{"Other.Op"}));
    list.Invoke();
    EXPECT_EQ(calls.back(), "rebound");
}

TEST(Button, StatePictureAndTint) {
    host::Button b("answerA");
    b.SetSprite("Buttons/answer");
    b.SetColor(Color{200, 100, 50, 255});
    b.pressedSprite = "Buttons/answerPressed";
    b.disabledColor = Color{255, 255, 255, 128};
    EXPECT_EQ(b.CurrentSprite(), "Buttons/answer");
    EXPECT_EQ(b.CurrentColor(), (Color{200, 100, 50, 255}));
    b.pressed = true;
    EXPECT_EQ(b.CurrentSprite(), "Buttons/answerPressed");
    b.pressed = false;
    // Judged answers are shown through the picture a disabled button wears.
    b.disabledSprite = "Buttons/win";
    b.SetInteractable(false);
    EXPECT_EQ(b.CurrentSprite(), "Buttons/win");
    // The disabled colour is multiplied in channel by channel: 200 stays 200 against 255, and
    // alpha becomes 255 * 128 / 255 = 128.
    EXPECT_EQ(b.CurrentColor(), (Color{200, 100, 50, 128}));
    b.disabledSprite.clear();
    EXPECT_EQ(b.CurrentSprite(), "Buttons/answer");
}

TEST(InputField, EditsCountCodePointsNotBytes) {
    host::InputField f("nickname");
    std::vector<std::string> changes;
    f.onValueChanged = [&](const std::string& t) { changes.push_back(t); };
    f.characterLimit = 5;
    f.multiLine = false;
    f.Append("Zoë");    // 3 code points, 4 bytes
    f.Append("Ωμέγα");  // only two more fit
    EXPECT_EQ(f.Text(), "ZoëΩμ");
    f.Append("x");
    EXPECT_EQ(f.Text(), "ZoëΩμ") << "full: nothing added, no change reported";
    f.Backspace();
    EXPECT_EQ(f.Text(), "ZoëΩ");
    f.Backspace();
    f.Backspace();
    EXPECT_EQ(f.Text(), "Zo");
    f.Append("a\nb");
    EXPECT_EQ(f.Text(), "Zoab") << "single-line fields drop line breaks";
    // One report for each edit that changed the text: two Appends, three Backspaces and the last
    // Append. The x that did not fit is not counted.
    EXPECT_EQ(changes.size(), 6u);

    // SetText obeys the same limit, keeping 5 of 11 code points, and Backspace on an empty field
    // does nothing.
    f.SetText("Привет, мир");
    EXPECT_EQ(f.Text(), "Приве");
    f.SetText("");
    f.Backspace();
    EXPECT_EQ(f.Text(), "");
}

TEST(Color, ParseAndHex) {
    struct Case {
        const char* text;
        bool ok;
        Color value;
    };
    // A colour is # with 6 or 8 hex digits of either case; with 6, alpha is 255. In the second
    // entry 80 is 8 * 16 = 128.
    const Case cases[] = {
        {"#FFC84A", true, {255, 200, 74, 255}},
        {"#ffc84a80", true, {255, 200, 74, 128}},
        {"#00000000", true, {0, 0, 0, 0}},
        {"FFC84A", false, {}},
        {"#FFC84", false, {}},
        {"#GGC84A", false, {}},
        {"", false, {}},
        {"#FFC84A801", false, {}},
    };
    for (const Case& c : cases) {
        // A value that no accepted entry holds, so a refused text can be seen to have left out
        // alone.
        Color out{1, 2, 3, 4};
        EXPECT_EQ(Color::Parse(c.text, out), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(out, c.value) << c.text;
            Color back;
            ASSERT_TRUE(Color::Parse(out.ToHex(), back));
            EXPECT_EQ(back, out);
        } else {
            EXPECT_EQ(out, (Color{1, 2, 3, 4})) << "left as it was: " << c.text;
        }
    }
    EXPECT_EQ((Color{255, 200, 74, 128}).ToHex(), "#FFC84A80");
}

TEST(Names, RoundTrip) {
    for (host::Font f : {host::Font::MontserratSemiBold, host::Font::MontserratMedium,
                         host::Font::LatoBold, host::Font::LatoRegular}) {
        host::Font back = host::Font::LatoRegular;
        ASSERT_TRUE(host::ParseFont(host::FontName(f), back));
        EXPECT_EQ(back, f);
    }
    // Round trips would pass with any consistent spelling, so one name is also pinned by its
    // literal text.
    host::Font fromFile;
    EXPECT_TRUE(host::ParseFont("Lato-Bold", fromFile));
    EXPECT_EQ(fromFile, host::Font::LatoBold);
    for (host::Shape s :
         {host::Shape::None, host::Shape::Rect, host::Shape::RoundRect, host::Shape::Lozenge,
          host::Shape::Circle, host::Shape::Ring, host::Shape::VerticalGradient}) {
        host::Shape back = host::Shape::None;
        ASSERT_TRUE(host::ParseShape(host::ShapeName(s), back));
        EXPECT_EQ(back, s);
    }
    host::Shape bad;
    EXPECT_FALSE(host::ParseShape("hexagon", bad));
    EXPECT_EQ(host::ElementTypeName(host::ElementType::ScrollGrid), "ScrollGrid");
}

// Presenters write public fields directly; the signature has to see those writes.
TEST(TreeSignature, MovesWithEveryDrawnChangeAndOnlyThen) {
    Element root("Root");
    auto& label = root.Add<host::Label>("title");
    auto& image = root.Add<host::Image>("bg");
    auto& hidden = root.Add<host::Label>("hidden");
    hidden.SetActive(false);
    uint64_t base = host::TreeSignature(root);
    EXPECT_EQ(host::TreeSignature(root), base) << "stable while nothing changes";

    struct Change {
        const char* what;
        std::function<void()> apply;
    };
    // Applied one after another to the same tree, so each step is compared with the state just
    // before it and not with base. A new entry must really change a value, or the signature would
    // rightly stay the same.
    const std::vector<Change> changes = {
        {"label colour field",
         [&] {
             label.color = Color{1, 2, 3, 255};
         }},
        {"label font size field", [&] { label.fontSize = 30; }},
        {"label text", [&] { label.SetText("Velquor"); }},
        {"image fill", [&] { image.SetFillAmount(0.5f); }},
        {"image outline field", [&] { image.outlineWidth = 4; }},
        {"element alpha field", [&] { image.alpha = 0.3f; }},
        {"element offset field",
         [&] {
             image.offset = Vec2{5, 0};
         }},
        {"element tint field",
         [&] {
             image.tint = Color{10, 10, 10, 255};
         }},
        {"activation", [&] { hidden.SetActive(true); }},
    };
    uint64_t prev = base;
    for (auto& c : changes) {
        c.apply();
        uint64_t now = host::TreeSignature(root);
        EXPECT_NE(now, prev) << c.what;
        prev = now;
    }
    // MarkDrawDirty is given no element and writes no field here, yet the signature has to move:
    // it takes in the draw revision as well as the tree.
    uint64_t rev = host::DrawRevision();
    host::MarkDrawDirty();
    EXPECT_GT(host::DrawRevision(), rev);
    EXPECT_NE(host::TreeSignature(root), prev);
}

}  // namespace
