#pragma once
// Textures kept by key with least-recently-used eviction under a memory budget: rendered
// text and procedurally drawn shapes are built once and copied every frame after. When the
// frame is drawn into directly, an entry that can be built again holds only its picture;
// its texture is made the first time a copy through the renderer (a rotation) needs it.

#include <SDL.h>

#include <cstddef>
#include <functional>
#include <list>
#include <string>
#include <unordered_map>

namespace desktop {

class SdlTextureCache {
 public:
    struct Entry {
        SDL_Texture* texture = nullptr;
        int width = 0, height = 0;
        bool opaque = false;  // every texel is opaque: copies may skip blending
        int extra = 0;        // a number the builder keeps with it (a text's last line width)
        // The picture premultiplied, kept when the frame is drawn into directly.
        SDL_Surface* pixels = nullptr;
    };
    // Builds the entry's picture again, straight alpha, for a texture made later.
    using Rebuild = std::function<SDL_Surface*()>;

    // `budgetBytes` bounds the memory the entries hold: 4 bytes a texel for the texture and
    // as many again for a kept picture. At least one entry is always kept. With
    // `keepPixels` each entry also keeps its picture, premultiplied.
    SdlTextureCache(SDL_Renderer* renderer, size_t budgetBytes, bool keepPixels = false);
    ~SdlTextureCache();
    SdlTextureCache(const SdlTextureCache&) = delete;
    SdlTextureCache& operator=(const SdlTextureCache&) = delete;

    // The entry for a key, marked as just used; nullptr when absent.
    const Entry* Find(const std::string& key);
    // Takes the surface (freed here) and keeps its texture; nullptr when SDL refused it.
    // With `keepPixels` and a `rebuild`, the entry keeps the picture alone until Texture.
    const Entry* Insert(const std::string& key, SDL_Surface* surface, bool opaque = false,
                        int extra = 0, Rebuild rebuild = {});
    // The texture of an entry this cache holds, made from its rebuilt picture when it has
    // none yet (and counted from then on); nullptr when it cannot be made.
    SDL_Texture* Texture(const Entry& entry);
    void Clear();

    size_t Size() const { return map_.size(); }
    size_t Pixels() const { return pixels_; }  // texels of the entries held
    size_t Bytes() const { return bytes_; }    // what the budget counts
    size_t Budget() const { return budget_; }
    size_t Hits() const { return hits_; }
    size_t Misses() const { return misses_; }

 private:
    struct Node {
        std::string key;
        Entry entry;
        Rebuild rebuild;
    };
    // Evicts the least recently used until the entries fit `budget`, the `keep` most recent
    // always staying.
    void EvictTo(size_t budget, size_t keep = 0);
    static size_t BytesOf(const Entry& e);
    void Release(Entry& e);

    SDL_Renderer* renderer_;
    size_t budget_;
    bool keepPixels_;
    size_t pixels_ = 0;
    size_t bytes_ = 0;
    size_t hits_ = 0, misses_ = 0;
    std::list<Node> order_;  // most recent first
    std::unordered_map<std::string, std::list<Node>::iterator> map_;
};

}  // namespace desktop
