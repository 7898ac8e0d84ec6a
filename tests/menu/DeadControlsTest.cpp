#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "game/GameLogic.h"
#include "game/GameUI.h"
#include "host/animator.h"
#include "host/engine.h"
#include "menu/MenuFixture.h"
#include "platform/testing/FakeSpeech.h"

namespace {

using menu_test::MenuScene;

// What a player can see of the scene and of what it did to the device: every shown
// element with its text, usability and animation state, the stores' switches, the links,
// quits and restarts asked for, and the scene itself.
std::string Seen(MenuScene& m) {
    std::string out;
    auto visit = [&](auto& self, const host::Element& e) -> void {
        if (!e.ActiveInHierarchy()) return;
        out += e.Name();
        if (const auto* l = dynamic_cast<const host::Label*>(&e)) out += "'" + l->Text() + "'";
        if (const auto* f = dynamic_cast<const host::InputField*>(&e)) out += "'" + f->Text();
        if (const auto* b = dynamic_cast<const host::Button*>(&e))
            out += b->IsInteractable() ? "+" : "-";
        if (const host::Animator* a = e.GetAnimator()) out += "@" + a->CurrentState();
        out += ";";
        for (const auto& child : e.Children()) self(self, *child);
    };
    host::Scene* scene = m.t.CurrentScene();
    out += scene ? scene->Name() + "|" : "no scene|";
    if (scene) visit(visit, scene->Root());
    for (const char* key : {"sound", "timeMode", "animation", "screenSleep"})
        out += std::string(key) + "=" + m.t.prefs->GetString(key) + ";";
    for (const char* key : {"insurance", "progressAnimation"})
        out += std::string(key) + "=" + std::to_string(m.t.prefs->GetInt(key, -1)) + ";";
    out += "quits=" + std::to_string(m.t.app->QuitCount());
    out += " links=" + std::to_string(m.t.app->OpenedUrls().size());
    out += " editions=" + std::to_string(m.t.app->SwitchedEditions().size());
    return out;
}

// The buttons a player can press on a screen: shown and usable.
std::vector<host::Button*> PressableUnder(host::Element& root) {
    std::vector<host::Button*> found;
    auto visit = [&](auto& self, host::Element& e) -> void {
        if (!e.ActiveInHierarchy()) return;
        if (auto* b = dynamic_cast<host::Button*>(&e); b && b->Interactable()) found.push_back(b);
        for (const auto& child : e.Children()) self(self, *child);
    };
    visit(visit, root);
    return found;
}

void InAGame(MenuScene& m) {
    // Reading a question aloud takes seconds, as a real voice does: the speaker shows it.
    m.t.speech->SetAutoComplete(false);
    m.Press("playButton");
    m.t.Advance(0.5);
    m.Press("classicButton");
    m.t.Advance(4);
    if (m.ui->tutorial.shown) m.ui->ShowTutorial(false);
}

struct Screen {
    const char* name;
    const char* root;  // the layout's root element
    std::function<void(MenuScene&)> reach;
    std::vector<std::string> mustBePressable;
    std::vector<std::string> mustBeHidden;  // until their features work
};

const std::vector<Screen>& Screens() {
    static const std::vector<Screen> screens = {
        {"menu",
         "Menu",
         [](MenuScene&) {},
         {"playButton", "dailyButton", "duelButton", "settingsButton", "langButton", "statsButton",
          "quitButton", "leaderboardButton", "menuShareButton"},
         {}},
        {"game screen",
         "Game",
         InAGame,
         {"menuButton", "moneyButton", "tutorialButton", "fiftyButton", "zalButton", "callButton",
          "shareButton", "readQuestionButton"},
         {}},
    };
    return screens;
}

// Every visible, usable button of the menu and of the game screen has actions that the
// scene knows, and pressing it changes what the player sees (or the device: a link, a quit).
class DeadControlsOn : public ::testing::TestWithParam<size_t> {};

TEST_P(DeadControlsOn, EveryPressableButtonDoesSomethingAPlayerSees) {
    const Screen& screen = Screens()[GetParam()];
    SCOPED_TRACE(screen.name);
    std::vector<std::string> names;
    {
        MenuScene probe;
        probe.Edition("EN");
        screen.reach(probe);
        probe.t.Advance(1);
        host::Element* root = probe.t.CurrentScene()->Root().Find(screen.root);
        ASSERT_NE(root, nullptr);
        for (host::Button* b : PressableUnder(*root)) {
            names.push_back(b->Name());
            EXPECT_GT(b->onClick.Count(), 0u) << b->Name() << " has no action";
            for (const std::string& action : b->layoutActions) {
                std::string op;
                std::vector<std::string> args;
                ASSERT_TRUE(host::Engine::ParseCall(action, op, args)) << action;
                EXPECT_TRUE(probe.t.Engine().HasAction(op)) << b->Name() << ": " << action;
            }
        }
        for (const std::string& must : screen.mustBePressable)
            EXPECT_NE(std::find(names.begin(), names.end(), must), names.end()) << must;
        for (const std::string& hidden : screen.mustBeHidden) {
            host::Element* e = root->Find(hidden);
            ASSERT_NE(e, nullptr) << hidden;
            EXPECT_FALSE(e->ActiveInHierarchy()) << hidden << " shows but does nothing yet";
        }
        // Left alone, the screen stays as it is: a change below is the press's.
        const std::string still = Seen(probe);
        probe.t.Advance(1);
        ASSERT_EQ(Seen(probe), still) << "the screen is not settled";
    }
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        MenuScene m;
        m.Edition("EN");
        screen.reach(m);
        m.t.Advance(1);
        const std::string before = Seen(m);
        std::string error;
        ASSERT_TRUE(m.t.Engine().Tap(name, &error)) << error;
        m.t.Advance(1);
        EXPECT_NE(Seen(m), before) << name << " changed nothing a player sees";
    }
}

// One screen per case, so the sanitizer build keeps each well inside the time limit.
INSTANTIATE_TEST_SUITE_P(MenuAndGameScreen, DeadControlsOn,
                         ::testing::Range(size_t{0}, Screens().size()));

// What DUEL's press changes is the duel's search alert over the menu, saying what it does
// and offering the way out.
TEST(DeadControls, DuelOpensTheSearchAlert) {
    MenuScene m;
    m.Edition("EN");
    std::string error;
    ASSERT_TRUE(m.t.Engine().Tap("duelButton", &error)) << error;
    m.t.Advance(1);
    EXPECT_TRUE(m.Shown("mpAlert"));
    auto* text = m.t.CurrentScene()->Root().FindAs<host::Label>("mpStatusText");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->Text(), Localisation::_instance->GetLocalisedValue("searchingOpponentsLabel"));
    host::Element* cancel = m.t.CurrentScene()->Root().Find("mpCancelConnectionButton");
    ASSERT_NE(cancel, nullptr);
    EXPECT_TRUE(cancel->ActiveInHierarchy());
}

}  // namespace
