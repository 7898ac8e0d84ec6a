// The largest text size on every screen of the game scene, in every edition: each label,
// measured by the real renderer at the size it may be drawn at, stays inside its box; the
// edition's longest question and answers are drawn grown, never smaller than at the normal
// size; no two controls a tap can reach overlap, and the game screen's parts
// (the bar, the timer or the duel's plates, the question, the answers, the lifelines) keep
// clear of each other. The pictures stay in $VELQUOR_ACCESS_SHOTS when it is set.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "MenuFixture.h"
#include "duel/MultiplayerLogic.h"
#include "duel/MultiplayerUI.h"
#include "engagement/ConsentSystem.h"
#include "game/GameUI.h"
#include "host/engine.h"
#include "host/layout.h"
#include "platform/desktop/SdlScreen.h"
#include "progression/DailyRewardSingleton.h"
#include "support/PictureEditions.h"
#include "support/TextsFit.h"

namespace {

namespace fs = std::filesystem;
using menu_test::MenuScene;
using test_support::ExpectTextsFit;

desktop::SdlScreen& Screen() {
    static desktop::SdlScreen screen([] {
        desktop::SdlScreenOptions o;
        o.headless = true;
        o.width = 540;
        o.height = 960;
        o.dataFolders = {VELQUOR_GEN_DATA_DIR, VELQUOR_SOURCE_DATA_DIR};
        return o;
    }());
    return screen;
}

size_t Characters(const std::string& text) {
    return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// The edition's longest question and its four longest answers, by characters.
struct Longest {
    std::string question;
    std::vector<std::string> answers;
};

Longest LongestOf(const std::string& code) {
    const nlohmann::json db =
        nlohmann::json::parse(menu_test::DataFile("Databases/" + code + ".json"));
    Longest out;
    std::vector<std::string> answers;
    for (const auto& q : db["questions"]) {
        const std::string text = q["q"].get<std::string>();
        if (Characters(text) > Characters(out.question)) out.question = text;
        for (const char* key : {"a1", "a2", "a3", "a4"})
            answers.push_back(q[key].get<std::string>());
    }
    std::sort(answers.begin(), answers.end(), [](const std::string& a, const std::string& b) {
        return Characters(a) > Characters(b);
    });
    answers.resize(4);
    out.answers = answers;
    return out;
}

bool Apart(const host::Rect& a, const host::Rect& b) {
    return a.x + a.w <= b.x || b.x + b.w <= a.x || a.y + a.h <= b.y || b.y + b.h <= a.y;
}

bool Within(const host::Element& e, const host::Element& ancestor) {
    for (const host::Element* p = &e; p; p = p->Parent())
        if (p == &ancestor) return true;
    return false;
}

// The shown elements of a screen that are drawn over one another: none of `names` may cover
// another.
void ExpectApart(const host::Element& root, const std::vector<std::string>& names,
                 const std::string& where) {
    std::vector<const host::Element*> shown;
    for (const std::string& name : names) {
        const host::Element* e = root.Find(name);
        ASSERT_NE(e, nullptr) << name;
        if (e->ActiveInHierarchy()) shown.push_back(e);
    }
    for (size_t i = 0; i < shown.size(); ++i)
        for (size_t j = i + 1; j < shown.size(); ++j)
            EXPECT_TRUE(Apart(shown[i]->WorldRect(), shown[j]->WorldRect()))
                << where << ": " << shown[i]->Name() << " overlaps " << shown[j]->Name();
}

// What a tap can reach on a screen as it stands: the controls of its topmost shown window
// that takes the input, or of the whole screen when none is open.
const host::Element& TopLayer(const host::Element& screen) {
    const host::Element* top = &screen;
    std::function<void(const host::Element&)> walk = [&](const host::Element& e) {
        if (!e.Active()) return;
        if (e.blocksInput && &e != &screen) top = &e;
        for (const auto& c : e.Children()) walk(*c);
    };
    walk(screen);
    return *top;
}

// No two controls a tap can reach overlap, so every one of them is pressed where it is drawn.
void ExpectControlsApart(const host::Element& screen, const std::string& where) {
    const host::Element& layer = TopLayer(screen);
    std::vector<const host::Element*> controls;
    std::function<void(const host::Element&)> walk = [&](const host::Element& e) {
        if (!e.Active()) return;
        if (e.Interactable()) controls.push_back(&e);
        for (const auto& c : e.Children()) walk(*c);
    };
    walk(layer);
    for (size_t i = 0; i < controls.size(); ++i)
        for (size_t j = i + 1; j < controls.size(); ++j) {
            const host::Element &a = *controls[i], &b = *controls[j];
            if (Within(a, b) || Within(b, a)) continue;
            EXPECT_TRUE(Apart(a.WorldRect(), b.WorldRect()))
                << where << ": " << a.Path() << " overlaps " << b.Path();
        }
}

// The label's text is drawn grown: it fits its box at a size from the full grown size down
// to no less than the layout's own, so a player who chose the largest text never sees it
// smaller than at the normal size. The size it is drawn at is logged.
void ExpectDrawnGrown(const host::Element& root, const std::string& name,
                      const std::string& where) {
    const auto* l = dynamic_cast<const host::Label*>(root.Find(name));
    ASSERT_NE(l, nullptr) << name;
    const host::Label::FontSizes sizes = l->DrawnFontSizes();
    EXPECT_FLOAT_EQ(sizes.preferred, l->fontSize * host::kLargestTextScale) << where << " " << name;
    const host::Rect r = l->WorldRect();
    float drawn = 0;
    for (float size = std::floor(sizes.preferred); size >= l->fontSize && drawn == 0; --size) {
        const host::TextSize m = Screen().MeasureText(l->font, size, l->Text(), r.w);
        if (m.width <= r.w + 1 && m.height <= r.h + 1) drawn = size;
    }
    EXPECT_GT(drawn, 0) << where << ": " << name << " '" << l->Text()
                        << "' does not fit its box at " << l->fontSize << " or more";
    std::printf("%s %s drawn at %.0f (grown %.0f, normal %.0f)\n", where.c_str(), name.c_str(),
                drawn, sizes.preferred, l->fontSize);
}

class LargestText : public ::testing::TestWithParam<std::string> {
 protected:
    void TearDown() override { host::SetTextScale(1.0f); }
};

TEST_P(LargestText, EveryScreenKeepsItsTextsInsideTheirBoxes) {
    const std::string code = GetParam();
    MenuScene s([](testing::TestHost& t) {
        t.prefs->SetString("textSize", "largest");
        t.prefs->SetInt("firstTime", 1);
        t.adNetwork->SetLoadsFill(false);
    });
    s.Edition(code);
    ASSERT_FLOAT_EQ(host::TextScale(), host::kLargestTextScale);
    host::Element& root = s.t.CurrentScene()->Root();
    const char* shots = std::getenv("VELQUOR_ACCESS_SHOTS");
    auto check = [&](const std::string& name) {
        s.t.Advance(1.0);
        ExpectTextsFit(Screen(), root, code + " " + name);
        ASSERT_TRUE(Screen().Render(root, true)) << name;
        if (shots) {
            fs::create_directories(shots);
            Screen().SaveScreenshot((fs::path(shots) / (code + "_" + name + ".png")).string());
        }
    };
    auto call = [&](const char* action) {
        std::string why;
        ASSERT_TRUE(s.t.Engine().CallAction(action, &why)) << why;
    };

    check("menu");
    ExpectControlsApart(*root.Find("Menu"), code + " menu");
    s.Press("settingsButton");
    check("settings");
    ExpectControlsApart(*root.Find("Menu"), code + " settings");
    s.Press("accessButton");
    check("access");
    ExpectControlsApart(*root.Find("Menu"), code + " text and motion");
    EXPECT_GT(root.Find("textSizeButton")->WorldRect().h, 112) << "its row grew with its text";
    s.Press("accessClose");
    s.Press("settingsClose");
    call("AchievementsWindow.Show(true)");
    check("achievements");
    call("AchievementsWindow.Show(false)");
    call("AvatarHolder.ShowAvatarsSHop(true)");
    check("shop");
    call("AvatarHolder.ShowAvatarsSHop(false)");
    call("Roulette.ShowRouletteWindow");
    check("wheel");
    call("Roulette.CloseRouletteWindow");
    auto* daily = s.t.CurrentScene()->Get<DailyRewardSingleton>();
    ASSERT_NE(daily, nullptr);
    daily->dayNo = 7;
    daily->ShowReward();
    check("daily");
    root.Find("dailyRewardWindow")->GetAnimator()->SetTrigger("Hide");

    // A question of the edition's longest texts, an answer chosen, then the ladder window.
    const Longest longest = LongestOf(code);
    s.Start("classic");
    s.t.Advance(1.0);
    s.ui->ShowTutorial(false);
    s.ui->ShowQuestion(longest.question, longest.answers[0], longest.answers[1], longest.answers[2],
                       longest.answers[3]);
    check("question");
    ExpectDrawnGrown(root, "questionText", code);
    for (const char* answer : {"answerAText", "answerBText", "answerCText", "answerDText"})
        ExpectDrawnGrown(root, answer, code);
    ExpectControlsApart(*root.Find("Game"), code + " question");
    const std::vector<std::string> game = {
        "topBar",        "gameIconObj",   "timerObj",      "mpInGameUI",    "questionPanel",
        "answerAButton", "answerBButton", "answerCButton", "answerDButton", "lifelinesRow"};
    ExpectApart(root, game, code + " question");
    // The time mode's clock takes the ring's place.
    const host::Rect clock = root.Find("timerObj")->WorldRect();
    for (const char* beside : {"topBar", "questionPanel"})
        EXPECT_TRUE(Apart(clock, root.Find(beside)->WorldRect())) << code << " clock, " << beside;
    s.ui->HighlightAnswer(s.logic->correctAnswer, 0);
    check("chosen");
    s.ui->ShowMoneyProgress();
    check("ladder");
    s.ui->HideProgress();
    s.ui->GoMenu();
    s.t.Advance(1.0);
    // A duel under way, the opponent found.
    s.mp->StartMP();
    s.t.Advance(11);
    s.mpUI->ShowOpponentUI("Player77777", 42, 99);
    check("duel");
    ExpectControlsApart(*root.Find("Game"), code + " duel");
    ExpectApart(root, game, code + " duel");
}

// The loading screen, the first drawn, at the largest text size.
TEST(LargestTextLoading, TheLoadingScreenKeepsItsTextsInside) {
    host::SetTextScale(host::kLargestTextScale);
    auto source = [](std::string_view path) {
        return menu_test::ReadFile(std::string(VELQUOR_SOURCE_DATA_DIR) + "/" + std::string(path) +
                                   ".json");
    };
    host::LayoutResult r = host::Layout::Load(source, "loading", &game_wiring::ShippedAnimators());
    ASSERT_TRUE(r.Ok()) << r.error;
    host::Element frame("Root");
    host::Element& screen = frame.AddChild(std::move(r.root));
    auto* text = screen.FindAs<host::Label>("loadingText");
    ASSERT_NE(text, nullptr);
    for (const std::string& code : test_support::PictureEditions()) {
        text->SetText(ConsentSystem::LoadingCaption(code));
        EXPECT_FALSE(text->Text().empty()) << code;
        ExpectTextsFit(Screen(), screen, "loading " + code);
    }
    host::SetTextScale(1.0f);
}

INSTANTIATE_TEST_SUITE_P(Editions, LargestText,
                         ::testing::ValuesIn(test_support::PictureEditions()),
                         [](const auto& info) { return info.param; });

}  // namespace
