#include "platform/desktop/SdlTextureCache.h"

#include "host/log.h"
#include "platform/desktop/SdlBlitter.h"

namespace desktop {

SdlTextureCache::SdlTextureCache(SDL_Renderer* renderer, size_t budgetBytes, bool keepPixels)
    : renderer_(renderer), budget_(budgetBytes), keepPixels_(keepPixels) {}

size_t SdlTextureCache::BytesOf(const Entry& e) {
    const size_t texels = static_cast<size_t>(e.width) * e.height;
    return texels * 4 * (e.pixels ? 2 : 1);
}

void SdlTextureCache::Release(Entry& e) {
    if (e.texture) SDL_DestroyTexture(e.texture);
    if (e.pixels) SDL_FreeSurface(e.pixels);
    e.texture = nullptr;
    e.pixels = nullptr;
}

SdlTextureCache::~SdlTextureCache() { Clear(); }

const SdlTextureCache::Entry* SdlTextureCache::Find(const std::string& key) {
    auto it = map_.find(key);
    if (it == map_.end()) {
        ++misses_;
        return nullptr;
    }
    ++hits_;
    if (it->second != order_.begin()) order_.splice(order_.begin(), order_, it->second);
    return &it->second->entry;
}

const SdlTextureCache::Entry* SdlTextureCache::Insert(const std::string& key, SDL_Surface* surface,
                                                      bool opaque, int extra) {
    if (!surface) return nullptr;
    SDL_Texture* tex = SDL_CreateTextureFromSurface(renderer_, surface);
    Entry e{tex, surface->w, surface->h, opaque, extra, nullptr};
    if (keepPixels_ && tex && surface->format->format == SDL_PIXELFORMAT_ARGB8888) {
        SdlBlitter::Premultiply(surface);
        e.pixels = surface;
    } else {
        SDL_FreeSurface(surface);
    }
    if (!tex) {
        host::Log::Error("Screen", std::string("texture not created: ") + SDL_GetError());
        return nullptr;
    }
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    if (auto it = map_.find(key); it != map_.end()) {
        pixels_ -= static_cast<size_t>(it->second->entry.width) * it->second->entry.height;
        bytes_ -= BytesOf(it->second->entry);
        Release(it->second->entry);
        order_.erase(it->second);
        map_.erase(it);
    }
    const size_t px = static_cast<size_t>(e.width) * e.height;
    const size_t bytes = BytesOf(e);
    EvictTo(budget_ > bytes ? budget_ - bytes : 0);
    order_.push_front(Node{key, e});
    map_[key] = order_.begin();
    pixels_ += px;
    bytes_ += bytes;
    return &order_.front().entry;
}

void SdlTextureCache::EvictTo(size_t budget) {
    while (bytes_ > budget && !order_.empty()) {
        Node& last = order_.back();
        pixels_ -= static_cast<size_t>(last.entry.width) * last.entry.height;
        bytes_ -= BytesOf(last.entry);
        Release(last.entry);
        map_.erase(last.key);
        order_.pop_back();
    }
}

void SdlTextureCache::Clear() {
    for (auto& n : order_) Release(n.entry);
    order_.clear();
    map_.clear();
    pixels_ = 0;
    bytes_ = 0;
}

}  // namespace desktop
