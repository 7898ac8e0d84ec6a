/*
 * Renders small element trees with SdlScreen and SdlTreePainter and reads the resulting pixels
 * back, mostly through PNG files. A typical test builds boxes and labels in the 1080 by 1920
 * design frame, calls Render, saves a shot and samples points whose colour follows from the
 * layout. Render's return value tells whether anything was drawn, which several tests use to check
 * idle frames. The mapping tests need no screen: they pass sizes or hand-made SDL events to static
 * functions. The painter tests draw one tree by two routes and compare the surfaces.
 */
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <functional>

#include "host/log.h"
#include "platform/desktop/SdlFontCache.h"
#include "platform/desktop/SdlScreen.h"
#include "platform/desktop/SdlTreePainter.h"

namespace {

namespace fs = std::filesystem;
using desktop::SdlScreen;
using host::Color;

// The process id in the name keeps test processes that run at the same time out of each other's
// files. Creating a folder that already exists is no error, so this can be called as often as
// needed.
fs::path TempDir() {
    fs::path p = fs::temp_directory_path() / ("velquor_screen_" + std::to_string(getpid()));
    fs::create_directories(p);
    return p;
}

// The shots of a run go to one folder, removed when the run ends.
class TempDirCleanup : public ::testing::Environment {
 public:
    void TearDown() override {
        // With an error code passed in, a failed removal is ignored instead of throwing out of the
        // teardown.
        std::error_code ec;
        fs::remove_all(TempDir(), ec);
    }
};
// The variable exists so that the registration runs during static initialisation, before the tests
// start. GoogleTest takes ownership of the environment and deletes it, so nothing here may do so.
const auto* const kCleanup = ::testing::AddGlobalTestEnvironment(new TempDirCleanup);

// The size is that of the output in pixels, while elements are still laid out in design units: at
// 540 by 960 a design unit is half a pixel. The temporary folder is among the data folders so that
// a test can supply pictures of its own.
desktop::SdlScreenOptions Headless(int w = 1080, int h = 1920) {
    desktop::SdlScreenOptions o;
    o.headless = true;
    o.width = w;
    o.height = h;
    o.dataFolders = {VELQUOR_GEN_DATA_DIR, VELQUOR_SOURCE_DATA_DIR, TempDir().string()};
    return o;
}

// A loaded screenshot, read pixel by pixel.
struct Shot {
    // Stays null when the file can't be loaded. The pixel readers dereference it without a check,
    // so a test has to assert it before sampling.
    SDL_Surface* s = nullptr;
    explicit Shot(const fs::path& file) : s(IMG_Load(file.string().c_str())) {}
    ~Shot() {
        if (s) SDL_FreeSurface(s);
    }
    // The surface is owned by one Shot; a copy would free it a second time.
    Shot(const Shot&) = delete;
    Shot& operator=(const Shot&) = delete;
    Color At(int x, int y) const {
        // Rows are pitch bytes apart, which may be more than three times the width. At(2, 1), for
        // example, reads the three bytes starting at pitch + 6. This holds for 24-bit RGB files
        // alone, and the caller must keep x and y inside the picture.
        const uint8_t* p = static_cast<const uint8_t*>(s->pixels) + y * s->pitch + x * 3;
        return Color{p[0], p[1], p[2], 255};
    }
    // Whether any pixel of the area differs from `c`.
    bool AnyNot(int x0, int y0, int x1, int y1, Color c) const {
        for (int y = std::max(0, y0); y < std::min(s->h, y1); ++y)
            for (int x = std::max(0, x0); x < std::min(s->w, x1); ++x)
                if (!(At(x, y) == c)) return true;
        return false;
    }
};

// Compares the three colour channels and leaves alpha out. Each channel may be off by the
// tolerance on its own: with 3, a red of 232 accepts 229 to 235.
bool Close(Color a, Color b, int tolerance = 3) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

// Comparing the text form makes a failed expectation print both colours readably. The text
// includes alpha, as in #FFFFFFFF, so this is an exact match of four channels.
std::string Hex(Color c) { return c.ToHex(); }

// Adds an image placed by its top left corner, in design units from the top left corner of its
// parent. The parent owns the image and the reference lets the caller adjust it. Changing the
// pivot afterwards moves the box, because position then refers to another point of it.
host::Image& Box(host::Element& parent, const char* name, host::Rect r, Color c,
                 host::Shape shape = host::Shape::Rect) {
    auto& im = parent.Add<host::Image>(name);
    im.anchorMin = im.anchorMax = {0, 0};
    im.pivot = {0, 0};
    im.position = {r.x, r.y};
    im.size = {r.w, r.h};
    im.shape = shape;
    im.SetColor(c);
    return im;
}

// GoogleTest constructs a new fixture for each test, so the root starts out empty every time. The
// folder is shared by the whole run, and a shot saved under a name used before replaces the older
// file.
struct Fixture : ::testing::Test {
    fs::path dir = TempDir();
    host::Element root{"Root"};
    // Saves the screen's current frame and returns the path for a Shot to load. With rows at 0 the
    // whole height is written, otherwise that many rows from the top. A failed save is recorded
    // without stopping the test, as a fatal assertion can't be used in a function that returns a
    // value.
    fs::path Take(SdlScreen& screen, const char* name, int rows = 0) {
        fs::path file = dir / name;
        EXPECT_TRUE(screen.SaveScreenshot(file.string(), rows));
        return file;
    }
};

const Color kNavy{11, 20, 51, 255}, kRed{232, 65, 60, 255}, kGold{242, 193, 78, 255},
    kBlack{0, 0, 0, 255};

TEST_F(Fixture, ScreenshotIsTheDesignFrameAs24BitRgb) {
    SdlScreen screen(Headless());
    ASSERT_TRUE(screen.Ok());
    Box(root, "bg", {0, 0, 1080, 1920}, kNavy);
    Box(root, "red", {100, 200, 300, 100}, kRed);
    ASSERT_TRUE(screen.Render(root));

    Shot full(Take(screen, "full.png"));
    ASSERT_TRUE(full.s) << IMG_GetError();
    EXPECT_EQ(full.s->w, 1080);
    EXPECT_EQ(full.s->h, 1920);
    EXPECT_EQ(full.s->format->format, SDL_PIXELFORMAT_RGB24);
    EXPECT_EQ(Hex(full.At(250, 250)), Hex(kRed));
    // The red box starts at x 100 and y 200, so this is its first pixel and x 99 below is still
    // background. A layout off by a fraction of a pixel would blend the two.
    EXPECT_EQ(Hex(full.At(100, 200)), Hex(kRed)) << "edges land on whole pixels";
    EXPECT_EQ(Hex(full.At(99, 250)), Hex(kNavy));
    EXPECT_EQ(Hex(full.At(1079, 1919)), Hex(kNavy));

    Shot top(Take(screen, "top.png", 300));
    ASSERT_TRUE(top.s);
    EXPECT_EQ(top.s->w, 1080);
    EXPECT_EQ(top.s->h, 300);
    EXPECT_EQ(Hex(top.At(250, 250)), Hex(kRed));

    // The extension counts: a .bmp name is turned down, not written as a PNG under the wrong name.
    EXPECT_FALSE(screen.SaveScreenshot((dir / "shot.bmp").string()));
}

TEST_F(Fixture, ALetterboxedScreenStillShootsAtDesignSize) {
    SdlScreen screen(Headless(800, 1000));
    // The height limits the scale: 1000 / 1920 makes the frame 562.5 wide, rounded to 563, and the
    // 237 pixels left over put it at x 118.
    EXPECT_EQ(screen.Viewport(), (host::Rect{118, 0, 563, 1000}));
    Box(root, "bg", {0, 0, 1080, 1920}, kNavy);
    Box(root, "red", {100, 200, 400, 400}, kRed);
    ASSERT_TRUE(screen.Render(root));
    Shot s(Take(screen, "letterbox.png"));
    ASSERT_TRUE(s.s);
    EXPECT_EQ(s.s->w, 1080);
    EXPECT_EQ(s.s->h, 1920);
    // The 563 pixel wide frame is enlarged to 1080 for the shot, which softens edges, so the
    // sample points lie well inside their areas and a small tolerance applies.
    EXPECT_TRUE(Close(s.At(300, 400), kRed, 4)) << Hex(s.At(300, 400));
    EXPECT_TRUE(Close(s.At(800, 1500), kNavy, 4)) << "the bars are not in the shot";
}

// A shared picture is the top of the frame: as wide as the picture, its top rows only, opaque
// 24-bit RGB (a picture with an alpha channel shows its background through in some viewers).
TEST_F(Fixture, TheTopRowsOfAPictureAreWrittenWithoutAlpha) {
    SdlScreen screen(Headless(540, 960));
    Box(root, "top", {0, 0, 1080, 600}, kRed);
    Box(root, "bottom", {0, 600, 1080, 1320}, kNavy);
    struct Case {
        int w, h, rows, expectedRows;
    };
    // The second case scales the picture by half, and the third asks for more rows than the
    // picture has and must get its full 1920.
    const Case cases[] = {{1080, 1920, 700, 700}, {540, 960, 350, 350}, {1080, 1920, 5000, 1920}};
    for (const Case& c : cases) {
        const std::string what =
            std::to_string(c.w) + "x" + std::to_string(c.h) + " top " + std::to_string(c.rows);
        const fs::path file = dir / ("shared img " + std::to_string(c.rows) + ".png");
        ASSERT_TRUE(screen.SavePicture(root, c.w, c.h, file.string(), c.rows)) << what;
        Shot p(file);
        ASSERT_TRUE(p.s) << what << ": " << IMG_GetError();
        EXPECT_EQ(p.s->w, c.w) << what;
        EXPECT_EQ(p.s->h, c.expectedRows) << what;
        EXPECT_EQ(p.s->format->BytesPerPixel, 3) << what;
        EXPECT_EQ(p.s->format->Amask, 0u) << what << ": no alpha";
        // The colours meet at design row 600, which is row 600 in a picture 1920 high and row 300
        // in one 960 high. Sampling two pixels to either side avoids a blended row.
        const int boundary = 600 * c.h / 1920;
        EXPECT_TRUE(Close(p.At(c.w / 2, boundary - 2), kRed)) << what;
        EXPECT_TRUE(Close(p.At(c.w / 2, boundary + 2), kNavy)) << what;
        EXPECT_TRUE(Close(p.At(c.w - 1, c.expectedRows - 1), kNavy)) << what;
    }
}

// A picture of another shape than the design's: the frame grows to the picture's shape, so
// stretched elements fill it, anchored ones keep to their edges, and nothing is stretched
// unevenly. The screen's own frame stays as it was drawn.
TEST_F(Fixture, APictureOfAnotherShapeIsFilledWithoutStretching) {
    SdlScreen screen(Headless(540, 960));
    // Anchors from 0 to 1 on both axes tie the background to all four sides of its parent, so it
    // grows along with the frame.
    auto& bg = root.Add<host::Image>("bg");
    bg.anchorMin = {0, 0};
    bg.anchorMax = {1, 1};
    bg.shape = host::Shape::Rect;
    bg.SetColor(kNavy);
    // Left at its default anchors and pivot, the square sits in the middle of whatever frame it is
    // laid out in, which is why the counts below run along the middle row and column.
    auto& square = root.Add<host::Image>("square");
    square.size = {400, 400};
    square.shape = host::Shape::Rect;
    square.SetColor(kGold);
    auto& edge = root.Add<host::Image>("edge");
    // Anchor and pivot at x 1 hold the box against the right edge, and 0.25 puts its centre a
    // quarter of the way down: design row 480 when the frame is 1920 high.
    edge.anchorMin = edge.anchorMax = {1, 0.25f};
    edge.pivot = {1, 0.5f};
    edge.size = {100, 100};
    edge.shape = host::Shape::Rect;
    edge.SetColor(kRed);
    ASSERT_TRUE(screen.Render(root));

    struct Case {
        int w, h;
        float designW, designH;
    };
    // The design frame only ever grows here. A picture relatively wider than 1080 by 1920 keeps
    // the height, so 2550 by 3300 gives 1920 * 2550 / 3300 = 1483.64 across. A narrower one keeps
    // the width, so 540 by 1200 gives 1080 * 1200 / 540 = 2400 down.
    const Case cases[] = {{2550, 3300, 1483.64f, 1920},
                          {1920, 1080, 3413.33f, 1920},
                          {540, 1200, 1080, 2400},
                          {1080, 1920, 1080, 1920}};
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.w) + "x" + std::to_string(c.h);
        const host::Vec2 design = SdlScreen::DesignFrameFor(c.w, c.h);
        EXPECT_NEAR(design.x, c.designW, 0.01) << what;
        EXPECT_NEAR(design.y, c.designH, 0.01) << what;

