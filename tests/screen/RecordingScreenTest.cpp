/*
 * Exercises a screen that records instead of showing: which frames count as drawn, what size a
 * text is taken to have, and how pushed input reaches a scene's elements. The first two tests call
 * the screen directly; the last goes through a test host, which has to run a frame for pushed
 * events to take effect.
 */
#include <gtest/gtest.h>

#include "host/engine.h"
#include "host/scene.h"
#include "platform/testing/RecordingScreen.h"
#include "platform/testing/TestHost.h"

namespace {

TEST(RecordingScreen, CountsFramesThatWouldBeDrawn) {
    testing::RecordingScreen screen;
    host::Element root("Root");
    auto& label = root.Add<host::Label>("title");
    EXPECT_TRUE(screen.Render(root));
    EXPECT_FALSE(screen.Render(root));
    label.SetText("Velquor");
    EXPECT_TRUE(screen.Render(root));
    EXPECT_TRUE(screen.Render(root, true));
    // The first, the changed and the forced frame count as drawn; the unchanged one is only a
    // call.
    EXPECT_EQ(screen.DrawCount(), 3);
    EXPECT_EQ(screen.RenderCalls(), 4);
    EXPECT_FALSE(screen.SaveScreenshot("/tmp/none.png"));
    ASSERT_EQ(screen.ShotRequests().size(), 1u);
}

TEST(RecordingScreen, MeasuresTextRoughlyWithWordWrap) {
    testing::RecordingScreen screen;
    struct Case {
        const char* text;
        float size, wrap;
        float width;
        int lines;
    };
    const Case cases[] = {
        {"", 40, 0, 0, 0},
        {"abcd", 40, 0, 4 * 22, 1},
        {"ab cd", 40, 0, 5 * 22, 1},
        {"ab cd", 40, 100, 2 * 22, 2},
        {"ab\ncdef", 40, 0, 4 * 22, 2},
        {"Ωμέγα", 40, 0, 5 * 22, 1},
    };
    for (const Case& c : cases) {
        host::TextSize t = screen.MeasureText(host::Font::LatoBold, c.size, c.text, c.wrap);
        EXPECT_NEAR(t.width, c.width, 0.01) << c.text;
        EXPECT_EQ(t.lines, c.lines) << c.text;
        EXPECT_NEAR(t.height, c.lines * 48.0f, 0.01) << c.text;
    }
}

TEST(RecordingScreen, PlaysBackPushedInputThroughTheEngine) {
    testing::TestHost t;
    int taps = 0;
    t.NewScene("Game", [&](host::Scene& s) {
        auto& b = s.Root().Add<host::Button>("play");
        b.size = {200, 100};
        b.onClick.AddListener("Menu.Play", [&] { ++taps; });
        auto& f = s.Root().Add<host::InputField>("name");
        f.position = {0, 400};
        f.size = {400, 100};
    });
    t.screen->PushTap(540, 960);
    t.RunFrames(1);
    EXPECT_EQ(taps, 1);
    // The field sits 400 below the centre: 960 + 400 = 1360. The tap comes before the text so that
    // the field is active when the text arrives.
    t.screen->PushTap(540, 1360);
    host::InputEvent text;
    text.type = host::InputEvent::Type::Text;
    text.text = "Ana";
    t.screen->Push(text);
    t.RunFrames(1);
    EXPECT_TRUE(t.screen->TextInputActive());
    EXPECT_EQ(t.screen->TextInputStarts(), 1);
    EXPECT_EQ(t.CurrentScene()->Root().FindAs<host::InputField>("name")->Text(), "Ana");
}

}  // namespace
