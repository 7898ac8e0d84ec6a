/*
 * Checks the avatar catalogue's prices, names, ownership, purchases and choice, and then the
 * picture files that the names lead to. The fixture tests that need a holder call Build, which
 * puts one in a scene and runs a frame; values meant to be found at start-up are stored before
 * that call. Results are read back from the holder, the secure store with its flush count, the
 * menu picture and a counter of callback calls. The picture test needs no fixture: it loads each
 * file, hashes its pixels to find exact copies and compares small thumbnails to find near ones.
 */
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "host/log.h"
#include "host/scene.h"
#include "host/screen.h"
#include "platform/testing/MemoryPrefs.h"
#include "platform/testing/MemorySecurePrefs.h"
#include "platform/testing/TestHost.h"
#include "progression/AvatarHolder.h"
#include "progression/GameStats.h"

namespace {

namespace fs = std::filesystem;

class AvatarHolderTest : public ::testing::Test {
 protected:
    // The order matters: the secure store opens with a pass phrase and salt taken from the
    // settings, so those load first. Open returns an empty string on success. The log is cleared
    // last, so a message from the set-up cannot satisfy a later check of the log.
    void SetUp() override {
        for (const std::string& problem :
             t.settings.LoadFolder(std::string(VELQUOR_SOURCE_DATA_DIR) + "/config"))
            ADD_FAILURE() << problem;
        ASSERT_EQ(
            t.securePrefs->Open(t.settings.Get("secure.passPhrase"), t.settings.Get("secure.salt")),
            "");
        host::Log::ClearRecent();
    }

    // The picture and the callback are attached while the scene is being built, before its first
    // frame, so the holder has both when it first runs. The callback only counts, which lets a
    // test tell one update from none or two.
    AvatarHolder& Build() {
        auto& scene = t.NewScene("Game", [this](host::Scene& s) {
            s.Add<GameStats>("GameStats");
            auto& avatars = s.Add<AvatarHolder>("AvatarHolder");
            avatars.menuAvatarImage = &menuPicture;
            avatars.setAvatarImageUrl = [this] { ++urlUpdates; };
        });
        t.RunFrames(1);
        auto* avatars = scene.Get<AvatarHolder>();
        EXPECT_NE(avatars, nullptr);
        EXPECT_EQ(AvatarHolder::_instance, avatars);
        return *avatars;
    }

    void SetWallet(int64_t money) {
        // The wallet is stored as decimal text, not as an integer entry, so 1'000 is written as
        // "1000". Wallet() returns "<absent>" for a missing entry, which keeps it apart from a
        // wallet of "0".
        t.securePrefs->SetString("newPlayerMoney", std::to_string(money));
    }
    std::string Wallet() const { return t.securePrefs->GetString("newPlayerMoney", "<absent>"); }

