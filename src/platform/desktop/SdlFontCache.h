#pragma once
// The game's four font faces, read once from the data folders and opened per pixel size
// on demand (a handful of sizes stay open).

#include <SDL_ttf.h>

#include <array>
#include <list>
#include <string>
#include <vector>

#include "host/screen.h"

namespace desktop {

class SdlFontCache {
 public:
    // Looks for fonts/<file>.ttf in each folder in turn.
    explicit SdlFontCache(const std::vector<std::string>& dataFolders);
    ~SdlFontCache();
    SdlFontCache(const SdlFontCache&) = delete;
    SdlFontCache& operator=(const SdlFontCache&) = delete;

    // The face at a pixel size (clamped to 4..512); nullptr when the face is missing.
    TTF_Font* Get(host::Font face, int pixelSize);
    bool HasFace(host::Font face) const { return !bytes_[Index(face)].empty(); }
    static std::string_view FileName(host::Font face);

 private:
    static size_t Index(host::Font f) { return static_cast<size_t>(f); }
    struct Open {
        host::Font face;
        int size;
        TTF_Font* font;
    };
    std::array<std::vector<unsigned char>, 4> bytes_;
    std::list<Open> open_;  // most recent first
    bool ttfReady_ = false;
};

}  // namespace desktop
