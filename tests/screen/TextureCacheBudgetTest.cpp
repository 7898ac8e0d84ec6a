#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/desktop/SdlTextureCache.h"

namespace {

SDL_Surface* Square(int side) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, side, side, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(s, nullptr, 0x80ff0000);
    return s;
}

// The budget is memory, not texels: an entry that also keeps its picture for direct drawing
// costs twice its texture, so the same budget holds half as many of them, and the least
// recently used go first.
TEST(SdlTextureCacheBudget, CountsTheKeptPicturesAndEvictsTheLeastRecentlyUsed) {
    struct Case {
        bool keepPixels;
        size_t held;  // 10 x 10 entries a 3,200-byte budget keeps
    };
    for (const Case c : {Case{false, 8}, Case{true, 4}}) {
        SCOPED_TRACE(c.keepPixels ? "pictures kept" : "textures only");
        SDL_Surface* frame =
            SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(frame);
        ASSERT_NE(renderer, nullptr);
        {
            desktop::SdlTextureCache cache(renderer, 3200, c.keepPixels);
            for (int i = 0; i < 12; ++i) {
                ASSERT_NE(cache.Insert("k" + std::to_string(i), Square(10)), nullptr);
                // "k0" stays in use all along, so it is never the one to go.
                ASSERT_NE(cache.Find("k0"), nullptr) << i;
            }
            EXPECT_EQ(cache.Size(), c.held);
            EXPECT_EQ(cache.Bytes(), c.held * 400 * (c.keepPixels ? 2 : 1));
            EXPECT_EQ(cache.Pixels(), c.held * 100);
            EXPECT_LE(cache.Bytes(), cache.Budget());
            EXPECT_EQ(cache.Find("k1"), nullptr);  // the oldest unused went first
            EXPECT_NE(cache.Find("k11"), nullptr);
            // A picture larger than the whole budget is still kept, alone.
            ASSERT_NE(cache.Insert("big", Square(40)), nullptr);
            EXPECT_EQ(cache.Size(), 1u);
            EXPECT_NE(cache.Find("big"), nullptr);
        }
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(frame);
    }
}

// A picture the cache can build again is held once when the frame is drawn into directly:
// the texture waits for the first copy that needs it, is made from the rebuilt picture only
// once, is counted from then on, and the entry that got it is the most recent, so the room
// it takes comes from the least recently used of the others.
TEST(SdlTextureCacheBudget, APictureBuiltAgainIsHeldOnceUntilItsTextureIsAsked) {
    SDL_Surface* frame = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(frame);
    ASSERT_NE(renderer, nullptr);
    {
        desktop::SdlTextureCache cache(renderer, 3200, true);
        int rebuilt = 0;
        auto rebuild = [&rebuilt] {
            ++rebuilt;
            return Square(10);
        };
        for (int i = 0; i < 8; ++i)
            ASSERT_NE(cache.Insert("k" + std::to_string(i), Square(10), false, 0, rebuild),
                      nullptr);
        EXPECT_EQ(cache.Size(), 8u) << "twice as many as with a texture each";
        EXPECT_EQ(cache.Bytes(), 8u * 400);
        const desktop::SdlTextureCache::Entry* first = cache.Find("k0");
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->texture, nullptr);
        ASSERT_NE(first->pixels, nullptr);
        EXPECT_EQ(rebuilt, 0);

        SDL_Texture* tex = cache.Texture(*first);
        ASSERT_NE(tex, nullptr);
        EXPECT_EQ(cache.Texture(*first), tex);
        EXPECT_EQ(rebuilt, 1) << "built again once, for the one texture";
        int w = 0, h = 0;
        SDL_QueryTexture(tex, nullptr, nullptr, &w, &h);
        EXPECT_EQ(w, 10);
        EXPECT_EQ(h, 10);
        // 800 bytes now: k1, the least recently used, made room for its texture.
        EXPECT_EQ(cache.Find("k1"), nullptr);
        EXPECT_NE(cache.Find("k2"), nullptr);
        EXPECT_EQ(cache.Size(), 7u);
        EXPECT_EQ(cache.Bytes(), 6u * 400 + 800);
        EXPECT_LE(cache.Bytes(), cache.Budget());
        // Without a way to build it again, the texture is made at once, as before.
        const desktop::SdlTextureCache::Entry* plain = cache.Insert("plain", Square(10));
        ASSERT_NE(plain, nullptr);
        EXPECT_NE(plain->texture, nullptr);
        EXPECT_EQ(cache.Texture(*plain), plain->texture);
    }
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(frame);
}

}  // namespace