    testing::TestHost t;
    host::Image menuPicture{"avatarImage"};
    int urlUpdates = 0;
};

// The cases sit on both sides of the price steps: 3 is free and 4 costs 1'000, 10 still costs
// 1'000 and 11 costs 10'000. Numbers outside the catalogue, 0 and 111, also give price 0, so a
// zero price alone does not mean that an avatar exists; their empty name does tell them apart.
TEST_F(AvatarHolderTest, PricesRiseEveryTenNumbersAndNamesFollowTheNumber) {
    const struct {
        int avatar;
        int32_t price;
        const char* picture;
    } cases[] = {
        {0, 0, ""},
        {1, 0, "Avatars/avatar_001"},
        {3, 0, "Avatars/avatar_003"},
        {4, 1'000, "Avatars/avatar_004"},
        {10, 1'000, "Avatars/avatar_010"},
        {11, 10'000, "Avatars/avatar_011"},
        {20, 10'000, "Avatars/avatar_020"},
        {21, 50'000, "Avatars/avatar_021"},
        {100, 4'000'000, "Avatars/avatar_100"},
        {101, 10'000'000, "Avatars/avatar_101"},
        {110, 10'000'000, "Avatars/avatar_110"},
        {111, 0, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AvatarHolder::GetAvatarPrice(c.avatar), c.price) << c.avatar;
        EXPECT_EQ(AvatarHolder::GetAvatar(c.avatar), c.picture) << c.avatar;
    }
}

// Nothing is stored here, so the choice falls back to 3. Numbers 0 and 111 have price 0 like the
// free three, yet must not count as owned.
TEST_F(AvatarHolderTest, ANewPlayerOwnsTheFreeThreeAndShowsTheThird) {
    AvatarHolder& avatars = Build();
    for (int n : {1, 2, 3}) EXPECT_TRUE(avatars.IsOwned(n)) << n;
    for (int n : {0, 4, 10, 110, 111}) EXPECT_FALSE(avatars.IsOwned(n)) << n;
    EXPECT_EQ(avatars.ChosenAvatar(), 3);
    EXPECT_EQ(menuPicture.Sprite(), "Avatars/avatar_003");
}

// The choice is stored before Build so that the holder meets it at start-up; 140 lies past the
// last number, 110.
TEST_F(AvatarHolderTest, AStoredChoiceOutsideTheCatalogueShowsTheDefault) {
    t.securePrefs->SetInt("avatar", 140);
    AvatarHolder& avatars = Build();
    EXPECT_EQ(avatars.ChosenAvatar(), 3);
    EXPECT_EQ(menuPicture.Sprite(), "Avatars/avatar_003");
}

TEST_F(AvatarHolderTest, BuyingWithExactlyThePricePaysRecordsAndChoosesInOneCommit) {
    SetWallet(1'000);
    AvatarHolder& avatars = Build();
    // Counted after Build, so that a flush made during start-up is not taken for one made by the
    // purchase.
    const int flushes = t.securePrefs->FlushCount();
    ASSERT_TRUE(avatars.BuyAvatar(4, AvatarHolder::GetAvatarPrice(4)));
    EXPECT_EQ(Wallet(), "0");
    EXPECT_TRUE(t.securePrefs->HasKey("avatarBought4"));
    EXPECT_EQ(t.securePrefs->GetInt("avatar"), 4);
    EXPECT_EQ(avatars.ChosenAvatar(), 4);
    EXPECT_TRUE(avatars.IsOwned(4));
    EXPECT_EQ(menuPicture.Sprite(), "Avatars/avatar_004");
    EXPECT_EQ(t.securePrefs->FlushCount() - flushes, 1)
        << "the wallet, the purchase and the choice reach the store in one flush";
    EXPECT_EQ(urlUpdates, 1);

    // Owned for good: choosing it again through the shop charges nothing.
    SetWallet(5'000);
    ASSERT_TRUE(avatars.BuyAvatar(4, AvatarHolder::GetAvatarPrice(4)));
    EXPECT_EQ(Wallet(), "5000");
}

TEST_F(AvatarHolderTest, ARefusedPurchaseChangesNothing) {
    // Each case leaves one reason to refuse. Avatar 110 costs 10'000'000, and a wallet of
    // 50'000'000 could pay that or the 1'000 offered, so only the mismatch can stop the sale. For
    // 111 and 0 the price given matches the catalogue's 0 and the wallet covers it, so the number
    // itself must be refused.
    const struct {
        const char* what;
        int avatar;
        int32_t price;
        int64_t wallet;
    } cases[] = {
        {"a wallet one short of the price", 4, 1'000, 999},
        {"an empty wallet", 101, 10'000'000, 0},
        {"a price other than the catalogue's", 110, 1'000, 50'000'000},
        {"no such avatar", 111, 0, 1'000},
        {"no such avatar", 0, 0, 1'000},
    };
    AvatarHolder& avatars = Build();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // One holder serves all the cases, so the store is emptied before each. The snapshot is
        // taken after the wallet is set and compared whole, so a stray new key fails the test as
        // surely as a changed wallet.
        t.securePrefs->Values().clear();
        SetWallet(c.wallet);
        const auto before = t.securePrefs->Values();
        const int flushes = t.securePrefs->FlushCount();
        EXPECT_FALSE(avatars.BuyAvatar(c.avatar, c.price));
        EXPECT_EQ(t.securePrefs->Values(), before);
        EXPECT_EQ(t.securePrefs->FlushCount(), flushes);
        EXPECT_EQ(avatars.ChosenAvatar(), 3);
        EXPECT_EQ(menuPicture.Sprite(), "Avatars/avatar_003");
        EXPECT_EQ(urlUpdates, 0);
    }
}

TEST_F(AvatarHolderTest, ChoosingNeedsOwnership) {
    AvatarHolder& avatars = Build();
    avatars.ChooseAvatar(12);
    EXPECT_EQ(avatars.ChosenAvatar(), 3) << "not bought";
    EXPECT_FALSE(t.securePrefs->HasKey("avatar"));
    EXPECT_TRUE(host::Log::Contains("avatar 12 is not owned"));
    EXPECT_EQ(urlUpdates, 0);

    avatars.ChooseAvatar(1);
    EXPECT_EQ(avatars.ChosenAvatar(), 1);
    EXPECT_EQ(menuPicture.Sprite(), "Avatars/avatar_001");
    // The purchase record is written straight into the store after Build, and 12 can be chosen at
    // once: ownership must follow the store as it is now, not a copy made at start-up.
    t.securePrefs->SetInt("avatarBought12", 1);
    avatars.ChooseAvatar(12);
    EXPECT_EQ(t.securePrefs->GetInt("avatar"), 12);
    EXPECT_EQ(menuPicture.Sprite(), "Avatars/avatar_012");
    // One call each for avatars 1 and 12; the refused choice added none.
    EXPECT_EQ(urlUpdates, 2);
}

// The pictures the build draws: every number of the catalogue, 256x256 with a transparent
// surround, and no two alike, not even at a glance: their 16x16 thumbnails differ clearly
// (a face redrawn with only another mouth or eyes measures about 1; the catalogue's closest
// two, a different face each, measure about 9).
TEST(AvatarPictures, EveryAvatarIsADistinctRound256PixelPicture) {
    constexpr int kThumb = 16, kCell = 256 / kThumb;
    std::map<uint64_t, int> seen;
    std::vector<std::vector<int>> thumbs;
    for (int n = 1; n <= AvatarHolder::kAvatarCount; ++n) {
        const fs::path file =
            fs::path(VELQUOR_GEN_DATA_DIR) / (AvatarHolder::GetAvatar(n) + ".png");
        SCOPED_TRACE(file.string());
        ASSERT_TRUE(fs::exists(file));
        SDL_Surface* loaded = IMG_Load(file.string().c_str());
        ASSERT_NE(loaded, nullptr) << IMG_GetError();
        // One fixed pixel format lets the shifts below find alpha, red, green and blue at bits 24,
        // 16, 8 and 0, however the PNG was stored. The loaded surface is freed before the check,
        // so a failed conversion does not leak it.
        SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(loaded);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->w, 256);
        EXPECT_EQ(s->h, 256);
        // The pitch is a row's length in bytes and may include padding, so the row is found by
        // bytes and only then indexed as 32-bit pixels.
        auto pixel = [s](int x, int y) {
            return reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) +
                                                     y * s->pitch)[x];
        };
        // The point 20,20 is about 153 pixels from the centre, outside a radius of 128, while
        // 128,4 in the next loop is 124 away and so inside.
        for (auto [x, y] : {std::pair{0, 0}, {255, 0}, {0, 255}, {255, 255}, {20, 20}})
            EXPECT_EQ(pixel(x, y) >> 24, 0u) << "a corner outside the circle at " << x << "," << y;
        for (auto [x, y] : {std::pair{128, 128}, {128, 4}, {4, 128}, {251, 128}, {128, 251}})
            EXPECT_EQ(pixel(x, y) >> 24, 255u) << "inside the circle at " << x << "," << y;
        uint64_t hash = 1469598103934665603ull;
        for (int y = 0; y < s->h; ++y)
            for (int x = 0; x < s->w; ++x) hash = (hash ^ pixel(x, y)) * 1099511628211ull;
        // When the hash is already there, emplace keeps the old entry and returns it, so the
        // message can name the earlier avatar.
        const auto [it, fresh] = seen.emplace(hash, n);
        EXPECT_TRUE(fresh) << "avatar " << n << " has the pixels of avatar " << it->second;
        std::vector<int> thumb(kThumb * kThumb * 3);
        for (int y = 0; y < s->h; ++y)
            for (int x = 0; x < s->w; ++x) {
                const uint32_t p = pixel(x, y), a = p >> 24;
                // Each cell covers 16x16 pixels and holds three sums. Pixel x 40, y 17 falls in
                // column 2 of row 1, so its sums start at (16 + 2) * 3 = 54.
                int* cell = &thumb[static_cast<size_t>(((y / kCell) * kThumb + x / kCell) * 3)];
                // Weighting by alpha makes a clear pixel count as black, so colour hidden under
                // full transparency cannot make two pictures seem different.
                cell[0] += static_cast<int>(((p >> 16) & 0xFF) * a / 255);
                cell[1] += static_cast<int>(((p >> 8) & 0xFF) * a / 255);
                cell[2] += static_cast<int>((p & 0xFF) * a / 255);
            }
        // Dividing by the 256 pixels of a cell brings each sum back to the range 0 to 255.
        for (int& v : thumb) v /= kCell * kCell;
        thumbs.push_back(std::move(thumb));
        SDL_FreeSurface(s);
    }
    // The mean difference of two thumbnails, per channel, out of 255.
    double closest = 255;
    int closestA = 0, closestB = 0;
    // Starting b after a compares each pair once and never a picture with itself. Avatar n is at
    // index n - 1, hence the + 1 when the closest pair is noted.
    for (size_t a = 0; a < thumbs.size(); ++a)
        for (size_t b = a + 1; b < thumbs.size(); ++b) {
            double sum = 0;
            for (size_t i = 0; i < thumbs[a].size(); ++i)
                sum += std::abs(thumbs[a][i] - thumbs[b][i]);
            const double mean = sum / static_cast<double>(thumbs[a].size());
            if (mean < closest) {
                closest = mean;
                closestA = static_cast<int>(a) + 1;
                closestB = static_cast<int>(b) + 1;
            }
        }
    // The limit lies between the two measures given above, about 1 for a face merely retouched and
    // about 9 for the closest pair in the catalogue.
    EXPECT_GT(closest, 7.0) << "avatars " << closestA << " and " << closestB << " look alike";
}

}  // namespace