        const fs::path file = dir / ("picture" + what + ".png");
        ASSERT_TRUE(screen.SavePicture(root, c.w, c.h, file.string())) << what;
        Shot p(file);
        ASSERT_TRUE(p.s) << what;
        ASSERT_EQ(p.s->w, c.w);
        ASSERT_EQ(p.s->h, c.h);
        EXPECT_EQ(p.s->format->format, SDL_PIXELFORMAT_RGB24);
        EXPECT_EQ(Hex(p.At(0, c.h - 1)), Hex(kNavy)) << what << ": the background fills it";
        EXPECT_EQ(Hex(p.At(c.w - 1, c.h / 4)), Hex(kRed)) << what << ": on the right edge";
        // Counts the gold pixels along the middle row and the middle column, which measures the
        // square's drawn width and height.
        int across = 0, down = 0;
        for (int x = 0; x < c.w; ++x) across += Close(p.At(x, c.h / 2), kGold, 8);
        for (int y = 0; y < c.h; ++y) down += Close(p.At(c.w / 2, y), kGold, 8);
        // One scale serves both directions. For 1920 by 1080 it is 1920 / 3413.33, so the square
        // must measure 225 pixels across and 225 down.
        const double expected = 400.0 * c.w / design.x;
        EXPECT_NEAR(across, expected, 2) << what;
        EXPECT_NEAR(down, expected, 2) << what << ": the square is stretched";
    }
    // A picture without area is refused, and so is a .bmp name.
    EXPECT_FALSE(screen.SavePicture(root, 0, 100, (dir / "none.png").string()));
    EXPECT_FALSE(screen.SavePicture(root, 100, 100, (dir / "none.bmp").string()));

    // Nothing in the tree has changed since the first Render, so a true here would mean that
    // SavePicture altered the elements or the frame the screen keeps.
    EXPECT_FALSE(screen.Render(root)) << "the screen's frame was disturbed";
    Shot own(Take(screen, "own.png"));
    ASSERT_TRUE(own.s);
    EXPECT_EQ(own.s->w, 1080);
    EXPECT_TRUE(Close(own.At(540, 960), kGold, 8)) << Hex(own.At(540, 960));
    EXPECT_TRUE(Close(own.At(1060, 480), kRed, 8)) << Hex(own.At(1060, 480));
    EXPECT_TRUE(Close(own.At(20, 1900), kNavy, 8)) << Hex(own.At(20, 1900));
}

