#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "host/log.h"
#include "platform/desktop/SdlScreen.h"
#include "platform/testing/MemoryResources.h"

// Pictures drawn smaller than they are stored (a 256 px avatar in a 90 px badge, or in a
// half-size window) are averaged, not sampled: the picture's fine detail must not turn
// into moiré or jagged edges. A picture that is not there draws nothing and says so once.

namespace {

namespace fs = std::filesystem;
using desktop::SdlScreen;
using host::Color;

fs::path PictureDir() {
    fs::path p = fs::temp_directory_path() / ("velquor_pictures_" + std::to_string(getpid()));
    fs::create_directories(p / "pics");
    return p;
}

class PictureDirCleanup : public ::testing::Environment {
 public:
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(PictureDir(), ec);
    }
};
const auto* const kCleanup = ::testing::AddGlobalTestEnvironment(new PictureDirCleanup);

desktop::SdlScreenOptions Headless(int w, int h) {
    desktop::SdlScreenOptions o;
    o.headless = true;
    o.width = w;
    o.height = h;
    o.dataFolders = {PictureDir().string()};
    return o;
}

// 256x256, one-pixel black and white columns: its average is mid grey at any size.
void WriteStripes(const fs::path& file) {
    SDL_Surface* png = SDL_CreateRGBSurfaceWithFormat(0, 256, 256, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(png, nullptr);
    for (int y = 0; y < 256; ++y) {
        auto* row =
            reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(png->pixels) + y * png->pitch);
        for (int x = 0; x < 256; ++x) row[x] = x % 2 ? 0xFFFFFFFFu : 0xFF000000u;
    }
    ASSERT_EQ(IMG_SavePNG(png, file.string().c_str()), 0);
    SDL_FreeSurface(png);
}

host::Image& Place(host::Element& root, const char* name, host::Rect r) {
    auto& im = root.Add<host::Image>(name);
    im.anchorMin = im.anchorMax = {0, 0};
    im.pivot = {0, 0};
    im.position = {r.x, r.y};
    im.size = {r.w, r.h};
    return im;
}

struct Frame {
    SDL_Surface* s = nullptr;
    explicit Frame(const fs::path& file) : s(IMG_Load(file.string().c_str())) {}
    ~Frame() {
        if (s) SDL_FreeSurface(s);
    }
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;
    int Grey(int x, int y) const {
        const uint8_t* p = static_cast<const uint8_t*>(s->pixels) + y * s->pitch + x * 3;
        return (p[0] + p[1] + p[2]) / 3;
    }
};

TEST(PictureScale, AShrunkPictureIsAveragedAtEverySize) {
    WriteStripes(PictureDir() / "pics/stripes.png");
    struct Case {
        int screenW, screenH;  // the frame drawn (the design is 1080x1920)
        float size;            // the element's side in design pixels
    };
    // The answer badge (90) and the menu's avatar (150) on a half-size frame, and smaller
    // still. Drawn at more than half its size a picture is sampled as stored, which its
    // own smallest detail (a few pixels) bears without moiré.
    const Case cases[] = {{1080, 1920, 128}, {1080, 1920, 90}, {540, 960, 150},
                          {540, 960, 90},    {1080, 1920, 37}, {720, 1280, 150}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.screenW) + " frame, " + std::to_string(c.size) + " px");
        SdlScreen screen(Headless(c.screenW, c.screenH));
        host::Element root{"Root"};
        auto& back = Place(root, "back", {0, 0, 1080, 1920});
        back.SetColor(Color{40, 40, 40, 255});
        Place(root, "pic", {100, 100, c.size, c.size}).SetSprite("pics/stripes");
        ASSERT_TRUE(screen.Render(root));
        const fs::path file = PictureDir() / "shrunk.png";
        ASSERT_TRUE(screen.SaveScreenshot(file.string(), 400));
        Frame f(file);
        ASSERT_NE(f.s, nullptr);
        // The shot is at design size; the picture's inside, clear of its edges.
        const int x0 = 100 + 6, x1 = 100 + static_cast<int>(c.size) - 6;
        int lo = 255, hi = 0;
        for (int y = x0; y < x1; y += 3)
            for (int x = x0; x < x1; ++x) {
                lo = std::min(lo, f.Grey(x, y));
                hi = std::max(hi, f.Grey(x, y));
            }
        EXPECT_GE(lo, 100) << "the stripes show through as dark bands";
        EXPECT_LE(hi, 155) << "the stripes show through as light bands";
    }
}

TEST(PictureScale, AMissingPictureDrawsNothingAndIsReportedOnce) {
    SdlScreen screen(Headless(540, 960));
    host::Element root{"Root"};
    Place(root, "back", {0, 0, 1080, 1920}).SetColor(Color{11, 20, 51, 255});
    auto& avatar = Place(root, "avatar", {100, 100, 150, 150});
    avatar.shape = host::Shape::None;
    avatar.SetSprite("Avatars/avatar_999");
    host::Log::ClearRecent();
    ASSERT_TRUE(screen.Render(root));
    for (int i = 0; i < 5; ++i) screen.Render(root, true);
    int reports = 0;
    for (const std::string& line : host::Log::Recent(200))
        if (line.find("\"Avatars/avatar_999\" not found") != std::string::npos) ++reports;
    EXPECT_EQ(reports, 1);
    const fs::path file = PictureDir() / "missing.png";
    ASSERT_TRUE(screen.SaveScreenshot(file.string(), 300));
    Frame f(file);
    ASSERT_NE(f.s, nullptr);
    for (int y = 100; y < 250; y += 5)
        for (int x = 100; x < 250; x += 5)
            ASSERT_EQ(f.Grey(x, y), (11 + 20 + 51) / 3) << "drawn at " << x << "," << y;
}

}  // namespace

// A picture fetched while the game runs is kept by the resources and drawn by its path; only
// the newest ones are kept.
TEST(PictureScale, AKeptPictureDrawsLikeABuiltInOne) {
    WriteStripes(PictureDir() / "kept.png");
    std::ifstream in(PictureDir() / "kept.png", std::ios::binary);
    host::Bytes png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(png.empty());
    testing::MemoryResources resources;
    resources.KeepPicture("Downloaded/avatar-1", png);
    for (size_t i = 0; i < host::Resources::kKeptPictures; ++i)
        resources.KeepPicture("Downloaded/other-" + std::to_string(i), {1, 2, 3});
    EXPECT_FALSE(resources.KeptPicture("Downloaded/avatar-1")) << "the oldest is let go";
    resources.KeepPicture("Downloaded/avatar-1", png);

    desktop::SdlScreenOptions o = Headless(540, 960);
    o.resources = &resources;
    SdlScreen screen(o);
    host::Element root{"Root"};
    Place(root, "back", {0, 0, 1080, 1920}).SetColor(Color{40, 40, 40, 255});
    Place(root, "pic", {100, 100, 150, 150}).SetSprite("Downloaded/avatar-1");
    ASSERT_TRUE(screen.Render(root));
    const fs::path file = PictureDir() / "kept-shot.png";
    ASSERT_TRUE(screen.SaveScreenshot(file.string(), 300));
    Frame f(file);
    ASSERT_NE(f.s, nullptr);
    EXPECT_NEAR(f.Grey(170, 170), 128, 30) << "the stripes, averaged";
    EXPECT_EQ(f.Grey(40, 40), 40) << "the background around it";
}
