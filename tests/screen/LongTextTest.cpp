// A label's text is cut to the longest the screen lays out, so a runaway question costs what a
// text at the limit costs, while every shorter text is drawn whole.

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "host/screen.h"
#include "platform/desktop/SdlFontCache.h"
#include "platform/desktop/SdlTextLayout.h"
#include "platform/desktop/SdlTreePainter.h"
#include "support/LogCapture.h"

namespace {

using desktop::SdlTextLayout;
constexpr size_t kMax = SdlTextLayout::kMaxCharacters;

// Counts UTF-8 characters by skipping continuation bytes, those of the form 10xxxxxx: "ж" is 0xD0
// 0xB6, and only its first byte is counted.
size_t Characters(std::string_view s) {
    size_t n = 0;
    for (char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

// Adds whole pieces until at least the asked number of characters is reached, so the result can
// run over: a 49-character piece asked for 200,000 gives 4,082 pieces, 200,018 characters. The
// piece must hold at least one character, or the loop never ends.
std::string Repeat(std::string_view piece, size_t characters) {
    std::string out;
    for (size_t n = 0; n < characters; n += Characters(piece)) out += piece;
    return out;
}

TEST(LongText, CutsAtACharacterBoundaryOnlyPastTheLimit) {
    struct Case {
        const char* name;
        std::string text;
        bool cut;
    };
    const Case cases[] = {
        {"ascii at the limit", std::string(kMax, 'a'), false},
        {"ascii one over", std::string(kMax + 1, 'a'), true},
        {"two-byte at the limit", Repeat("ж", kMax), false},
        {"two-byte one over", Repeat("ж", kMax + 1), true},
        {"mixed widths, long", Repeat("aжᾶ😀 ", 200'000), true},
        {"short", "Which planet is red?", false},
    };
    for (const Case& c : cases) {
        std::string storage;
        // A cut text ends in an added ellipsis, so its view cannot point into the input; storage
        // has to outlive out.
        std::string_view out = SdlTextLayout::Bounded(c.text, storage);
        if (!c.cut) {
            EXPECT_EQ(out.data(), c.text.data()) << c.name << ": the text itself, not a copy";
            continue;
        }
        // The ellipsis is three bytes in UTF-8; with a shorter result the size() - 3 below would
        // wrap around.
        ASSERT_GT(out.size(), 3u) << c.name;
        EXPECT_EQ(out.substr(out.size() - 3), "\u2026") << c.name;
        std::string_view kept = out.substr(0, out.size() - 3);
        // The ellipsis comes on top of the limit: a cut text is kMax characters plus one.
        EXPECT_EQ(Characters(kept), kMax) << c.name;
        EXPECT_EQ(kept, std::string_view(c.text).substr(0, kept.size())) << c.name;
        // Looks at the first byte left out, which must begin a character. For the long "ж" case
        // kept is 2 * kMax bytes and the next byte is 0xD0, whose top two bits give 0xC0, not
        // 0x80.
        EXPECT_NE(static_cast<unsigned char>(c.text[kept.size()]) & 0xC0, 0x80u)
            << c.name << ": cut between two characters";
    }
}

// A question label as the game screen has it: wrapped, shrinking to fit down to a minimum.
struct Painted {
    size_t texts = 0, pixels = 0;
};
Painted PaintQuestion(const std::string& text, int times = 1) {
    host::Element root("Root");
    auto& l = root.Add<host::Label>("question");
    l.anchorMin = l.anchorMax = {0, 0};
    l.pivot = {0, 0};
    l.position = {90, 300};
    l.size = {900, 400};
    l.wrap = true;
    l.fontSize = 60;
    l.minFontSize = 30;
    l.SetText(text);
    desktop::SdlFontCache fonts({VELQUOR_GEN_DATA_DIR, VELQUOR_SOURCE_DATA_DIR});
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 1080, 1920, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(s);
    Painted out;
    {
        // The block ends the painter before the renderer it draws with is destroyed, which is also
        // why the cache totals are read inside it.
        desktop::SdlTreePainter painter(r, fonts, nullptr);
        for (int i = 0; i < times; ++i) {
            // With empty caches each round has to prepare the text anew, so a warning repeated per
            // drawing would show up. The totals read afterwards are those of the last round alone.
            painter.ClearCaches();
            painter.Paint(root, SDL_Rect{0, 0, 1080, 1920});
        }
        out.texts = painter.TextCache().Size();
        out.pixels = painter.TextCache().Pixels();
    }
    SDL_DestroyRenderer(r);
    SDL_FreeSurface(s);
    return out;
}

TEST(LongText, A200000CharacterQuestionDrawsAsTheTextAtTheLimit) {
    std::string huge = Repeat("Which planet is known as the red planet of Марс? ", 200'000);
    ASSERT_GE(Characters(huge), 200'000u);
    std::string storage;
    std::string atLimit(SdlTextLayout::Bounded(huge, storage));

    test_support::LogCapture log;
    Painted hugePainted = PaintQuestion(huge, 2);
    // atLimit is kMax characters and an ellipsis, one over the limit, so drawing cuts it again.
    // The outcome is the same text: the same first kMax characters and a new ellipsis.
    Painted limitPainted = PaintQuestion(atLimit);
    ASSERT_EQ(hugePainted.texts, 1u);
    EXPECT_EQ(hugePainted.pixels, limitPainted.pixels);
    // Drawn whole, that text would be tens of screens tall; cut, it is a few.
    EXPECT_LT(hugePainted.pixels, size_t{4} * 1080 * 1920);
    size_t warnings = 0;
    // Matching the huge text's byte count at the start of the line keeps out a warning about
    // atLimit, whose count differs.
    for (const std::string& line : log.Lines())
        warnings += line.find("[Screen] a text of " + std::to_string(huge.size()) +
                              " bytes is drawn cut to its first 4000 characters") == 0;
    EXPECT_EQ(warnings, 1u) << "logged once however often it is drawn";
}

// Within the character limit a text can still be hundreds of lines (a short word and a line
// break each): its picture stops at the tallest a screen could ever show.
TEST(LongText, AHundredsOfLinesTextMakesAPictureNoTallerThanTheLimit) {
    // Each line is 7 characters, and the loop stops just short of the limit so that nothing is
    // cut. With a limit of 4,000 that makes 571 lines, 3,997 characters.
    std::string text;
    while (Characters(text) + 8 <= kMax) text += "seven!\n";
    desktop::SdlFontCache fonts({VELQUOR_GEN_DATA_DIR, VELQUOR_SOURCE_DATA_DIR});
    TTF_Font* font = fonts.Get(host::Font::MontserratSemiBold, 48);
    ASSERT_NE(font, nullptr);
    SdlTextLayout::Lines lines = SdlTextLayout::Wrap(font, text, 900, 1.0f);
    // Wrap reports the full height and Render does the limiting; without so tall a layout the
    // height check below would prove nothing.
    ASSERT_GT(lines.height, 2 * SdlTextLayout::kMaxRenderedHeight);
    SDL_Surface* picture =
        SdlTextLayout::Render(font, lines, host::HAlign::Center, {255, 255, 255, 255});
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->h, SdlTextLayout::kMaxRenderedHeight);
    EXPECT_EQ(picture->w, lines.width);
    SDL_FreeSurface(picture);
}

TEST(LongText, MeasuringLaysOutWhatIsDrawn) {
    std::string huge = Repeat("red planet ", 200'000);
    std::string storage;
    std::string atLimit(SdlTextLayout::Bounded(huge, storage));
    desktop::SdlFontCache fonts({VELQUOR_GEN_DATA_DIR, VELQUOR_SOURCE_DATA_DIR});
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 1080, 1920, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(s);
    {
        desktop::SdlTreePainter painter(r, fonts, nullptr);
        host::TextSize cut = painter.Measure(host::Font::MontserratSemiBold, 48, huge, 900);
        host::TextSize limit = painter.Measure(host::Font::MontserratSemiBold, 48, atLimit, 900);
        EXPECT_EQ(cut.lines, limit.lines);
        EXPECT_EQ(cut.height, limit.height);
        // Rules out the two sizes agreeing merely because nothing was laid out.
        EXPECT_GT(cut.lines, 10);
    }
    SDL_DestroyRenderer(r);
    SDL_FreeSurface(s);
}

}  // namespace