TEST(SdlScreenMapping, ViewportLetterboxesTheDesignFrame) {
    struct Case {
        int w, h;
        host::Rect viewport;
    };
    // The scale is the smaller of the two ratios and the leftover is split evenly. At 1920 by 1080
    // the frame is 607.5 wide, rounded to 608, and starts at (1920 - 608) / 2 = 656. At 1000 by
    // 1920 the width limits it, giving 1778 rows from row 71.
    const Case cases[] = {
        {1080, 1920, {0, 0, 1080, 1920}},  {540, 960, {0, 0, 540, 960}},
        {1920, 1080, {656, 0, 608, 1080}}, {1000, 1920, {0, 71, 1000, 1778}},
        {720, 1600, {0, 160, 720, 1280}},
    };
    for (const Case& c : cases) {
        host::Rect vp = SdlScreen::FitViewport(c.w, c.h);
        EXPECT_EQ(vp, c.viewport) << c.w << "x" << c.h;
        // The corners must map to the exact ends of the design frame although the viewport was
        // rounded to whole pixels, so the conversion has to divide by the viewport's own size and
        // not by the unrounded scale.
        host::Vec2 tl = SdlScreen::ToDesign(vp, vp.x, vp.y);
        host::Vec2 br = SdlScreen::ToDesign(vp, vp.x + vp.w, vp.y + vp.h);
        host::Vec2 mid = SdlScreen::ToDesign(vp, vp.x + vp.w / 2, vp.y + vp.h / 2);
        EXPECT_NEAR(tl.x, 0, 1e-3);
        EXPECT_NEAR(tl.y, 0, 1e-3);
        EXPECT_NEAR(br.x, 1080, 1e-3);
        EXPECT_NEAR(br.y, 1920, 1e-3);
        EXPECT_NEAR(mid.x, 540, 1e-3);
        EXPECT_NEAR(mid.y, 960, 1e-3);
    }
    // A tap on the bar beside the frame lands outside the design frame.
    host::Vec2 bar = SdlScreen::ToDesign(SdlScreen::FitViewport(1920, 1080), 100, 540);
    // Pixel 100 lies 556 to the left of the viewport, which comes to about -988 in design units.
    // Such points are not clamped to the edge, so they can't hit an element there.
    EXPECT_LT(bar.x, 0);
}

