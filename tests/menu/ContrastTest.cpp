// Every label of every screen, in every colour skin, stands out from what is drawn beneath it
// by at least 4.5:1 (WCAG's rule for text): the colours are read from the element tree the
// layouts and the skin made, the backdrop composed from the shapes painted before the label
// where its text sits.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "MenuFixture.h"
#include "game/GameUI.h"
#include "host/layout.h"
#include "progression/GameStats.h"
#include "progression/SkinsControl.h"

namespace {

using menu_test::MenuScene;

struct Rgb {
    double r = 0, g = 0, b = 0;
};

double Channel(double v) {
    v /= 255.0;
    return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

double Luminance(const Rgb& c) {
    return 0.2126 * Channel(c.r) + 0.7152 * Channel(c.g) + 0.0722 * Channel(c.b);
}

double Contrast(const Rgb& a, const Rgb& b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

Rgb Over(const Rgb& under, const host::Color& c, double alpha) {
    const double a = alpha * c.a / 255.0;
    return {under.r + (c.r - under.r) * a, under.g + (c.g - under.g) * a,
            under.b + (c.b - under.b) * a};
}

// The alpha an element is drawn with at rest: its own and its parents' up to `top`, where an
// animated element counts as shown (its window open).
double RestingAlpha(const host::Element& e, const host::Element* top) {
    double a = 1;
    for (const host::Element* p = &e; p && p != top; p = p->Parent())
        if (!p->GetAnimator()) a *= p->alpha;
    return a;
}

bool Covers(const host::Image& im, const host::Rect& r, float x, float y) {
    if (x < r.x || x > r.x + r.w || y < r.y || y > r.y + r.h) return false;
    switch (im.shape) {
        case host::Shape::None:
        case host::Shape::Ring:
            return false;
        case host::Shape::Circle: {
            const float dx = (x - (r.x + r.w / 2)) / (r.w / 2),
                        dy = (y - (r.y + r.h / 2)) / (r.h / 2);
            return dx * dx + dy * dy <= 1;
        }
        default:
            return true;
    }
}

// The colour of an element's shape at a point: the gradient's at that height.
host::Color ShapeColor(const host::Image& im, const host::Rect& r, float y) {
    host::Color top = im.GetColor();
    if (im.Type() == host::ElementType::Button)
        top = static_cast<const host::Button&>(im).CurrentColor();
    if (!im.gradientFill && im.shape != host::Shape::VerticalGradient) return top;
    const float t = std::clamp((y - r.y) / std::max(r.h, 1.0f), 0.0f, 1.0f);
    const host::Color& b = im.color2;
    auto mix = [t](uint8_t p, uint8_t q) {
        return static_cast<uint8_t>(std::lround(p + (q - p) * static_cast<double>(t)));
    };
    return {mix(top.r, b.r), mix(top.g, b.g), mix(top.b, b.b), mix(top.a, b.a)};
}

struct Backdrop {
    Rgb color;
    bool unknown = false;  // a picture lies beneath: its colours are not the layout's
};

void PaintShape(const host::Element& e, const host::Element* top, float x, float y, Backdrop& out) {
    const auto* im = dynamic_cast<const host::Image*>(&e);
    if (!im) return;
    const host::Rect r = im->WorldRect();
    if (!Covers(*im, r, x, y)) return;
    // A picture's colours are not the layout's, and a partly filled shape (a wheel's sector,
    // turned into place by its presenter) covers what the rectangle cannot tell.
    if (!im->Sprite().empty() ||
        (im->fillMethod != host::FillMethod::None && im->FillAmount() < 1)) {
        out.unknown = true;
        return;
    }
    out.color = Over(out.color, ShapeColor(*im, r, y), RestingAlpha(*im, top));
    const float rim = im->outlineWidth;
    if (rim > 0 && im->outlineColor.a > 0 &&
        (x < r.x + rim || x > r.x + r.w - rim || y < r.y + rim || y > r.y + r.h - rim))
        out.color = Over(out.color, im->outlineColor, RestingAlpha(*im, top));
}

// A shown subtree, painted whole.
void PaintAll(const host::Element& e, const host::Element* top, float x, float y, Backdrop& out) {
    PaintShape(e, top, x, y, out);
    for (const auto& c : e.Children())
        if (c->Active()) PaintAll(*c, top, x, y, out);
}

// Paints, in the screen's order, what lies beneath the point before the last element of `way`
// is drawn: each element on the way down, and the shown subtrees of the siblings before it.
void PaintBeneath(const std::vector<const host::Element*>& way, size_t depth,
                  const host::Element* top, float x, float y, Backdrop& out) {
    if (depth + 1 >= way.size()) return;
    const host::Element& e = *way[depth];
    PaintShape(e, top, x, y, out);
    const host::Element* next = way[depth + 1];
    for (const auto& c : e.Children()) {
        if (c.get() == next) return PaintBeneath(way, depth + 1, top, x, y, out);
        if (c->Active()) PaintAll(*c, top, x, y, out);
    }
}

struct Finding {
    std::string where;
    double contrast;
    Rgb text, beneath;
};

std::string Hex(const Rgb& c) {
    char out[8];
    std::snprintf(out, sizeof out, "#%02X%02X%02X", static_cast<int>(std::lround(c.r)),
                  static_cast<int>(std::lround(c.g)), static_cast<int>(std::lround(c.b)));
    return out;
}

// The points where a label's text sits: its middle, and near its top and bottom edges for the
// gradients.
std::vector<std::pair<float, float>> TextPoints(const host::Label& l) {
    const host::Rect r = l.WorldRect();
    const float cx = r.x + r.w / 2, cy = r.y + r.h / 2;
    const float reach = std::min(r.h / 2, l.fontSize * 0.6f);
    return {{cx, cy}, {cx, cy - reach * 0.8f}, {cx, cy + reach * 0.8f}};
}

void Collect(const host::Element& e, std::vector<const host::Label*>& out) {
    if (const auto* l = dynamic_cast<const host::Label*>(&e)) out.push_back(l);
    for (const auto& c : e.Children()) Collect(*c, out);
}

// Every label under `screen` (a layer of the scene, drawn over `base`).
void CheckScreen(const host::Element& screen, const Rgb& base, const std::string& where,
                 std::vector<Finding>& findings, int& measured) {
    std::vector<const host::Label*> labels;
    Collect(screen, labels);
    for (const host::Label* l : labels) {
        if (l->color.a == 0) continue;
        std::vector<const host::Element*> way;
        for (const host::Element* p = l; p; p = p->Parent()) {
            way.insert(way.begin(), p);
            if (p == &screen) break;
        }
        double least = 100;
        bool known = false;
        Rgb worstText, worstBeneath;
        for (auto [x, y] : TextPoints(*l)) {
            Backdrop beneath{base};
            PaintBeneath(way, 0, &screen, x, y, beneath);
            if (beneath.unknown) continue;
            known = true;
            const Rgb text = Over(beneath.color, l->color, RestingAlpha(*l, &screen));
            const double c = Contrast(text, beneath.color);
            if (c < least) {
                least = c;
                worstText = text;
                worstBeneath = beneath.color;
            }
        }
        if (!known) continue;
        ++measured;
        if (least < 4.5)
            findings.push_back({where + ": " + l->Path() + " " + l->color.ToHex(), least, worstText,
                                worstBeneath});
    }
}

// The studio background every screen lies over, at mid height.
Rgb BaseOf(const host::Element& root) {
    const auto* bg = dynamic_cast<const host::Image*>(root.Find("background"));
    if (!bg) return {};
    const host::Rect r = bg->WorldRect();
    return Over({}, ShapeColor(*bg, r, r.y + r.h / 2), 1);
}

MenuScene::Prepare Wearing(const std::string& skin) {
    return [skin](testing::TestHost& t) {
        t.prefs->SetString("skin", skin);
        const std::string key = SkinsControl::OwnershipKey(skin);
        if (!key.empty()) t.prefs->SetInt(key, 1);
        t.prefs->SetInt("firstTime", 1);
        t.adNetwork->SetLoadsFill(false);
    };
}

std::string Report(const std::vector<Finding>& findings) {
    std::string out;
    for (const Finding& f : findings)
        out += "\n  " + f.where + " " + std::to_string(f.contrast).substr(0, 4) + ":1 (" +
               Hex(f.text) + " on " + Hex(f.beneath) + ")";
    return out;
}

TEST(Contrast, EveryLabelOfEveryScreenStandsOutInEverySkin) {
    for (std::string_view name : SkinsControl::kSkinNames) {
        const std::string skin(name);
        SCOPED_TRACE(skin);
        MenuScene s(Wearing(skin));
        const host::Element& root = s.t.CurrentScene()->Root();
        const Rgb base = BaseOf(root);
        std::vector<Finding> findings;
        int measured = 0;
        for (const auto& layer : root.Children())
            CheckScreen(*layer, base, skin, findings, measured);
        EXPECT_GT(measured, 300) << "the walk reached the screens' labels";
        EXPECT_TRUE(findings.empty())
            << findings.size() << " labels too faint:" << Report(findings);
    }
}

TEST(Contrast, TheScreensOutsideTheGameStandOutToo) {
    for (const char* layout : {"loading", "tts_demo", "review"}) {
        SCOPED_TRACE(layout);
        auto source = [](std::string_view path) {
            return menu_test::ReadFile(std::string(VELQUOR_SOURCE_DATA_DIR) + "/" +
                                       std::string(path) + ".json");
        };
        host::LayoutResult r = host::Layout::Load(source, layout, &game_wiring::ShippedAnimators());
        ASSERT_TRUE(r.Ok()) << r.error;
        std::vector<Finding> findings;
        int measured = 0;
        CheckScreen(*r.root, Rgb{}, layout, findings, measured);
        EXPECT_GT(measured, 0);
        EXPECT_TRUE(findings.empty())
            << findings.size() << " labels too faint:" << Report(findings);
    }
}

// Each answer state, as the game screen restyles the answers for it in every skin: its words
// read on its colours, and a shape tells it as well as the colour does (a lock on the chosen
// answer, a tick on the right one, a cross on a wrong one, removed answers taken away).
TEST(Contrast, EveryAnswerStateReadsAndWearsItsMarkInEverySkin) {
    using Picture = GameUI::AnswerPicture;
    const struct {
        Picture picture;
        const char* name;
        const char* mark;  // the shown mark, or nullptr
    } states[] = {{Picture::Normal, "normal", nullptr},
                  {Picture::Pressed, "chosen", "Lock"},
                  {Picture::Win, "right", "Tick"},
                  {Picture::Loose, "wrong", "Cross"},
                  {Picture::Wrong, "wrong, judged", "Cross"}};
    const char* marks[] = {"Lock", "Tick", "Cross"};
    for (std::string_view name : SkinsControl::kSkinNames) {
        const std::string skin(name);
        SCOPED_TRACE(skin);
        MenuScene s(Wearing(skin));
        s.Edition("EN");
        s.Start("classic");
        s.t.Advance(2.0);
        host::Element& root = s.t.CurrentScene()->Root();
        host::Element* game = root.Find("Game");
        ASSERT_NE(game, nullptr);
        const Rgb base = BaseOf(root);
        for (const auto& state : states) {
            SCOPED_TRACE(state.name);
            for (auto& answer : s.ui->answers) answer.picture = state.picture;
            s.ui->Refresh();
            std::vector<Finding> findings;
            int measured = 0;
            for (const char* letter : {"A", "B", "C", "D"}) {
                const std::string id = std::string("answer") + letter;
                CheckScreen(*game->Find(id + "Button"), base, skin, findings, measured);
                for (const char* mark : marks) {
                    const host::Element* m = game->Find(id + mark);
                    ASSERT_NE(m, nullptr) << id << mark;
                    const bool shown = state.mark && std::string(state.mark) == mark;
                    EXPECT_EQ(m->ActiveInHierarchy(), shown) << id << mark;
                }
            }
            EXPECT_GE(measured, 8);
            EXPECT_TRUE(findings.empty()) << Report(findings);
        }
        // The audience's badges, the leading one in yellow, once the poll's bars have climbed.
        for (auto& answer : s.ui->answers) answer.picture = Picture::Normal;
        s.ui->UseZal({10, 60, 20, 10});
        s.t.Advance(14.0);
        std::vector<Finding> findings;
        int measured = 0;
        for (const char* letter : {"A", "B", "C", "D"}) {
            const std::string badge = std::string("answer") + letter + "PercentObj";
            ASSERT_TRUE(game->Find(badge)->ActiveInHierarchy()) << badge;
            CheckScreen(*game->Find(badge), base, skin, findings, measured);
        }
        EXPECT_EQ(measured, 4);
        EXPECT_TRUE(findings.empty()) << Report(findings);
        // The fifty-fifty empties the two answers it takes: nothing of them is left to read.
        s.ui->UseFiftyFifty({3, 4});
        s.t.Advance(1.0);
        EXPECT_FALSE(game->Find("answerCButton")->ActiveInHierarchy());
        EXPECT_FALSE(game->Find("answerDButton")->ActiveInHierarchy());
        EXPECT_TRUE(game->Find("answerAButton")->ActiveInHierarchy());
    }
}

// The measure itself: a faint label is found, a strong one is not, and the backdrop is what
// lies beneath the label, not what is drawn beside it.
TEST(Contrast, TheMeasureFindsAFaintLabelOnItsOwnBackdrop) {
    host::Element screen("screen");
    auto& dark = screen.Add<host::Image>("dark");
    dark.anchorMin = {0, 0};
    dark.anchorMax = {1, 1};
    dark.SetColor({20, 10, 60, 255});
    auto& pale = screen.Add<host::Image>("pale");
    pale.position = {0, 400};
    pale.size = {600, 200};
    pale.SetColor({240, 230, 255, 255});
    auto& onDark = screen.Add<host::Label>("onDark");
    onDark.size = {600, 100};
    onDark.color = {244, 236, 255, 255};
    auto& onPale = pale.Add<host::Label>("onPale");
    onPale.anchorMin = {0, 0};
    onPale.anchorMax = {1, 1};
    onPale.color = {244, 236, 255, 255};
    std::vector<Finding> findings;
    int measured = 0;
    CheckScreen(screen, Rgb{}, "fixture", findings, measured);
    EXPECT_EQ(measured, 2);
    ASSERT_EQ(findings.size(), 1u) << Report(findings);
    EXPECT_NE(findings[0].where.find("onPale"), std::string::npos);
}

}  // namespace
