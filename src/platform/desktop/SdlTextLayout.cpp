/*
 * Cuts, upper-cases, wraps and rasterises UTF-8 text with SDL_ttf. Text passes through Bounded
 * and, if wanted, Upper before Wrap breaks it into lines and measures them; Render then turns
 * those lines into one surface. No state is kept between calls, so Render must be given the font,
 * at the size, that Wrap measured with, or the stored width, height and line step no longer match
 * the glyphs.
 */
#include "platform/desktop/SdlTextLayout.h"

#include <algorithm>
#include <cmath>

#include "host/utf8.h"

namespace desktop {

namespace {

int Width(TTF_Font* font, const std::string& s) {
    if (s.empty()) return 0;
    int w = 0, h = 0;
    if (TTF_SizeUTF8(font, s.c_str(), &w, &h) != 0) return 0;
    return w;
}

// Skips continuation bytes (10xxxxxx) to reach the next lead byte. It moves at least one byte, so
// loops built on it end whatever the bytes are.
size_t NextCodePoint(std::string_view s, size_t i) {
    ++i;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
    return i;
}

// Reads the code point at i, which must be inside s, and moves i past it. The lead byte gives its
// own low bits and the number of bytes to follow, each adding six bits: E1 BA A1 gives 0x1, then
// 0x7A, then 0x1EA1.
uint32_t Decode(std::string_view s, size_t& i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    uint32_t cp;
    int extra;
    if (c < 0x80) {
        cp = c;
        extra = 0;
    } else if ((c & 0xE0) == 0xC0) {
        cp = c & 0x1F;
        extra = 1;
    } else if ((c & 0xF0) == 0xE0) {
        cp = c & 0x0F;
        extra = 2;
    } else {
        cp = c & 0x07;
        extra = 3;
    }
    ++i;
    for (int k = 0; k < extra && i < s.size(); ++k, ++i)
        cp = (cp << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
    return cp;
}

// Maps one code point to one code point, so letters without a single-character capital here, such
// as U+00DF, stay as they are.
uint32_t UpperOf(uint32_t c) {
    if (c >= 'a' && c <= 'z') return c - 32;
    if (c < 0x80) return c;
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;
    if (c == 0xFF) return 0x178;
    // Tested before the pairs below, whose rule would turn the dotless i into U+0130.
    if (c == 0x131) return 'I';
    // Latin Extended-A and Additional pair upper and lower case as neighbours.
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177) || (c >= 0x1E00 && c <= 0x1EFF))
        return (c & 1) ? c - 1 : c;
    // Here the odd code is the capital: 0x13A becomes 0x139.
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? c : c - 1;
    if (c == 0x3C2) return 0x3A3;  // final sigma
    if (c >= 0x3B1 && c <= 0x3C9) return c - 0x20;
    // The accented Greek vowels lie at no fixed distance from their capitals: 0x26 for 0x3AC, 0x40
    // for 0x3CC.
    switch (c) {
        case 0x3AC:
            return 0x386;
        case 0x3AD:
            return 0x388;
        case 0x3AE:
            return 0x389;
        case 0x3AF:
            return 0x38A;
        case 0x3CC:
            return 0x38C;
        case 0x3CD:
            return 0x38E;
        case 0x3CE:
            return 0x38F;
        case 0x3CA:
            return 0x3AA;
        case 0x3CB:
            return 0x3AB;
        default:
            break;
    }
    if (c >= 0x430 && c <= 0x44F) return c - 0x20;
    if (c >= 0x450 && c <= 0x45F) return c - 0x50;
    if (c == 0x1A1 || c == 0x1B0) return c - 1;  // Vietnamese horn vowels
    return c;
}

// Breaks one word that is wider than the line into pieces that fit.
void BreakWord(TTF_Font* font, const std::string& word, int wrap, std::vector<std::string>& out) {
    std::string piece;
    size_t i = 0;
    while (i < word.size()) {
        size_t next = NextCodePoint(word, i);
        std::string candidate = piece + word.substr(i, next - i);
        // A piece that holds nothing yet takes its character whatever its width, so a character
        // wider than the line gets a line of its own and the loop still advances.
        if (!piece.empty() && Width(font, candidate) > wrap) {
            out.push_back(piece);
            piece = word.substr(i, next - i);
        } else {
            piece = std::move(candidate);
        }
        i = next;
    }
    if (!piece.empty()) out.push_back(piece);
}

}  // namespace

std::string_view SdlTextLayout::Bounded(std::string_view text, std::string& storage) {
    // A character takes at least one byte, so this many bytes cannot exceed the limit. Longer text
    // may still be within it: 3000 two-byte letters are 6000 bytes, and the walk below reaches
    // their end.
    if (text.size() <= kMaxCharacters) return text;
    size_t at = 0;
    for (size_t count = 0; count < kMaxCharacters && at < text.size(); ++count)
        at = NextCodePoint(text, at);
    if (at >= text.size()) return text;
    storage.assign(text.substr(0, at));
    storage += "\u2026";
    return storage;
}