// Feeds hand-made SDL events to the static Translate, so no window is opened. Positions pass
// through the viewport into design units: the window's centre, 960 by 540, becomes 540 by 960.
TEST(SdlScreenMapping, WindowEventsBecomeGameInput) {
    using T = host::InputEvent::Type;
    const host::Rect vp = SdlScreen::FitViewport(1920, 1080);  // {656, 0, 608, 1080}
    // The event is zeroed before its fields are set, and a device id of 0 stands for an ordinary
    // mouse. SDL also makes mouse events out of touches, marked with SDL_TOUCH_MOUSEID; taking
    // those as well would count one tap twice.
    auto mouse = [](Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
        SDL_Event e{};
        e.type = type;
        e.button.x = x;
        e.button.y = y;
        e.button.button = button;
        e.button.which = which;
        return e;
    };
    auto key = [](SDL_Keycode k, Uint8 repeat = 0) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = k;
        e.key.repeat = repeat;
        return e;
    };
    auto window = [](Uint8 what) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = what;
        return e;
    };
    SDL_Event finger{};
    finger.type = SDL_FINGERDOWN;
    // SDL gives finger positions as fractions of the window, not as points. Here 0.5 of 1920 is
    // 960 and 0.25 of 1080 is 270, which the viewport turns into design 540 by 480.
    finger.tfinger.x = 0.5f;
    finger.tfinger.y = 0.25f;
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    SDL_strlcpy(text.text.text, "é", sizeof text.text.text);
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    // In SDL a negative y means the wheel turned towards the user. The translated event carries
    // the scroll distance as text, with the sign reversed: -1 becomes 120 downwards.
    wheel.wheel.preciseY = -1;
    wheel.wheel.mouseX = 960;
    wheel.wheel.mouseY = 540;
    SDL_Event drag{};
    drag.type = SDL_MOUSEMOTION;
    drag.motion.x = 960;
    drag.motion.y = 270;
    // The button mask is what separates a drag from a hover: the same motion with no button held
    // is not passed on.
    drag.motion.state = SDL_BUTTON_LMASK;
    SDL_Event hover = drag;
    hover.motion.state = 0;
    SDL_Event quit{};
    quit.type = SDL_QUIT;

    struct Case {
        const char* what;
        SDL_Event event;
        bool textInput;
        float pixelsPerPoint;
        // When this is false, the type, position and text of the case are placeholders that are
        // not compared.
        bool taken;
        T type;
        float x, y;
        const char* text;
    };
    // Key repeat is judged key by key: a held backspace keeps deleting, while a held escape or
    // letter is dropped after its first press. A letter press is reported even while a field has
    // focus, separately from the typed text, which arrives as an SDL event of its own and counts
    // only with a focused field.
    const Case cases[] = {
        {"left click down at the centre", mouse(SDL_MOUSEBUTTONDOWN, 960, 540), false, 1, true,
         T::PointerDown, 540, 960, ""},
        {"left click up at the frame's corner", mouse(SDL_MOUSEBUTTONUP, 656, 0), false, 1, true,
         T::PointerUp, 0, 0, ""},
        {"high-DPI window: points are half pixels", mouse(SDL_MOUSEBUTTONDOWN, 480, 270), false, 2,
         true, T::PointerDown, 540, 960, ""},
        {"right button", mouse(SDL_MOUSEBUTTONDOWN, 960, 540, SDL_BUTTON_RIGHT), false, 1, false,
         T::PointerDown, 0, 0, ""},
        {"mouse made from a touch",
         mouse(SDL_MOUSEBUTTONDOWN, 960, 540, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID), false, 1, false,
         T::PointerDown, 0, 0, ""},
        {"finger", finger, false, 1, true, T::PointerDown, 540, 480, ""},
        {"drag", drag, false, 1, true, T::PointerMove, 540, 480, ""},
        {"hover", hover, false, 1, false, T::PointerMove, 0, 0, ""},
        {"wheel towards the user scrolls down", wheel, false, 1, true, T::Wheel, 540, 960,
         "120.000000"},
        {"escape", key(SDLK_ESCAPE), false, 1, true, T::Back, 0, 0, ""},
        {"android back", key(SDLK_AC_BACK), false, 1, true, T::Back, 0, 0, ""},
        {"held escape repeats nothing", key(SDLK_ESCAPE, 1), false, 1, false, T::Back, 0, 0, ""},
        {"backspace", key(SDLK_BACKSPACE, 1), true, 1, true, T::Backspace, 0, 0, ""},
        {"enter", key(SDLK_RETURN), true, 1, true, T::Enter, 0, 0, ""},
        {"a letter, by its name", key(SDLK_k), false, 1, true, T::Key, 0, 0, "K"},
        {"a letter while a field is focused", key(SDLK_a), true, 1, true, T::Key, 0, 0, "A"},
        {"a held letter repeats nothing", key(SDLK_k, 1), false, 1, false, T::Key, 0, 0, ""},
        {"other keys", key(SDLK_F1), true, 1, false, T::Back, 0, 0, ""},
        {"a digit", key(SDLK_7), false, 1, false, T::Back, 0, 0, ""},
        {"typed text while a field is focused", text, true, 1, true, T::Text, 0, 0, "é"},
        {"typed text with no field", text, false, 1, false, T::Text, 0, 0, ""},
        {"focus lost", window(SDL_WINDOWEVENT_FOCUS_LOST), false, 1, true, T::Pause, 0, 0, ""},
        {"focus gained", window(SDL_WINDOWEVENT_FOCUS_GAINED), false, 1, true, T::Resume, 0, 0, ""},
        {"resized", window(SDL_WINDOWEVENT_SIZE_CHANGED), false, 1, true, T::Resize, 0, 0, ""},
        {"window closed", quit, false, 1, true, T::Quit, 0, 0, ""},
    };
    for (const Case& c : cases) {
        host::InputEvent out;
        // The window size goes in as points while the viewport is in pixels. At two pixels per
        // point the 1920 by 1080 window is 960 by 540 points, and a click at 480 by 270 still
        // means its centre.
        int ww = static_cast<int>(1920 / c.pixelsPerPoint),
            wh = static_cast<int>(1080 / c.pixelsPerPoint);
        bool taken = SdlScreen::Translate(c.event, vp, ww, wh, c.pixelsPerPoint, c.textInput, out);
        ASSERT_EQ(taken, c.taken) << c.what;
        // For an event that is not taken the return value is the whole answer, so the output is
        // not looked at.
        if (!taken) continue;
        EXPECT_EQ(out.type, c.type) << c.what;
        EXPECT_NEAR(out.x, c.x, 0.01) << c.what;
        EXPECT_NEAR(out.y, c.y, 0.01) << c.what;
        EXPECT_EQ(out.text, c.text) << c.what;
    }
}

TEST_F(Fixture, DrawsOnlyWhenSomethingChanged) {
    SdlScreen screen(Headless(540, 960));
    Box(root, "bg", {0, 0, 1080, 1920}, kNavy);
    auto& title = root.Add<host::Label>("title");
    title.SetText("Velquor");
    auto& hidden = root.Add<host::Label>("hidden");
    hidden.SetActive(false);
    EXPECT_TRUE(screen.Render(root));
    // With no change since the last frame Render has nothing to do and returns false, which lets
    // an idle screen skip its work.
    EXPECT_FALSE(screen.Render(root));
    EXPECT_FALSE(screen.Render(root));
    hidden.color = kRed;  // not shown: nothing to draw
    EXPECT_FALSE(screen.Render(root));
    title.color = kGold;  // a field written directly by a presenter
    EXPECT_TRUE(screen.Render(root));
    EXPECT_FALSE(screen.Render(root));
    // The second argument forces a frame although nothing changed.
    EXPECT_TRUE(screen.Render(root, true));
    // The three are the first frame, the title's new colour and the forced one; calls that
    // returned false don't count.
    EXPECT_EQ(screen.DrawnFrames(), 3u);
}

TEST_F(Fixture, ATurnedRadialFillTurnsAboutItsPivot) {
    // A wheel's sector: a twelfth of a disc, turned as its element is.
    struct Case {
        float rotation;
        host::Vec2 pivot;
        float drawnAt, emptyAt;  // degrees clockwise from the top, about the disc's centre
    };
    // The sector covers 30 degrees clockwise from the rotation, so 90 fills 90 to 120 and its
    // middle is 105, while -45 fills 315 to 345 with its middle at 330. Each emptyAt lies between
    // 0 and 30, where the sector would show if the rotation were ignored.
    const Case cases[] = {{90, {0.5f, 0.5f}, 105, 15},
                          {-45, {0.5f, 0.5f}, 330, 15},
                          {200, {0.5f, 0.5f}, 215, 15},
                          {10, {0.5f, 0.5f}, 25, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rotation);
        host::Element frame{"Root"};
        Box(frame, "bg", {0, 0, 1080, 1920}, kBlack);
        auto& sector = Box(frame, "sector", {540, 960, 600, 600}, kGold, host::Shape::Circle);
        // Box set the pivot to the top left corner. Moving it to the middle makes position the
        // disc's centre, so the disc of radius 300 is centred on 540 by 960.
        sector.pivot = c.pivot;
        sector.fillMethod = host::FillMethod::Radial360;
        sector.SetFillAmount(1.0f / 12);
        sector.rotation = c.rotation;
        SdlScreen screen(Headless());
        ASSERT_TRUE(screen.Render(frame));
        Shot s(Take(screen, "sector.png"));
        ASSERT_TRUE(s.s);
        const auto at = [&](float degrees) {
            // Converts a clockwise angle from the top into a point 200 from the centre, well
            // inside the disc. Since y grows downwards, the cosine is subtracted: 90 degrees gives
            // the point 740 by 960.
            const float r = degrees * 3.14159265f / 180;
            return s.At(static_cast<int>(540 + 200 * std::sin(r)),
                        static_cast<int>(960 - 200 * std::cos(r)));
        };
        EXPECT_TRUE(Close(at(c.drawnAt), kGold)) << Hex(at(c.drawnAt));
        EXPECT_EQ(Hex(at(c.emptyAt)), Hex(kBlack));
    }
}

