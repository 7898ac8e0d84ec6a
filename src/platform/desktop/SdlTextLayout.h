#pragma once
// Line breaking and composition of label text: the same code measures text for fit checks
// and lays it out for drawing, so a text that measured as fitting is drawn as measured.

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "host/screen.h"

namespace desktop {

class SdlTextLayout {
 public:
    struct Lines {
        std::vector<std::string> lines;
        std::vector<int> widths;
        int lineStep = 0;  // pixels from one baseline to the next
        int width = 0, height = 0;
    };

    // The longest text laid out, in characters (code points): a question a hundred times longer
    // than any shipped one would otherwise take seconds and gigabytes to draw, and far more
    // than this cannot be read on one screen anyway.
    static constexpr size_t kMaxCharacters = 4000;
    // `text` cut after kMaxCharacters characters, at a character boundary, with an ellipsis
    // appended (kept in `storage`); `text` itself when it is no longer. Looks at no more than
    // the first kMaxCharacters characters.
    static std::string_view Bounded(std::string_view text, std::string& storage);

    // Greedy word wrap at `wrapWidth` pixels (<= 0: only explicit line breaks); a word
    // wider than the line is broken between characters.
    static Lines Wrap(TTF_Font* font, std::string_view text, int wrapWidth, float lineSpacing);
    // The tallest picture of text made: more than twice the tallest screen, so lines past
    // it could never show; a long wrapped text costs at most this much, however long.
    static constexpr int kMaxRenderedHeight = 4096;
    // The lines as one surface in `color`, its alpha the glyph coverage, at most
    // kMaxRenderedHeight tall (the lines below it are left out). The colour is baked in
    // because the software renderer's colour-modulated copies are several times slower than
    // plain ones. nullptr for no text.
    static SDL_Surface* Render(TTF_Font* font, const Lines& lines, host::HAlign align,
                               host::Color color);
    // Upper case for the scripts the editions use (Latin, Greek, Cyrillic, Vietnamese).
    static std::string Upper(std::string_view utf8);
};

}  // namespace desktop
