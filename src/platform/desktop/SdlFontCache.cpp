/*
 * Loads the bytes of each face once, then serves opened fonts from a list ordered by last use. Get
 * looks in the list first and opens from the stored bytes on a miss, closing the font at the back
 * when the list is full. Open fonts keep reading those bytes, so the bytes must stay unchanged
 * until the fonts are closed.
 */
#include "platform/desktop/SdlFontCache.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "host/log.h"

namespace desktop {

namespace {
// The limit is shared by all faces and sizes together.
constexpr size_t kOpenFonts = 24;
}

std::string_view SdlFontCache::FileName(host::Font face) {
    switch (face) {
        case host::Font::MontserratSemiBold:
            return "Montserrat_600SemiBold.ttf";
        case host::Font::MontserratMedium:
            return "Montserrat_500Medium.ttf";
        case host::Font::LatoBold:
            return "Lato-Bold.ttf";
        case host::Font::LatoRegular:
            return "Lato-Regular.ttf";
    }
    return "";
}

SdlFontCache::SdlFontCache(const std::vector<std::string>& dataFolders) {
    // SDL_ttf counts its users: each cache holds one reference.
    if (TTF_Init() != 0) {
        host::Log::Error("Screen", std::string("fonts unavailable: ") + TTF_GetError());
        return;
    }
    ttfReady_ = true;
    for (host::Font f : {host::Font::MontserratSemiBold, host::Font::MontserratMedium,
                         host::Font::LatoBold, host::Font::LatoRegular}) {
        for (const std::string& folder : dataFolders) {
            std::ifstream in(folder + "/fonts/" + std::string(FileName(f)), std::ios::binary);
            if (!in) continue;
            bytes_[Index(f)].assign(std::istreambuf_iterator<char>(in),
                                    std::istreambuf_iterator<char>());
            // An empty file does not end the search; the next folder is tried.
            if (!bytes_[Index(f)].empty()) break;
        }
        if (bytes_[Index(f)].empty())
            host::Log::Error("Screen",
                             "font " + std::string(FileName(f)) + " not found in the data folders");
    }
}

SdlFontCache::~SdlFontCache() {
    // Fonts are closed before the library reference is dropped and before the byte arrays they
    // read from are destroyed.
    for (auto& o : open_) TTF_CloseFont(o.font);
    open_.clear();
    if (ttfReady_) TTF_Quit();
}

TTF_Font* SdlFontCache::Get(host::Font face, int pixelSize) {
    // Clamping comes before the lookup, so requests for 2 and 4 share one entry.
    pixelSize = std::clamp(pixelSize, 4, 512);
    for (auto it = open_.begin(); it != open_.end(); ++it) {
        if (it->face == face && it->size == pixelSize) {
            // Splicing relinks the node without copying it. The returned pointer stays owned by
            // the cache, and a later miss may close it.
            if (it != open_.begin()) open_.splice(open_.begin(), open_, it);
            return open_.front().font;
        }
    }
    auto& data = bytes_[Index(face)];
    if (data.empty() || !ttfReady_) return nullptr;
    SDL_RWops* rw = SDL_RWFromConstMem(data.data(), static_cast<int>(data.size()));
    // The 1 hands the stream to SDL_ttf, which frees it even when opening fails.
    TTF_Font* font = rw ? TTF_OpenFontRW(rw, 1, pixelSize) : nullptr;
    if (!font) {
        host::Log::Error("Screen", std::string("font not opened: ") + TTF_GetError());
        return nullptr;
    }
    TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
    // Room is made only after the new font has opened, so a failure costs no cached font.
    if (open_.size() >= kOpenFonts) {
        TTF_CloseFont(open_.back().font);
        open_.pop_back();
    }
    open_.push_front(Open{face, pixelSize, font});
    return font;
}

}  // namespace desktop