TEST_F(Fixture, ShapesAreAntiAliasedFilledAndShaped) {
    SdlScreen screen(Headless());
    // A lozenge answer button with a gold rim: pointed ends, rim at the edge, fill inside.
    auto& answer = Box(root, "answer", {90, 100, 900, 150}, kNavy, host::Shape::Lozenge);
    answer.outlineColor = kGold;
    answer.outlineWidth = 8;
    // The timer ring, a quarter left, filled clockwise from the top.
    auto& ring = Box(root, "ring", {340, 400, 400, 400}, kGold, host::Shape::Ring);
    // For a ring the outline width is the thickness of the band. With an outer radius of 200 it
    // runs from 160 to 200 from the centre.
    ring.outlineWidth = 40;
    ring.fillMethod = host::FillMethod::Radial360;
    ring.SetFillAmount(0.25f);
    // A round rectangle, a gradient, half alpha and half scale.
    auto& card = Box(root, "card", {100, 900, 400, 300}, kRed, host::Shape::RoundRect);
    card.cornerRadius = 60;
    auto& grad = Box(root, "grad", {600, 900, 300, 300}, Color{255, 0, 0, 255});
    grad.gradientFill = true;
    grad.color2 = Color{0, 0, 255, 255};
    auto& faded = Box(root, "faded", {100, 1300, 200, 200}, Color{255, 255, 255, 255});
    faded.alpha = 0.5f;
    auto& small = Box(root, "small", {800, 1500, 400, 400}, Color{255, 255, 255, 255});
    small.pivot = {0.5f, 0.5f};  // spans 600..1000 across, 1300..1700 down, before scaling
    // At half scale about the centre the box covers 700 to 900 across and 1400 to 1600 down, so
    // the point 620 by 1320 sampled below was inside before scaling and is outside after it.
    small.scale = 0.5f;
    auto& tinted = Box(root, "tinted", {100, 1600, 200, 200}, Color{255, 255, 255, 255});
    // The tint multiplies the fill colour, so white under a green tint comes out pure green.
    tinted.tint = Color{0, 255, 0, 255};
    ASSERT_TRUE(screen.Render(root));
    Shot s(Take(screen, "shapes.png"));
    ASSERT_TRUE(s.s);

    EXPECT_EQ(Hex(s.At(540, 175)), Hex(kNavy)) << "lozenge fill";
    EXPECT_EQ(Hex(s.At(540, 102)), Hex(kGold)) << "lozenge rim";
    EXPECT_EQ(Hex(s.At(92, 102)), Hex(kBlack)) << "pointed end leaves the corner empty";
    EXPECT_EQ(Hex(s.At(92, 175)), Hex(kGold)) << "the point itself";
    // Anti-aliasing: the slanted edge has pixels between rim and background.
    bool partial = false;
    // Gold has a red of 242, navy 11 and black 0, so a value between 20 and 220 on this row can
    // only come from blending two of them.
    for (int x = 90; x < 160 && !partial; ++x) {
        Color c = s.At(x, 130);
        partial = c.r > 20 && c.r < 220;
    }
    EXPECT_TRUE(partial);

    // The point is 120 right of and 120 above the centre, about 170 away and so inside the band,
    // at 45 degrees, the middle of the filled quarter. The next check takes the opposite side, at
    // 225 degrees.
    EXPECT_TRUE(Close(s.At(540 + 120, 600 - 120), kGold)) << "ring, first quarter: drawn";
    EXPECT_EQ(Hex(s.At(540 - 120, 600 + 120)), Hex(kBlack)) << "ring, third quarter: not yet";
    EXPECT_EQ(Hex(s.At(540, 600)), Hex(kBlack)) << "ring centre is open";

    // The corner's arc is centred at 160 by 960 with radius 60. This point is about 82 from there,
    // so it must stay background.
    EXPECT_EQ(Hex(s.At(102, 902)), Hex(kBlack)) << "round corner";
    EXPECT_EQ(Hex(s.At(300, 1050)), Hex(kRed));
    EXPECT_TRUE(Close(s.At(750, 901), Color{255, 0, 0, 255}, 4)) << "gradient top";
    EXPECT_TRUE(Close(s.At(750, 1198), Color{0, 0, 255, 255}, 4)) << "gradient bottom";
    // Half of white over the black background gives 128 in each channel.
    EXPECT_TRUE(Close(s.At(200, 1400), Color{128, 128, 128, 255}, 2)) << Hex(s.At(200, 1400));
    EXPECT_EQ(Hex(s.At(620, 1320)), Hex(kBlack)) << "scaled about its centre";
    EXPECT_EQ(Hex(s.At(800, 1500)), "#FFFFFFFF");
    EXPECT_EQ(Hex(s.At(200, 1700)), "#00FF00FF");
}

TEST_F(Fixture, LabelsDrawTheirTextAndShrinkToFit) {
    SdlScreen screen(Headless());
    // Wrapping is off, so the text has to stay on one line, and at size 80 that line is wider than
    // 400. What differs between the first two labels is minSize: 0 turns shrinking off, and 10
    // lets the text go down to that size.
    auto label = [&](const char* name, host::Rect r, float minSize) -> host::Label& {
        auto& l = root.Add<host::Label>(name);
        l.anchorMin = l.anchorMax = {0, 0};
        l.pivot = {0, 0};
        l.position = {r.x, r.y};
        l.size = {r.w, r.h};
        l.wrap = false;
        l.fontSize = 80;
        l.minFontSize = minSize;
        l.SetText("Who wants to be rich in Velquor tonight?");
        return l;
    };
    label("overflowing", {340, 100, 400, 100}, 0);
    label("fitted", {340, 600, 400, 100}, 10);
    auto& greek = label("greek", {40, 1000, 1000, 200}, 0);
    greek.font = host::Font::LatoBold;
    greek.SetText("Ποιος θέλει");
    // Set after the text, so the upper-case form is applied when the label is drawn; the accented
    // Greek letters have to survive that.
    greek.upperCase = true;
    ASSERT_TRUE(screen.Render(root));
    Shot s(Take(screen, "labels.png"));
    ASSERT_TRUE(s.s);
    EXPECT_TRUE(s.AnyNot(340, 100, 740, 200, kBlack)) << "text is drawn";
    // The spill is looked for to the left of the box because a label centres its text by default
    // and so overflows on both sides.
    EXPECT_TRUE(s.AnyNot(0, 100, 340, 200, kBlack)) << "too long at 80: runs out of its box";
    EXPECT_TRUE(s.AnyNot(340, 600, 740, 700, kBlack));
    // The area stops two pixels short of the box, and its rows reach 20 above and below it, so a
    // soft glyph edge doesn't fail the check but a text that doesn't fit does.
    EXPECT_FALSE(s.AnyNot(0, 580, 338, 720, kBlack)) << "shrunk to fit: nothing left of the box";
    EXPECT_FALSE(s.AnyNot(742, 580, 1080, 720, kBlack))
        << "shrunk to fit: nothing right of the box";
    EXPECT_TRUE(s.AnyNot(40, 1000, 1040, 1200, kBlack)) << "Greek through Lato";
}

