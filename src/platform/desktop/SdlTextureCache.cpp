/*
 * Holds built pictures by key, as textures, premultiplied surfaces or both, and drops the least
 * recently used ones to stay within a byte budget. The list owns the nodes and the map points into
 * it, so both change together, along with the pixel and byte counts. Callers try Find and, on a
 * miss, Insert. An entry pointer stays good while the entry moves in the list, but not after the
 * entry is evicted, replaced or cleared.
 */
#include "platform/desktop/SdlTextureCache.h"

#include "host/log.h"
#include "platform/desktop/SdlBlitter.h"

namespace desktop {

SdlTextureCache::SdlTextureCache(SDL_Renderer* renderer, size_t budgetBytes, bool keepPixels)
    : renderer_(renderer), budget_(budgetBytes), keepPixels_(keepPixels) {}

// Counts what the entry holds at this moment: 100 by 50 with texture and picture is 5000 * 4 * 2 =
// 40000. bytes_ must therefore be adjusted around a change of either pointer.
size_t SdlTextureCache::BytesOf(const Entry& e) {
    const size_t texels = static_cast<size_t>(e.width) * e.height;
    return texels * 4 * ((e.texture ? 1 : 0) + (e.pixels ? 1 : 0));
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
                                                      bool opaque, int extra, Rebuild rebuild) {
    if (!surface) return nullptr;
    const bool direct = keepPixels_ && surface->format->format == SDL_PIXELFORMAT_ARGB8888;
    // The blitter draws the premultiplied picture; a second copy as a texture would only be
    // read by rotated copies, so it waits for one when the picture can be built again.
    const bool pictureOnly = direct && rebuild;
    SDL_Texture* tex = pictureOnly ? nullptr : SDL_CreateTextureFromSurface(renderer_, surface);
    Entry e{tex, surface->w, surface->h, opaque, extra, nullptr};
    // Premultiplying rewrites the surface in place, so it must follow the making of the texture,
    // which needs straight alpha.
    if (direct && (tex || pictureOnly)) {
        SdlBlitter::Premultiply(surface);
        e.pixels = surface;
    } else {
        SDL_FreeSurface(surface);
    }
    if (!tex && !pictureOnly) {
        host::Log::Error("Screen", std::string("texture not created: ") + SDL_GetError());
        return nullptr;
    }
    if (tex) SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    // Drops the old entry first so that its bytes are not counted against the new one.
    if (auto it = map_.find(key); it != map_.end()) {
        pixels_ -= static_cast<size_t>(it->second->entry.width) * it->second->entry.height;
        bytes_ -= BytesOf(it->second->entry);
        Release(it->second->entry);
        order_.erase(it->second);
        map_.erase(it);
    }
    const size_t px = static_cast<size_t>(e.width) * e.height;
    const size_t bytes = BytesOf(e);
    // Room is made before the new node exists, so it cannot evict itself; one larger than the
    // budget empties the cache and stays alone.
    EvictTo(budget_ > bytes ? budget_ - bytes : 0);
    order_.push_front(Node{key, e, pictureOnly ? std::move(rebuild) : Rebuild{}});
    map_[key] = order_.begin();
    pixels_ += px;
    bytes_ += bytes;
    return &order_.front().entry;
}

SDL_Texture* SdlTextureCache::Texture(const Entry& entry) {
    if (entry.texture) return entry.texture;
    // Finds the node by the entry's address; once the texture exists, later calls return above and
    // skip this search.
    for (Node& n : order_) {
        if (&n.entry != &entry) continue;
        if (!n.rebuild) return nullptr;
        // The kept picture is premultiplied, so a straight-alpha one is built for the renderer's
        // blending.
        SDL_Surface* straight = n.rebuild();
        SDL_Texture* tex = straight ? SDL_CreateTextureFromSurface(renderer_, straight) : nullptr;
        if (straight) SDL_FreeSurface(straight);
        if (!tex) {
            host::Log::Error("Screen", std::string("texture not created: ") + SDL_GetError());
            return nullptr;
        }
        SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
        bytes_ -= BytesOf(n.entry);
        n.entry.texture = tex;
        bytes_ += BytesOf(n.entry);
        // The entry was just drawn from, so it is the most recent: others make room for it.
        if (&n != &order_.front()) order_.splice(order_.begin(), order_, map_[n.key]);
        EvictTo(budget_, 1);
        return tex;
    }
    return nullptr;
}

void SdlTextureCache::EvictTo(size_t budget, size_t keep) {
    while (bytes_ > budget && order_.size() > keep) {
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
