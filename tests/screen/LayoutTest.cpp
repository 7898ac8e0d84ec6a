/*
 * Builds element trees from JSON layouts and checks the elements, the wiring of their actions and
 * the errors on bad input. Text comes in through a TextSource, which maps a path to text or to
 * nothing: Fixtures reads files, Memory serves strings held in the test. Layout::Load returns a
 * result to inspect, while LoadInto hangs the tree under an existing parent. A Binder then looks
 * elements up by name or path, collects failures instead of stopping at the first, and connects
 * button actions to an engine, where the operations have to be registered beforehand.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "host/engine.h"
#include "host/layout.h"
#include "host/log.h"
#include "host/scene.h"
#include "platform/testing/TestHost.h"

namespace {

using host::Binder;
using host::Layout;

// Nothing is returned for a file that cannot be opened, which keeps a missing file apart from an
// empty one; Layout reports the first as not found.
std::optional<std::string> ReadFile(const std::string& path) {
    std::ifstream in(path);
    if (!in) return std::nullopt;
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Layout asks for paths without an extension, so the fixture directory and .json are added here.
Layout::TextSource Fixtures() {
    return [](std::string_view path) {
        return ReadFile(std::string(VELQUOR_TEST_FIXTURES) + "/" + std::string(path) + ".json");
    };
}

// Keys are paths without an extension. The map is moved into the closure, so the source goes on
// working after the caller's map is gone; an unknown path gives nothing, as a missing file would.
Layout::TextSource Memory(std::map<std::string, std::string> files) {
    return [files = std::move(files)](std::string_view path) -> std::optional<std::string> {
        auto it = files.find(std::string(path));
        if (it == files.end()) return std::nullopt;
        return it->second;
    };
}

// Loaded on first use and kept for the whole run. Layouts refer to controllers by name, and this
// is the library those names are looked up in. text is tested first, so a missing file fails the
// check instead of being dereferenced.
const host::AnimatorLibrary& Animators() {
    static host::AnimatorLibrary lib = [] {
        host::AnimatorLibrary l;
        auto text = ReadFile(std::string(VELQUOR_SOURCE_DATA_DIR) + "/screens/animators.json");
        EXPECT_TRUE(text && l.LoadJson(*text));
        return l;
    }();
    return lib;
}

TEST(Layout, FixtureMenuBuildsWithIncludesStylesAndFields) {
    host::LayoutResult r = Layout::Load(Fixtures(), "fixture_menu", &Animators());
    ASSERT_TRUE(r.Ok()) << r.error;
    host::Element& menu = *r.root;
    EXPECT_EQ(menu.Name(), "Menu");
    EXPECT_EQ(menu.anchorMin, (host::Vec2{0, 0}));
    EXPECT_EQ(menu.anchorMax, (host::Vec2{1, 1}));

    auto* title = menu.FindAs<host::Label>("title");
    ASSERT_TRUE(title);
    EXPECT_EQ(title->Text(), "Velquor");
    EXPECT_EQ(title->fontSize, 72);
    EXPECT_EQ(title->color.ToHex(), "#FFD46AFF");
    EXPECT_TRUE(title->upperCase);
    EXPECT_EQ(title->WorldRect(), (host::Rect{60, 120, 960, 160}));

    auto* bg = menu.FindAs<host::Image>("background");
    ASSERT_TRUE(bg);
    EXPECT_TRUE(bg->gradientFill);
    EXPECT_EQ(bg->GetColor().ToHex(), "#2A0F5CFF");
    EXPECT_EQ(bg->color2.ToHex(), "#0B1433FF");

    // Two buttons from one included file, renamed, placed and given their actions.
    auto* classic = menu.FindAs<host::Button>("classicButton");
    auto* time = menu.FindAs<host::Button>("timeButton");
    ASSERT_TRUE(classic && time);
    EXPECT_EQ(classic->shape, host::Shape::Lozenge);
    EXPECT_EQ(classic->outlineColor.ToHex(), "#F2C14EFF") << "style extends another style";
    EXPECT_EQ(classic->outlineWidth, 6);
    // An action is only text at this stage; a click does nothing with it until a Binder has
    // connected it to an engine.
    EXPECT_EQ(classic->layoutActions,
              (std::vector<std::string>{"MainMenu.ChooseGameMode(classic)"}));
    EXPECT_EQ(classic->WorldRect(), (host::Rect{90, 520, 900, 150}));
    EXPECT_EQ(time->WorldRect(), (host::Rect{90, 700, 900, 150}));
    ASSERT_EQ(time->Children().size(), 2u) << "the includer's children follow the included ones";
    EXPECT_EQ(time->Children()[1]->Name(), "badge");

    // The including screen's "panelText" wins over the included file's.
    Binder b(menu, "fixture_menu");
    // Both buttons come from one file and so both hold a label; the path picks the one under
    // classicButton.
    auto* label = b.Bind<host::Label>("classicButton/label");
    ASSERT_TRUE(label) << b.ErrorText();
    EXPECT_EQ(label->font, host::Font::LatoBold);
    EXPECT_EQ(label->fontSize, 44);
    EXPECT_EQ(label->minFontSize, 28);
    EXPECT_EQ(label->hAlign, host::HAlign::Left);
    // The button covers x 90 to 990 and y 520 to 670, so the label is inset by 80 on the left, 60
    // on the right and 10 above and below.
    EXPECT_EQ(label->WorldRect(), (host::Rect{170, 530, 760, 130})) << "inset inside its button";

    auto* window = b.Bind<host::Image>("settingsWindow");
    ASSERT_TRUE(window);
    EXPECT_FALSE(window->Active());
    EXPECT_TRUE(window->blocksInput);
    ASSERT_NE(b.BindAnimator("settingsWindow"), nullptr);
    // The layout leaves the window inactive, and its animator starts in the state that matches.
    EXPECT_EQ(window->GetAnimator()->CurrentState(), "Hidden");
    auto* nick = b.Bind<host::InputField>("nickname");
    ASSERT_TRUE(nick);
    EXPECT_EQ(nick->characterLimit, 12);
    EXPECT_FALSE(nick->multiLine);
    EXPECT_EQ(nick->placeholder, "Your name");
    auto* rain = b.Bind<host::ParticleEffect>("moneyRain");
    ASSERT_TRUE(rain);
    EXPECT_EQ(rain->kind, host::ParticleEffect::Kind::Money);
    EXPECT_EQ(rain->seed, 7u);
    EXPECT_TRUE(b.Ok()) << b.ErrorText();

    EXPECT_TRUE(r.styles.count("answer"));
    EXPECT_TRUE(r.styles.count("title"));
}

TEST(Layout, ScrollGridCellTemplateBuildsCellsOnDemand) {
    host::LayoutResult r = Layout::Load(Fixtures(), "fixture_menu", &Animators());
    ASSERT_TRUE(r.Ok()) << r.error;
    Binder b(*r.root, "fixture_menu");
    auto* grid = b.Bind<host::ScrollGrid>("avatars");
    ASSERT_TRUE(grid);
    std::vector<int> drawn;
    // Set before the cell count, as SetCellCount draws the visible cells at once and needs the
    // callback by then.
    grid->drawCell = [&](int index, host::Element& cell) {
        drawn.push_back(index);
        cell.FindAs<host::Label>("price")->SetText(std::to_string(index * 100));
    };
    // Only cells that can be seen are built: two rows of 320 fill the height, a third can show
    // when scrolled part way, and at three to a row that makes 9 of the 20.
    grid->SetCellCount(20);
    // 640 high, rows of 320: rows 0..2 can show, 9 cells.
    EXPECT_EQ(grid->PooledCells(), 9u);
    EXPECT_EQ(drawn, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(grid->Children()[4]->FindAs<host::Label>("price")->Text(), "400");
    EXPECT_EQ(grid->Children()[0]->GetAnimator(), nullptr);
}

// Direct children only, in order, since the checks below are about which names appear and where.
std::vector<std::string> ChildNames(const host::Element& e) {
    std::vector<std::string> names;
    for (auto& c : e.Children()) names.push_back(c->Name());
    return names;
}

TEST(Layout, TemplatesArePlacedWithTheirOwnNamesAndOverrides) {
    host::LayoutResult r = Layout::Load(Fixtures(), "fixture_templates", &Animators());
    ASSERT_TRUE(r.Ok()) << r.error;
    host::Element& quiz = *r.root;
    EXPECT_EQ(ChildNames(quiz),
              (std::vector<std::string>{"answerAButton", "answerBButton", "lastAnswer", "ladder"}));

    Binder b(quiz, "fixture_templates");
    auto* a = b.Bind<host::Button>("answerAButton");
    auto* bb = b.Bind<host::Button>("answerBButton");
    auto* last = b.Bind<host::Button>("lastAnswer");
    ASSERT_TRUE(a && bb && last) << b.ErrorText();
    // Names inside a template are built from the id of the placement: answerA gives answerALetter,
    // answerAText and answerABadge.
    EXPECT_EQ(ChildNames(*a),
              (std::vector<std::string>{"answerALetter", "answerAText", "answerABadge"}));
    EXPECT_EQ(ChildNames(*bb), (std::vector<std::string>{"answerBLetter", "answerBText",
                                                         "answerBBadge", "answerBGlow"}))
        << "the placement's children follow the template's";
    EXPECT_EQ(ChildNames(*last),
              (std::vector<std::string>{"answerCLetter", "answerCText", "answerCBadge"}))
        << "a name renames the root only; the id names what is inside";

    // A placed rect keeps the template's anchor and size.
    EXPECT_EQ(a->WorldRect(), (host::Rect{90, 900, 900, 150}));
    // Only the vertical position differs: 900, 1070 and 1240 are 170 apart, which leaves 20
    // between buttons 150 high.
    EXPECT_EQ(bb->WorldRect(), (host::Rect{90, 1070, 900, 150}));
    EXPECT_EQ(last->WorldRect(), (host::Rect{90, 1240, 900, 150}));
    EXPECT_EQ(a->shape, host::Shape::Lozenge);
    EXPECT_EQ(a->layoutActions, (std::vector<std::string>{"Quiz.Choose(1)"}));
    EXPECT_EQ(bb->layoutActions, (std::vector<std::string>{"Quiz.Choose(2)"}));
    // The third copy has no action, so those given to the first two did not leak into the
    // template.
    EXPECT_TRUE(last->layoutActions.empty());

    // "set" reaches elements inside, nested templates included, and touches one copy only.
    auto* letterA = b.Bind<host::Label>("answerALetter");
    auto* letterB = b.Bind<host::Label>("answerBLetter");
    auto* letterC = b.Bind<host::Label>("answerCLetter");
    ASSERT_TRUE(letterA && letterB && letterC) << b.ErrorText();
    EXPECT_EQ(letterA->Text(), "A:");
    EXPECT_EQ(letterA->fontSize, 48);
    EXPECT_EQ(letterB->Text(), "B:");
    EXPECT_EQ(letterB->fontSize, 40) << "a style given in a set";
    EXPECT_EQ(letterC->Text(), "?");
    // The letter starts 70 right of the button's left edge and 925 - 900 = 25 below its top, which
    // is (150 - 100) / 2, so it is centred in height.
    EXPECT_EQ(letterA->WorldRect(), (host::Rect{160, 925, 90, 100}));
    // Ids build up through nesting: the badge inside answerA goes by answerABadge, and its own
    // mark adds Mark to that.
    auto* markA = b.Bind<host::Label>("answerABadge/answerABadgeMark");
    auto* markB = b.Bind<host::Label>("answerBBadge/answerBBadgeMark");
    ASSERT_TRUE(markA && markB) << b.ErrorText();
    EXPECT_EQ(markA->Text(), "x2");
    EXPECT_EQ(markB->Text(), "!");
    EXPECT_FALSE(b.Bind<host::Image>("answerBBadge")->Active());

    // A template of an included file, with that file's styles.
    auto* row2 = b.Bind<host::Image>("row2");
    // Bind takes a bare name from deep in the tree as well as a path, and the path may start below
    // the root, here at row1.
    auto* row1No = b.Bind<host::Label>("row1/row1No");
    auto* row1Money = b.Bind<host::Label>("row1/row1Money");
    ASSERT_TRUE(row2 && row1No && row1Money) << b.ErrorText();
    EXPECT_EQ(row2->WorldRect(), (host::Rect{140, 100, 800, 80}));
    EXPECT_EQ(b.Bind<host::Label>("row2No")->Text(), "2");
    EXPECT_EQ(row1No->Text(), "1");
    EXPECT_EQ(row1No->fontSize, 40);
    EXPECT_EQ(row1Money->hAlign, host::HAlign::Right);
    EXPECT_EQ(row1Money->WorldRect(), (host::Rect{480, 200, 400, 60}));
    EXPECT_TRUE(b.Ok()) << b.ErrorText();
}

TEST(Binder, MissingAndMistypedElementsAreNamed) {
    host::LayoutResult r = Layout::Load(Fixtures(), "fixture_menu", &Animators());
    ASSERT_TRUE(r.Ok()) << r.error;
    // The name given here goes into the messages and need not be that of the loaded layout: menu,
    // not fixture_menu.
    Binder b(*r.root, "menu");
    EXPECT_NE(b.Bind<host::Label>("title"), nullptr);
    EXPECT_EQ(b.Bind<host::Label>("scoreText"), nullptr);
    // A wrong type gives null just as a missing element does, and only the message tells them
    // apart.
    EXPECT_EQ(b.Bind<host::Button>("bankText"), nullptr);
    EXPECT_EQ(b.BindAnimator("title"), nullptr);
    EXPECT_EQ(b.Bind<host::Label>("classicButton/nothing"), nullptr);
    EXPECT_FALSE(b.Ok());
    EXPECT_EQ(b.Errors(), (std::vector<std::string>{
                              "layout 'menu': element 'scoreText' is missing",
                              "layout 'menu': element 'bankText' is a Label, expected Button",
                              "layout 'menu': element 'title' has no animator",
                              "layout 'menu': element 'classicButton/nothing' is missing",
                          }));
}

// A presenter of the main menu, as a scene would build it.
class MenuPresenter : public host::Component {
 public:
    // These point into the scene's element tree and own nothing. A failed Bind leaves null: in the
    // test below the layout calls its label bank, so bankText is not found.
    host::Label* bankText = nullptr;
    host::Button* playButton = nullptr;
};

TEST(Binder, AMissingElementFailsTheSceneBuildNamingIt) {
    testing::TestHost t;
    // Earlier tests may have logged layout errors too, so the list is emptied for the check at the
    // end to speak for this scene alone.
    host::Log::ClearRecent();
    // Starts as true so that the false expected later proves that Report ran and refused.
    bool built = true;
    const auto source =
        Memory({{"screens/menu", R"({"root": {"name": "Menu", "rect": {"anchor": "stretch"},
        "children": [{"name": "bank", "type": "Label"}, {"name": "playButton", "type": "Button"}]}})"}});
    t.NewScene("Game", [&](host::Scene& scene) {
        // LoadInto is given menu and asks the source for screens/menu, which is why the key above
        // has the prefix.
        host::Element* menu = Layout::LoadInto(scene.Root(), source, "menu");
        ASSERT_NE(menu, nullptr);
        auto& presenter = scene.Add<MenuPresenter>("MenuUI");
        Binder b(*menu, "menu");
        presenter.bankText = b.Bind<host::Label>("bankText");
        presenter.playButton = b.Bind<host::Button>("playButton");
        // Report answers for the Binds made so far, so it has to come after the last of them.
        built = b.Report();
    });
    EXPECT_FALSE(built);
    EXPECT_TRUE(host::Log::Contains("[Layout] layout 'menu': element 'bankText' is missing"));
}

TEST(Binder, ActionsAreWiredToTheEngineByTheirText) {
    testing::TestHost t;
    std::vector<std::string> calls;
    // Registered before binding, since BindActions reports names the engine does not know. The
    // layout's text MainMenu.ChooseGameMode(classic) is split into this name and an argument list
    // holding "classic"; at(0) would throw on an empty list.
    t.Engine().RegisterAction("MainMenu.ChooseGameMode", [&](const std::vector<std::string>& args) {
        calls.push_back(args.at(0));
    });
    host::LayoutResult r = Layout::Load(Fixtures(), "fixture_menu", &Animators());
    ASSERT_TRUE(r.Ok()) << r.error;
    Binder b(*r.root, "fixture_menu");
    b.BindActions(t.Engine());
    EXPECT_TRUE(b.Ok()) << b.ErrorText();
    auto* classic = r.root->FindAs<host::Button>("classicButton");
    ASSERT_TRUE(classic);
    EXPECT_TRUE(classic->onClick.Holds("MainMenu.ChooseGameMode(classic)"))
        << "the console finds it by its text";
    classic->onClick.Invoke();
    r.root->FindAs<host::Button>("timeButton")->onClick.Invoke();
    EXPECT_EQ(calls, (std::vector<std::string>{"classic", "time"}));
    // The listener is recognised as already there, so a click still calls the operation once.
    b.BindActions(t.Engine());
    EXPECT_EQ(classic->onClick.Count(), 1u) << "binding twice adds nothing";

    // An engine without this operation: the two buttons give one error each, and these go to the
    // new Binder, not to b.
    testing::TestHost bare;
    Binder unbound(*r.root, "fixture_menu");
    unbound.BindActions(bare.Engine());
    ASSERT_EQ(unbound.Errors().size(), 2u);
    EXPECT_EQ(unbound.Errors()[0],
              "layout 'fixture_menu': button 'classicButton' calls unknown operation "
              "'MainMenu.ChooseGameMode'");
}

TEST(Layout, BrokenLayoutsFailNamingTheCauseAndLeaveTheParentAlone) {
    struct Case {
        const char* what;
        std::map<std::string, std::string> files;
        const char* error;
    };
    const std::string ok = R"({"root": {"name": "part", "type": "Label"}})";
    // Each entry breaks one rule, and error is the part of the message that names the place and
    // the cause. In the cycle entries the parts refer to each other: m includes a and a includes
    // m; template a uses b and b uses a, and there the message carries the whole chain of
    // placements. The last entry shows that a cell template is checked at load, before any cell is
    // asked for.
    const Case cases[] = {
        {"no file", {}, "layout 'm': file screens/m not found"},
        {"not JSON", {{"screens/m", "{"}}, "layout 'm': not valid JSON"},
        {"no root", {{"screens/m", "{}"}}, "layout 'm': no \"root\" element"},
        {"misspelt field",
         {{"screens/m",
           R"({"root": {"name": "top", "children": [{"name": "title", "type": "Label", "colour": "#FFFFFFFF"}]}})"}},
         "layout 'm': element 'title': unknown field \"colour\" for a Label"},
        {"unknown type",
         {{"screens/m", R"({"root": {"name": "x", "type": "Slider"}})"}},
         "layout 'm': element 'x': unknown type \"Slider\""},
        {"bad colour",
         {{"screens/m", R"({"root": {"name": "x", "type": "Image", "color": "gold"}})"}},
         "layout 'm': element 'x': bad value \"gold\" for \"color\""},
        {"bad anchor",
         {{"screens/m", R"({"root": {"name": "x", "rect": {"anchor": "middle"}}})"}},
         "layout 'm': element 'x': unknown anchor \"middle\""},
        {"unknown style",
         {{"screens/m", R"({"root": {"name": "x", "style": "gold"}})"}},
         "layout 'm': element 'x': unknown style 'gold'"},
        {"missing include",
         {{"screens/m", R"({"root": {"name": "x", "children": [{"include": "part"}]}})"}},
         "layout 'm': include 'part' not found"},
        {"include cycle",
         {{"screens/m", R"({"root": {"include": "a"}})"},
          {"screens/a", R"({"root": {"include": "m"}})"}},
         "include cycle through 'm'"},
        {"unknown animator",
         {{"screens/m", R"({"root": {"name": "x", "animator": "spin"}})"}},
         "layout 'm': element 'x': unknown animator \"spin\""},
        {"malformed action",
         {{"screens/m", R"({"root": {"name": "b", "type": "Button", "action": "Menu.Go(x"}})"}},
         "layout 'm': element 'b': malformed action \"Menu.Go(x\""},
        {"nameless child",
         {{"screens/m", R"({"root": {"name": "x", "children": [{"type": "Label"}]}})"}},
         "layout 'm': an element has no name (type \"Label\")"},
        {"cell on a non-grid",
         {{"screens/m", R"({"root": {"name": "x", "cell": {"name": "c"}}})"}},
         "layout 'm': element 'x': only a ScrollGrid has a \"cell\""},
        {"unknown template",
         {{"screens/m", R"({"root": {"name": "x", "children": [{"use": "answr", "id": "a"}]}})"}},
         "layout 'm': element 'a': unknown template 'answr'"},
        {"set of an element the template lacks",
         {{"screens/m",
           R"({"templates": {"row": {"name": "{id}", "children": [{"name": "{id}No", "type": "Label"}]}},
               "root": {"name": "x", "children": [{"use": "row", "name": "row1", "set": {"row1Text": {"text": "1"}}}]}})"}},
         "layout 'm': element 'row1': set: template 'row' has no element 'row1Text'"},
        {"set renaming an element",
         {{"screens/m",
           R"({"templates": {"row": {"name": "{id}", "children": [{"name": "{id}No", "type": "Label"}]}},
               "root": {"name": "x", "children": [{"use": "row", "name": "row1", "set": {"row1No": {"name": "n"}}}]}})"}},
         "layout 'm': element 'row1': set 'row1No': may not change \"name\""},
        {"placement retyping its template",
         {{"screens/m",
           R"({"templates": {"chip": {"name": "{id}", "type": "Label"}},
               "root": {"name": "x", "children": [{"use": "chip", "name": "c", "type": "Image"}]}})"}},
         "layout 'm': element 'c': a placement may not change \"type\""},
        {"template cycle",
         {{"screens/m",
           R"({"include": "part", "root": {"name": "x", "children": [{"use": "a"}]}})"},
          {"screens/part",
           R"({"templates": {"a": {"name": "a", "children": [{"use": "b"}]}, "b": {"name": "b", "children": [{"use": "a"}]}}})"}},
         "layout 'm': element 'a': template 'a' of 'part': element 'b': template 'b' of 'part': "
         "element 'a': template cycle through 'a'"},
        {"bad cell template",
         {{"screens/m",
           R"({"root": {"name": "g", "type": "ScrollGrid", "cell": {"name": "c", "type": "Label", "size": 3}}})"}},
         "element 'c': unknown field \"size\""},
    };
    for (const Case& c : cases) {
        // A new parent for each case, so any child found in it was put there by this failed load.
        host::Element parent("Root");
        std::string error;
        auto files = c.files;
        // A well-formed file that no case refers to. Its key differs from screens/part, so the
        // missing include still finds nothing.
        files.emplace("screens/part_ok", ok);
        EXPECT_EQ(Layout::LoadInto(parent, Memory(files), "m", &Animators(), &error), nullptr)
            << c.what;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
        EXPECT_TRUE(parent.Children().empty()) << c.what;
    }
}

TEST(Layout, ApplyStyleRestylesAnElementOrRefusesAsAWhole) {
    host::LayoutResult r = Layout::Load(Fixtures(), "fixture_menu", &Animators());
    ASSERT_TRUE(r.Ok()) << r.error;
    auto* classic = r.root->FindAs<host::Button>("classicButton");
    ASSERT_TRUE(classic);
    // The block holds fields directly, with no style name, and the nested outline is merged field
    // by field: its color is given, while its width is not and stays at 6.
    ASSERT_TRUE(Layout::ApplyStyle(*classic,
                                   R"({"color": "#1F7A3AFF", "outline": {"color": "#FFFFFFFF"}})"));
    EXPECT_EQ(classic->GetColor().ToHex(), "#1F7A3AFF");
    EXPECT_EQ(classic->outlineColor.ToHex(), "#FFFFFFFF");
    EXPECT_EQ(classic->outlineWidth, 6) << "fields not in the block stay";

    std::string error;
    // The color alone would be accepted and stands first, so this shows that one unknown field
    // keeps the whole block from being applied.
    EXPECT_FALSE(Layout::ApplyStyle(*classic, R"({"color": "#000000FF", "text": "no"})", &error));
    EXPECT_NE(error.find("unknown field \"text\" for a Button"), std::string::npos) << error;
    EXPECT_EQ(classic->GetColor().ToHex(), "#1F7A3AFF") << "a refused block changes nothing";
    // Children are not a matter of style, and a block must be a JSON object, so an array is
    // refused too.
    EXPECT_FALSE(Layout::ApplyStyle(*classic, R"({"children": []})", &error));
    EXPECT_FALSE(Layout::ApplyStyle(*classic, "[1]", &error));
}

TEST(Layout, ElementListGetsAContainerNamedAfterTheLayout) {
    auto source = Memory(
        {{"screens/hud", R"({"elements": [{"name": "a", "type": "Label"}, {"name": "b"}]})"}});
    host::Element parent("Root");
    host::Element* hud = Layout::LoadInto(parent, source, "hud");
    ASSERT_NE(hud, nullptr);
    // With a list in place of a root the elements need a parent, and the one made for them takes
    // the layout's name and fills the default frame of 1080 by 1920.
    EXPECT_EQ(hud->Name(), "hud");
    EXPECT_EQ(hud->Children().size(), 2u);
    EXPECT_EQ(hud->WorldRect(), (host::Rect{0, 0, 1080, 1920}));
}

}  // namespace