TEST_F(Fixture, MeasureTextWrapsLikeALabel) {
    SdlScreen screen(Headless(540, 960));
    const char* text = "Which planet is known as the red planet?";
    // A width limit of 0 means no limit, so the text is measured as a single line.
    host::TextSize one = screen.MeasureText(host::Font::MontserratSemiBold, 48, text, 0);
    EXPECT_EQ(one.lines, 1);
    EXPECT_GT(one.width, 600);
    EXPECT_GT(one.height, 40);
    host::TextSize wrapped =
        screen.MeasureText(host::Font::MontserratSemiBold, 48, text, one.width / 2);
    EXPECT_GE(wrapped.lines, 2);
    // With half the one-line width as the limit, a word that would cross it must move to the next
    // line, so the widest line stays within the limit.
    EXPECT_LE(wrapped.width, one.width / 2);
    EXPECT_GT(wrapped.height, one.height * 1.5f);
    host::TextSize bigger = screen.MeasureText(host::Font::MontserratSemiBold, 96, text, 0);
    EXPECT_NEAR(bigger.width / one.width, 2.0, 0.1);
    EXPECT_EQ(screen.MeasureText(host::Font::LatoRegular, 48, "", 100).lines, 0);
}

TEST_F(Fixture, ALineBreaksAfterAHyphenInsideAWord) {
    SdlScreen screen(Headless(540, 960));
    const host::Font f = host::Font::MontserratSemiBold;
    const host::TextSize whole = screen.MeasureText(f, 48, "TAGES-CHALLENGE", 0);
    const host::TextSize head = screen.MeasureText(f, 48, "TAGES-", 0);
    const host::TextSize tail = screen.MeasureText(f, 48, "CHALLENGE", 0);
    // Too narrow for the word: it breaks after its hyphen, which stays on the first line.
    host::TextSize broken = screen.MeasureText(f, 48, "TAGES-CHALLENGE", whole.width - 10);
    EXPECT_EQ(broken.lines, 2);
    // The reported width is that of the widest line. It matches one of the parts measured alone,
    // which shows that the hyphen was kept with the first part and nothing was added.
    EXPECT_FLOAT_EQ(broken.width, std::max(head.width, tail.width));
    // Wide enough, it stays whole; a hyphen between spaces is a word of its own.
    EXPECT_EQ(screen.MeasureText(f, 48, "TAGES-CHALLENGE", whole.width + 1).lines, 1);
    const host::TextSize dash = screen.MeasureText(f, 48, "ROCK - POP", 0);
    EXPECT_EQ(screen.MeasureText(f, 48, "ROCK - POP", dash.width - 10).lines, 2);
}

TEST_F(Fixture, SpritesComeFromTheDataFoldersAndStayInside) {
    fs::create_directories(dir / "pics");
    SDL_Surface* png = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_ARGB8888);
    // The colour matches no other in this test, so finding it on the screen proves that the file
    // was loaded.
    SDL_FillRect(png, nullptr, SDL_MapRGBA(png->format, 40, 200, 90, 255));
    ASSERT_EQ(IMG_SavePNG(png, (dir / "pics/flag.png").string().c_str()), 0);
    SDL_FreeSurface(png);

    SdlScreen screen(Headless());
    auto& flag = Box(root, "flag", {100, 100, 200, 200}, Color{255, 255, 255, 255});
    // The name has no extension and is relative to a data folder. Headless lists the temporary
    // folder among those, so this resolves to the flag.png written above.
    flag.SetSprite("pics/flag");
    auto& escape = Box(root, "escape", {500, 100, 200, 200}, kRed);
    // The path climbs out of the data folder. It is refused by its form, and the box falls back to
    // its plain red shape.
    escape.SetSprite("../pics/flag");
    // Emptied first, so that the message found at the end comes from this render and not from an
    // earlier test.
    host::Log::ClearRecent();
    ASSERT_TRUE(screen.Render(root));
    Shot s(Take(screen, "sprites.png"));
    ASSERT_TRUE(s.s);
    EXPECT_TRUE(Close(s.At(200, 200), Color{40, 200, 90, 255}, 2)) << Hex(s.At(200, 200));
    EXPECT_EQ(Hex(s.At(600, 200)), Hex(kRed)) << "a refused path draws the shape";
    EXPECT_TRUE(host::Log::Contains("picture path refused"));
}

TEST_F(Fixture, ParticlesAndAnimationsRedrawWhileTheyRun) {
    SdlScreen screen(Headless(540, 960));
    auto& fx = root.Add<host::ParticleEffect>("fireworks");
    fx.anchorMin = {0, 0};
    fx.anchorMax = {1, 1};
    fx.kind = host::ParticleEffect::Kind::Firework;
    fx.rate = 120;
    fx.duration = 0.5f;
    fx.lifetime = 0.5f;
    // Draws the first frame before the effect starts, so that the draws counted below are due to
    // sparks alone.
    EXPECT_TRUE(screen.Render(root));
    fx.Play();
    // The first burst goes off a fifth of a second in; from then on every frame moves
    // sparks, and nothing is drawn while there are none yet.
    int drawn = 0, sparkling = 0;
    // Thirty steps of a sixtieth cover the half second the effect lasts. A fifth of a second is 12
    // of them, which leaves about 18 with sparks; asking for 15 allows for rounding.
    for (int i = 0; i < 30; ++i) {
        fx.Simulate(1.0f / 60);
        if (!fx.Particles().empty()) ++sparkling;
        if (screen.Render(root)) ++drawn;
    }
    EXPECT_GE(sparkling, 15);
    // Equal counts mean one draw for each step with sparks and none for the steps before the first
    // burst.
    EXPECT_EQ(drawn, sparkling);
    Shot s(Take(screen, "fireworks.png"));
    ASSERT_TRUE(s.s);
    EXPECT_TRUE(s.AnyNot(0, 0, 1080, 1920, kBlack));
    // Two more seconds are well beyond the half second of emission plus the half second a spark
    // lives.
    for (int i = 0; i < 120; ++i) fx.Simulate(1.0f / 60);
    EXPECT_FALSE(fx.IsPlaying());
    // This frame may still have to wipe the last sparks, so its result is ignored; the one after
    // it must find nothing to do.
    screen.Render(root);
    EXPECT_FALSE(screen.Render(root)) << "quiet again once the effect is over";
}

