// The largest text size on every screen of the game scene, in every edition: each label,
// measured by the real renderer at the size it may be drawn at, stays inside its box, the
// longest question and answers of the edition included, and the rows that grow with their
// text keep clear of each other. The pictures stay in $VELQUOR_ACCESS_SHOTS when it is set.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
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

// No two shown buttons side by side under `panel` overlap.
void ExpectRowsApart(const host::Element& panel, const std::string& where) {
    std::vector<const host::Element*> buttons;
    for (const auto& c : panel.Children())
        if (c->Type() == host::ElementType::Button && c->ActiveInHierarchy())
            buttons.push_back(c.get());
    for (size_t i = 0; i < buttons.size(); ++i)
        for (size_t j = i + 1; j < buttons.size(); ++j) {
            const host::Rect a = buttons[i]->WorldRect(), b = buttons[j]->WorldRect();
            const bool apart =
                a.x + a.w <= b.x || b.x + b.w <= a.x || a.y + a.h <= b.y || b.y + b.h <= a.y;
            EXPECT_TRUE(apart) << where << ": " << buttons[i]->Name() << " overlaps "
                               << buttons[j]->Name();
        }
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
    s.Press("settingsButton");
    check("settings");
    ExpectRowsApart(*root.Find("settingsPanel"), code + " settings");
    s.Press("accessButton");
    check("access");
    ExpectRowsApart(*root.Find("accessPanel"), code + " text and motion");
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