SdlTextLayout::Lines SdlTextLayout::Wrap(TTF_Font* font, std::string_view text, int wrapWidth,
                                         float lineSpacing) {
    Lines out;
    if (!font || text.empty()) return out;
    size_t start = 0;
    for (;;) {
        size_t nl = text.find('\n', start);
        std::string_view para =
            text.substr(start, nl == std::string_view::npos ? text.npos : nl - start);
        if (!para.empty() && para.back() == '\r') para.remove_suffix(1);
        if (wrapWidth <= 0) {
            out.lines.emplace_back(para);
        } else {
            std::string line;
            size_t i = 0;
            bool spaced = false;  // whether the next piece follows a space or a hyphen
            for (;;) {
                // A line may break at a space, which goes, or after a hyphen inside a word,
                // which stays at the line's end.
                size_t end = para.find(' ', i);
                // Searching from i + 1 passes over a hyphen that begins a word and keeps
                // para[hyphen - 1] inside the text.
                const size_t hyphen = para.find('-', i + 1);
                bool atHyphen = false;
                if (hyphen < end && hyphen + 1 < para.size() && para[hyphen + 1] != ' ' &&
                    para[hyphen - 1] != ' ') {
                    end = hyphen + 1;
                    atHyphen = true;
                }
                std::string word(
                    para.substr(i, end == std::string_view::npos ? para.npos : end - i));
                // The space at a break was dropped, so it is put back here; after a hyphen nothing
                // is: "well-known" comes as "well-" and "known".
                std::string candidate = line.empty() ? word : line + (spaced ? " " : "") + word;
                if (line.empty() || Width(font, candidate) <= wrapWidth) {
                    line = std::move(candidate);
                } else {
                    out.lines.push_back(std::move(line));
                    line = word;
                }
                // Only a word alone on its line can be too wide here. Its last piece stays open so
                // that the next words can join it.
                if (Width(font, line) > wrapWidth && !line.empty()) {
                    std::vector<std::string> pieces;
                    BreakWord(font, line, wrapWidth, pieces);
                    for (size_t k = 0; k + 1 < pieces.size(); ++k) out.lines.push_back(pieces[k]);
                    line = pieces.empty() ? std::string() : pieces.back();
                }
                if (end == std::string_view::npos) break;
                spaced = !atHyphen;
                i = atHyphen ? end : end + 1;
            }
            out.lines.push_back(std::move(line));
        }
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
    int height = TTF_FontHeight(font);
    out.lineStep = std::max(1, static_cast<int>(std::lround(TTF_FontLineSkip(font) * lineSpacing)));
    for (auto& l : out.lines) {
        out.widths.push_back(Width(font, l));
        out.width = std::max(out.width, out.widths.back());
    }
    // At least one line exists by now, so the subtraction cannot wrap. Three lines with a font
    // height of 30 and a step of 36 are 30 + 2 * 36 = 102 pixels tall.
    out.height = height + out.lineStep * static_cast<int>(out.lines.size() - 1);
    return out;
}

SDL_Surface* SdlTextLayout::Render(TTF_Font* font, const Lines& lines, host::HAlign align,
                                   host::Color color) {
    if (!font || lines.width <= 0 || lines.height <= 0) return nullptr;
    const int height = std::min(lines.height, kMaxRenderedHeight);
    SDL_Surface* out =
        SDL_CreateRGBSurfaceWithFormat(0, lines.width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!out) return nullptr;
    SDL_FillRect(out, nullptr, 0);
    const SDL_Color white{255, 255, 255, 255};
    for (size_t i = 0; i < lines.lines.size(); ++i) {
        if (static_cast<long>(i) * lines.lineStep >= height) break;
        if (lines.lines[i].empty()) continue;
        SDL_Surface* line = TTF_RenderUTF8_Blended(font, lines.lines[i].c_str(), white);
        if (!line) continue;
        int x = 0;
        if (align == host::HAlign::Center) x = (lines.width - line->w) / 2;
        if (align == host::HAlign::Right) x = lines.width - line->w;
        SDL_Rect dst{x, static_cast<int>(i) * lines.lineStep, line->w, line->h};
        // Lines set closer than the font height overlap; blending keeps the part of the upper line
        // that a plain copy would wipe out.
        SDL_SetSurfaceBlendMode(line, SDL_BLENDMODE_BLEND);
        SDL_BlitSurface(line, nullptr, out, &dst);
        SDL_FreeSurface(line);
    }
    // Blending onto the transparent surface darkened the colour where coverage was
    // partial; the glyphs were white, so alpha alone carries them: recolour from it.
    const uint32_t rgb = (uint32_t{color.r} << 16) | (uint32_t{color.g} << 8) | color.b;
    SDL_LockSurface(out);
    for (int y = 0; y < out->h; ++y) {
        auto* row =
            reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(out->pixels) + y * out->pitch);
        for (int x = 0; x < out->w; ++x) {
            uint32_t a = ((row[x] >> 24) * color.a + 127) / 255;
            row[x] = (a << 24) | rgb;
        }
    }
    SDL_UnlockSurface(out);
    return out;
}

// The number of characters is kept but the byte length may change: the two-byte dotless i becomes
// the one-byte I.
std::string SdlTextLayout::Upper(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) host::Utf8::Append(UpperOf(Decode(utf8, i)), out);
    return out;
}

}  // namespace desktop