// Off screen, unscaled copies go straight into the frame; through a window they go
// through the renderer. Both must give the same picture.
TEST(SdlTreePainter, DirectAndRendererDrawingAgree) {
    host::Element root("Root");
    auto& bg = Box(root, "bg", {0, 0, 1080, 1920}, Color{42, 15, 92, 255});
    bg.gradientFill = true;
    bg.color2 = kNavy;
    auto& answer =
        Box(root, "answer", {90, 300, 900, 150}, Color{58, 31, 122, 255}, host::Shape::Lozenge);
    answer.outlineColor = kGold;
    answer.outlineWidth = 6;
    auto& label = answer.Add<host::Label>("label");
    label.anchorMin = {0, 0};
    label.anchorMax = {1, 1};
    label.SetText("Which planet is red?");
    label.shadow = Color{0, 0, 0, 160};
    auto& card =
        Box(root, "card", {100, 700, 500, 400}, Color{255, 255, 255, 60}, host::Shape::RoundRect);
    card.cornerRadius = 40;
    Box(root, "dot", {700, 700, 200, 200}, kRed, host::Shape::Circle);
    auto& faded = Box(root, "faded", {100, 1300, 800, 300}, kGold, host::Shape::RoundRect);
    faded.alpha = 0.6f;  // modulated: the renderer draws it on both paths

    // One font cache serves both drawings and is declared outside them, so it outlives each
    // painter that refers to it.
    desktop::SdlFontCache fonts({VELQUOR_GEN_DATA_DIR, VELQUOR_SOURCE_DATA_DIR});
    // Paints the tree at half size onto a new surface. With direct set, the painter is also handed
    // the surface behind the renderer and may copy into it; with nullptr everything goes through
    // the renderer. The caller owns the returned surface.
    auto draw = [&](bool direct) {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 540, 960, 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_Renderer* r = SDL_CreateSoftwareRenderer(s);
        {
            // The inner scope ends the painter before its renderer is destroyed, because SDL
            // textures die with the renderer that made them.
            desktop::SdlTreePainter painter(r, fonts, nullptr, direct ? s : nullptr);
            painter.Paint(root, SDL_Rect{0, 0, 540, 960});
            // SDL may queue draw commands; flushing puts them on the surface before its pixels are
            // read.
            SDL_RenderFlush(r);
        }
        SDL_DestroyRenderer(r);
        return s;
    };
    SDL_Surface* a = draw(true);
    SDL_Surface* b = draw(false);
    int worst = 0;
    for (int y = 0; y < 960; ++y) {
        // The pitch is in bytes, so the row is found on a byte pointer before being read as 32-bit
        // pixels.
        auto* ra =
            reinterpret_cast<const uint32_t*>(static_cast<uint8_t*>(a->pixels) + y * a->pitch);
        auto* rb =
            reinterpret_cast<const uint32_t*>(static_cast<uint8_t*>(b->pixels) + y * b->pitch);
        // In ARGB8888 the shifts 0, 8 and 16 pick blue, green and red; alpha is left out. Keeping
        // the largest difference means that a single wrong pixel fails the test, while up to 3 is
        // accepted for rounding in the blends.
        for (int x = 0; x < 540; ++x)
            for (int shift : {0, 8, 16})
                worst = std::max(
                    worst, std::abs(int((ra[x] >> shift) & 255) - int((rb[x] >> shift) & 255)));
    }
    EXPECT_LE(worst, 3) << "largest channel difference";
    SDL_FreeSurface(a);
    SDL_FreeSurface(b);
}

// A window drawn as off screen (no graphics hardware, or asked for) shows exactly the frame
// an off-screen screen of its size draws, on the window's own surface, and follows the
// window to a new size.
TEST(SdlScreenWindowFrame, ShowsTheOffScreenFrameAndFollowsTheWindowsSize) {
    host::Element root("Root");
    Box(root, "bg", {0, 0, 1080, 1920}, kNavy);
    auto& card = Box(root, "card", {100, 300, 600, 400}, kGold, host::Shape::RoundRect);
    card.cornerRadius = 40;
    auto& label = card.Add<host::Label>("label");
    label.anchorMin = {0, 0};
    label.anchorMax = {1, 1};
    label.SetText("Which planet is red?");

    // Packs the rows without their padding, so surfaces of different pitch compare equal, and
    // masks off the top byte, which need not carry alpha on a window's surface. Pixel (x, y) ends
    // up at y * w + x.
    auto pixels = [](SDL_Surface* s) {
        std::vector<uint32_t> out;
        for (int y = 0; y < s->h; ++y) {
            auto* row =
                reinterpret_cast<const uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch);
            for (int x = 0; x < s->w; ++x) out.push_back(row[x] & 0xffffff);
        }
        return out;
    };
    desktop::SdlScreenOptions o = Headless(270, 480);
    SdlScreen offScreen(o);
    ASSERT_TRUE(offScreen.Render(root, true));
    // ReadFrame hands over a surface that the test frees, so this one stays valid as the reference
    // while the window draws its own.
    SDL_Surface* expected = offScreen.ReadFrame();
    ASSERT_NE(expected, nullptr);

    // The same options are used again, so size and data folders match and the two screens differ
    // just in having a window.
    o.headless = false;
    o.software = true;
    SdlScreen window(o);
    ASSERT_TRUE(window.Ok());
    // A screen that can't open its window ends up headless, and the comparison below would then
    // pass without testing a window at all.
    ASSERT_FALSE(window.Headless()) << "a window could not be opened";
    EXPECT_FALSE(window.Accelerated());
    EXPECT_EQ(window.PixelWidth(), 270);
    ASSERT_TRUE(window.Render(root, true));
    SDL_Surface* drawn = window.ReadFrame();
    ASSERT_NE(drawn, nullptr);
    EXPECT_EQ(pixels(drawn), pixels(expected));
    SDL_Window* shown = SDL_GetWindowFromID(1);
    // SDL numbers windows upwards within a process, so windows opened by earlier tests may have
    // used up the first ids.
    for (Uint32 id = 1; !shown && id < 16; ++id) shown = SDL_GetWindowFromID(id);
    ASSERT_NE(shown, nullptr);
    SDL_Surface* onWindow = SDL_GetWindowSurface(shown);
    ASSERT_NE(onWindow, nullptr);
    ASSERT_EQ(onWindow->w, 270);
    // Reads pixel 60 of row 200 from the window's surface. At a quarter of design size that is
    // design point 240 by 800, on the background below the card.
    const uint32_t at = reinterpret_cast<const uint32_t*>(static_cast<uint8_t*>(onWindow->pixels) +
                                                          200 * onWindow->pitch)[60];
    EXPECT_EQ(at & 0xffffff, pixels(expected)[200 * 270 + 60]) << "the frame is on the window";
    SDL_FreeSurface(drawn);

    // The screen learns of the new size from the event this causes, so PollEvents has to run
    // before the sizes are checked and the next frame is drawn.
    SDL_SetWindowSize(shown, 540, 960);
    std::vector<host::InputEvent> events;
    window.PollEvents(events);
    EXPECT_EQ(window.PixelWidth(), 540);
    EXPECT_EQ(window.PixelHeight(), 960);
    // Not forced: the new size alone must be reason enough to draw.
    ASSERT_TRUE(window.Render(root));
    drawn = window.ReadFrame();
    ASSERT_NE(drawn, nullptr);
    EXPECT_EQ(drawn->w, 540);
    SDL_FreeSurface(drawn);
    SDL_FreeSurface(expected);
}

// Off screen a shape or text is held once, as the picture the blitter copies; only a turned
// copy, which the renderer draws, makes its texture, from the picture built again. Turned,
// both paths still give the same picture, so the texture made late is the right one (a text
// shrunk to fit is rebuilt at the size it was fitted to, not the size asked).
TEST(SdlTreePainter, ATurnedCopyAloneMakesATextureAndDrawsTheSamePicture) {
    host::Element root("Root");
    Box(root, "bg", {0, 0, 1080, 1920}, kNavy);
    auto& card =
        Box(root, "card", {100, 300, 600, 400}, Color{58, 31, 122, 255}, host::Shape::RoundRect);
    card.cornerRadius = 40;
    card.outlineColor = kGold;
    card.outlineWidth = 6;
    Box(root, "dot", {700, 1000, 200, 200}, kRed, host::Shape::Circle);
    auto& label = root.Add<host::Label>("label");
    label.anchorMin = label.anchorMax = {0, 0};
    label.pivot = {0, 0};
    label.position = {100, 1300};
    label.size = {500, 120};
    label.fontSize = 120;
    label.minFontSize = 30;  // too long for 120: fitted smaller
    label.SetText("A text far too long for its box at the size asked");

    desktop::SdlFontCache fonts({VELQUOR_GEN_DATA_DIR, VELQUOR_SOURCE_DATA_DIR});
    // The bytes taken by one 32-bit copy of each cached picture. Any amount beyond this is texture
    // memory.
    auto held = [](const desktop::SdlTextureCache& c) { return c.Pixels() * 4; };
    auto draw = [&](bool direct, bool turned) {
        // The dot is never turned, so it serves as the control: its memory must stay the same in
        // both rounds.
        card.rotation = label.rotation = turned ? 20.0f : 0.0f;
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 540, 960, 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_Renderer* r = SDL_CreateSoftwareRenderer(s);
        {
            desktop::SdlTreePainter painter(r, fonts, nullptr, direct ? s : nullptr);
            painter.Paint(root, SDL_Rect{0, 0, 540, 960});
            SDL_RenderFlush(r);
            if (direct && !turned) {
                // Upright and direct, the caches hold pictures and no texture, so bytes and pixels
                // times four agree.
                EXPECT_EQ(painter.ShapeCache().Bytes(), held(painter.ShapeCache()));
                EXPECT_EQ(painter.TextCache().Bytes(), held(painter.TextCache()));
            }
            if (direct && turned) {
                // The card and the text now hold a texture as well; the dot does not.
                const size_t cardBytes = size_t{300} * 200 * 4;
                EXPECT_EQ(painter.ShapeCache().Bytes(), held(painter.ShapeCache()) + cardBytes);
                // The one label is the text cache's whole content, so its texture exactly doubles
                // the size.
                EXPECT_EQ(painter.TextCache().Bytes(), 2 * held(painter.TextCache()));
            }
        }
        SDL_DestroyRenderer(r);
        return s;
    };
    // Each call to draw makes a new painter with empty caches, so the upright round leaves nothing
    // behind that could hide a missing texture in the turned one.
    for (bool turned : {false, true}) {
        SCOPED_TRACE(turned ? "turned" : "upright");
        SDL_Surface* a = draw(true, turned);
        SDL_Surface* b = draw(false, turned);
        int worst = 0;
        for (int y = 0; y < 960; ++y) {
            auto* ra =
                reinterpret_cast<const uint32_t*>(static_cast<uint8_t*>(a->pixels) + y * a->pitch);
            auto* rb =
                reinterpret_cast<const uint32_t*>(static_cast<uint8_t*>(b->pixels) + y * b->pitch);
            for (int x = 0; x < 540; ++x)
                for (int shift : {0, 8, 16})
                    worst = std::max(
                        worst, std::abs(int((ra[x] >> shift) & 255) - int((rb[x] >> shift) & 255)));
        }
        EXPECT_LE(worst, 3) << "largest channel difference";
        SDL_FreeSurface(a);
        SDL_FreeSurface(b);
    }
}

}  // namespace

namespace {

// A translucent element with children fades as one picture: where its children overlap,
// only the top one shows, mixed with what lies beneath; drawn afresh or kept from the
// last frame, the picture is the same.
TEST_F(Fixture, AFadingWindowIsOnePictureOverWhatLiesBeneath) {
    SdlScreen screen(Headless(540, 960));
    Box(root, "bg", {0, 0, 1080, 1920}, Color{0, 0, 255, 255});
    // A plain element with no picture of its own, so the fade can be seen only through its
    // children.
    auto& window = root.Add<host::Element>("window");
    window.anchorMin = {0, 0};
    window.anchorMax = {1, 1};
    Box(window, "under", {100, 100, 600, 600}, Color{255, 0, 0, 255});
    // Red covers 100 to 700 and green 300 to 900 on both axes. So 500 by 500 lies where they
    // overlap, and 200 by 200 on red alone.
    Box(window, "over", {300, 300, 600, 600}, Color{0, 255, 0, 255});
    // Saves the frame again for each sample. If the file can't be loaded it returns a default
    // colour, and the comparisons report the failure.
    auto at = [&](const char* name, int x, int y) {
        Shot s(Take(screen, name));
        return s.s ? s.At(x, y) : Color{};
    };
    for (float alpha : {0.5f, 0.25f, 0.75f}) {
        window.alpha = alpha;
        ASSERT_TRUE(screen.Render(root));
        const Color overlap = at("fade.png", 500, 500), under = at("fade.png", 200, 200);
        // The window's share of the mix over the blue background: at 0.5 it is 128, leaving 127 of
        // blue, and at 0.25 it is 64, leaving 191.
        const int a = static_cast<int>(std::lround(alpha * 255));
        // Were the children faded one by one, green at 0.5 would let half of the already halved
        // red through, about 64 instead of 0.
        EXPECT_LE(overlap.r, 2) << "the red box does not show through the green one at " << alpha;
        EXPECT_TRUE(Close(overlap, Color{0, uint8_t(a), uint8_t(255 - a), 255}, 3))
            << Hex(overlap) << " at " << alpha;
        EXPECT_TRUE(Close(under, Color{uint8_t(a), 0, uint8_t(255 - a), 255}, 3))
            << Hex(under) << " at " << alpha;
        // Forces a whole frame with nothing changed, to compare with the one drawn after only the
        // alpha had changed.
        EXPECT_TRUE(screen.Render(root, true));
        EXPECT_EQ(Hex(at("fade-whole.png", 500, 500)), Hex(overlap)) << "a whole frame agrees";
    }
}

}  // namespace
