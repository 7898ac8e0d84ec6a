/*
 * Drives the avatar shop inside a full menu scene and checks that its cells follow the secure
 * preferences, where the wallet, the bought marks and the chosen avatar are kept. Shop seeds that
 * store before the scene is built, opens the window by pressing the profile circle, then reads
 * cells with See and presses them with Tap. Both go through Cell, which scrolls the grid, so even
 * reading a cell moves the view. One test sends raw wheel and pointer events to the engine
 * instead, and the last draws the shop on a headless screen to measure its texts and save
 * pictures.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "host/animator.h"
#include "host/engine.h"
#include "host/screen.h"
#include "menu/MenuFixture.h"
#include "money/MoneyFormatter.h"
#include "platform/desktop/SdlScreen.h"
#include "platform/testing/MemorySecurePrefs.h"
#include "progression/AvatarHolder.h"
#include "progression/AvatarsGridAdapter.h"
#include "support/PictureEditions.h"
#include "support/TextsFit.h"

// The avatar shop on the shipped screens, opened from the menu's profile circle as a player
// opens it: what each cell shows, what its buttons do, and the grid under the pointer.

namespace {

using menu_test::MenuScene;

// What a cell shows: its price label and which of its parts are visible.
struct Look {
    // Compared with the picture of the avatar the cell should show, so a recycled cell that kept
    // its former picture fails.
    std::string picture;
    std::string price;
    bool buy = false;
    bool choose = false;
    bool chosen = false;
    // Compares all five fields, so an expected Look also says which parts must be hidden.
    bool operator==(const Look&) const = default;
};

// GoogleTest finds this operator through Look's namespace and uses it in failure messages.
std::ostream& operator<<(std::ostream& out, const Look& l) {
    return out << "{" << l.picture << " price '" << l.price << "'" << (l.buy ? " buy" : "")
               << (l.choose ? " choose" : "") << (l.chosen ? " chosen" : "") << "}";
}

struct Shop : MenuScene {
    // The lambda goes to the base constructor, before Shop's own members exist, so it captures the
    // two parameters by value and touches no member. `more` runs after the wallet is written and
    // can replace it.
    explicit Shop(int64_t wallet = 0, Prepare more = {})
        : MenuScene([wallet, more](testing::TestHost& t) {
              // A wallet of 0 writes no entry at all, which is the store of a new player. The
              // amount is kept as decimal text.
              if (wallet) t.securePrefs->SetString("newPlayerMoney", std::to_string(wallet));
              if (more) more(t);
          }) {
        holder = AvatarHolder::_instance;
        adapter = t.CurrentScene()->Get<AvatarsGridAdapter>();
        grid = t.CurrentScene()->Root().FindAs<host::ScrollGrid>("avatarsGrid");
        // GoogleTest's ASSERT macros cannot be used in a constructor, so a missing part is
        // recorded as a failure and construction goes on.
        EXPECT_NE(holder, nullptr);
        EXPECT_NE(adapter, nullptr);
        EXPECT_NE(grid, nullptr);
    }

    // The profile circle, as a tap on it.
    void OpenShop() {
        Press("avatarFrame");
        // Gives the window time to finish opening: a test below expects its animator in "Stay"
        // right after this call.
        t.Advance(1.0);
    }
    // A wallet never written and one spent to nothing both read "0".
    std::string Wallet() { return t.securePrefs->GetString("newPlayerMoney", "0"); }

    // The cell showing avatar `n`, its row scrolled into view.
    host::Element* Cell(int n) {
        // The distance from one row's top to the next: cell height plus the gap.
        const float row = grid->cellSize.y + grid->spacing.y;
        // Integer division gives the row counted from zero: with three columns, avatar 7 would be
        // 6 / 3, row 2.
        const float want = static_cast<float>((n - 1) / grid->columns) * row;
        // ScrollBy takes a distance, so the present offset is subtracted to reach an absolute
        // place.
        grid->ScrollBy(want - grid->ScrollOffset());
        // Cells are recycled, so a child's place in the list says nothing about its avatar; the
        // grid is asked which index it stands for now. The returned pointer means avatar `n` only
        // until a scroll gives the cell to another.
        for (const auto& c : grid->Children())
            if (c->Active() && grid->CellIndexOf(*c) == n - 1) return c.get();
        ADD_FAILURE() << "no cell shows avatar " << n;
        return nullptr;
    }
    Look See(int n) {
        host::Element* cell = Cell(n);
        // Cell has already recorded the failure; the empty Look keeps the null pointer from being
        // used.
        if (!cell) return {};
        const auto v = AvatarsGridAdapter::ViewsOf(*cell);
        EXPECT_EQ(v.buyTitle && v.buyTitle->ActiveInHierarchy(),
                  v.buyButton && v.buyButton->ActiveInHierarchy())
            << "the buy title goes with its button";
        EXPECT_EQ(v.chooseTitle && v.chooseTitle->ActiveInHierarchy(),
                  v.chooseButton && v.chooseButton->ActiveInHierarchy());
        // The order must match Look's fields. ActiveInHierarchy also counts a part as hidden when
        // one of its parents is.
        return {v.avatarImage ? v.avatarImage->Sprite() : "<none>",
                v.avatarPriceText ? v.avatarPriceText->Text() : "<none>",
                v.buyButton && v.buyButton->ActiveInHierarchy(),
                v.chooseButton && v.chooseButton->ActiveInHierarchy(),
                v.choosenImage && v.choosenImage->ActiveInHierarchy()};
    }
    // Presses a cell's button as a tap would.
    void Tap(int n, bool buy) {
        host::Element* cell = Cell(n);
        // A failed ASSERT leaves Tap but not the calling test, whose later checks still run.
        ASSERT_NE(cell, nullptr);
        const auto v = AvatarsGridAdapter::ViewsOf(*cell);
        host::Button* button = buy ? v.buyButton : v.chooseButton;
        ASSERT_NE(button, nullptr);
        std::string why;
        // Goes through the engine rather than calling the handler, so a button the engine will not
        // tap fails here with its reason.
        ASSERT_TRUE(t.Engine().Tap(*button, &why)) << why;
    }
    // The avatars whose cells offer a buy button, over the whole grid.
    std::set<int> Buyable() {
        // Walks row by row and stops at the last avatar even if its row is not full. It leaves the
        // grid scrolled to that last row, so a test that needs a certain offset must scroll again
        // afterwards.
        std::set<int> out;
        for (int n = 1; n <= AvatarHolder::kAvatarCount; n += grid->columns)
            for (int k = n; k < n + grid->columns && k <= AvatarHolder::kAvatarCount; ++k)
                if (See(k).buy) out.insert(k);
        return out;
    }
    // Needs "avatarsShop" to be in the scene, since the found element is used without a check.
    host::Animator* Window() { return t.CurrentScene()->Root().Find("avatarsShop")->GetAnimator(); }
    std::string MoneyText() { return Label("avatarsMoneyText"); }
    std::string Label(const char* name) {
        auto* l = t.CurrentScene()->Root().FindAs<host::Label>(name);
        // A missing label becomes a text no test expects, so the comparison fails instead of
        // crashing.
        return l ? l->Text() : "<missing>";
    }

    // These three are borrowed from the scene and are never freed here.
    AvatarHolder* holder = nullptr;
    AvatarsGridAdapter* adapter = nullptr;
    host::ScrollGrid* grid = nullptr;
};

// Expected pictures come from the holder itself, so the tests check that a cell shows its own
// avatar, not what the picture is called.
std::string Pic(int n) { return AvatarHolder::GetAvatar(n); }

TEST(AvatarShop, CellsFollowTheDrawingRulesThroughAPurchaseAndAChoice) {
    {
        SCOPED_TRACE("a new player");
        // The block ends this shop before the next one is built, as both scenes set themselves up
        // around the static AvatarHolder::_instance.
        Shop s;
        s.OpenShop();
        // Avatars 1 to 3 have no price and can be chosen from the start; with nothing stored, 3 is
        // the chosen one.
        EXPECT_EQ(s.See(1), (Look{Pic(1), "", false, true, false}));
        EXPECT_EQ(s.See(2), (Look{Pic(2), "", false, true, false}));
        EXPECT_EQ(s.See(3), (Look{Pic(3), "", false, false, true}));
        EXPECT_EQ(s.See(4), (Look{Pic(4), "$1,000", false, false, false}));
        EXPECT_EQ(s.See(11), (Look{Pic(11), "$10,000", false, false, false}));
        EXPECT_TRUE(s.Buyable().empty());
    }
    SCOPED_TRACE("a wallet of exactly 1,000");
    // The wallet equals the price of avatars 4 to 10, so this is the edge where buying becomes
    // possible; 11 costs ten times as much.
    Shop s(1'000);
    s.OpenShop();
    EXPECT_EQ(s.See(4), (Look{Pic(4), "$1,000", true, false, false}));
    EXPECT_EQ(s.See(10), (Look{Pic(10), "$1,000", true, false, false}));
    EXPECT_EQ(s.See(11), (Look{Pic(11), "$10,000", false, false, false}));
    EXPECT_EQ(s.Buyable(), (std::set<int>{4, 5, 6, 7, 8, 9, 10}));

    // One tap does three things: takes 1,000 from the wallet, marks avatar 4 as bought and makes
    // it the chosen one.
    s.Tap(4, true);
    EXPECT_EQ(s.Wallet(), "0");
    EXPECT_TRUE(s.t.securePrefs->HasKey("avatarBought4"));
    EXPECT_EQ(s.t.securePrefs->GetInt("avatar"), 4);
    EXPECT_EQ(s.MoneyText(), "Your balance: 0");
    EXPECT_EQ(s.See(4), (Look{Pic(4), "", false, false, true})) << "bought: no price";
    EXPECT_EQ(s.See(3), (Look{Pic(3), "", false, true, false})) << "the old choice can be chosen";
    EXPECT_TRUE(s.Buyable().empty()) << "an empty wallet covers nothing";
    EXPECT_EQ(s.root->FindAs<host::Image>("avatarImage")->Sprite(), Pic(4));

    // The chosen mark moves; the avatar left behind offers its choose button.
    s.Tap(1, false);
    EXPECT_EQ(s.t.securePrefs->GetInt("avatar"), 1);
    EXPECT_EQ(s.See(1), (Look{Pic(1), "", false, false, true}));
    EXPECT_EQ(s.See(4), (Look{Pic(4), "", false, true, false}));
    EXPECT_EQ(s.See(3), (Look{Pic(3), "", false, true, false}));
    EXPECT_EQ(s.root->FindAs<host::Image>("avatarImage")->Sprite(), Pic(1));
    // The models include avatars that have no cell at the moment, so this finds a second mark that
    // looking at the drawn cells could miss.
    int marks = 0;
    for (const auto& m : s.adapter->models) marks += m.choosen;
    EXPECT_EQ(marks, 1);
}

TEST(AvatarShop, PricesRiseByTensAndAreWrittenInTheEditionsMoneyFormat) {
    // The pairs sit on the edges of price bands: avatar 10 still costs 1,000 while 11 costs
    // 10,000, and 20 still costs 10,000 while 21 costs 50,000.
    const struct {
        int avatar;
        const char* en;
    } cases[] = {
        {4, "$1,000"},      {10, "$1,000"},      {11, "$10,000"},      {20, "$10,000"},
        {21, "$50,000"},    {31, "$100,000"},    {41, "$200,000"},     {51, "$500,000"},
        {61, "$1,000,000"}, {71, "$2,000,000"},  {81, "$3,000,000"},   {90, "$3,000,000"},
        {91, "$4,000,000"}, {100, "$4,000,000"}, {101, "$10,000,000"}, {110, "$10,000,000"},
    };
    for (const char* edition : {"EN", "RU", "GR"}) {
        SCOPED_TRACE(edition);
        Shop s;
        s.Edition(edition);
        s.OpenShop();
        for (const auto& c : cases) {
            // The English texts are written out by hand. For the other editions the formatter
            // supplies the expected text, so those rounds check that the shop passes it the right
            // price and edition, not the format itself.
            const std::string want = std::string(edition) == "EN"
                                         ? std::string(c.en)
                                         : MoneyFormatter::GetMoneyString(
                                               AvatarHolder::GetAvatarPrice(c.avatar), edition);
            EXPECT_EQ(s.See(c.avatar).price, want) << c.avatar;
        }
    }
}

TEST(AvatarShop, AReusedCellsButtonsActOnlyForTheAvatarItShowsNow) {
    Shop s(100'000'000);
    s.OpenShop();
    // Down to the last row and back: the first rows' cells are drawn again for other avatars.
    s.grid->ScrollBy(s.grid->MaxScroll());
    // Half way back leaves the view in the middle, on cells that have already served other rows.
    s.grid->ScrollBy(-s.grid->MaxScroll() / 2);
    // Far fewer than the 110 avatars, so cells must have been used again.
    EXPECT_LT(s.grid->PooledCells(), 30u) << "the grid recycles its cells";
    for (const auto& c : s.grid->Children()) {
        const int index = s.grid->CellIndexOf(*c);
        // A negative index marks a child that stands for no avatar now.
        if (index < 0) continue;
        const auto v = AvatarsGridAdapter::ViewsOf(*c);
        const std::string n = std::to_string(index + 1);
        ASSERT_NE(v.buyButton, nullptr);
        ASSERT_NE(v.chooseButton, nullptr);
        // The whole list is compared: a handler left from the cell's former avatar would be a
        // second entry, and one tap would then buy two avatars.
        EXPECT_EQ(v.buyButton->onClick.Names(),
                  std::vector<std::string>{"AvatarsGridAdapter.Buy(" + n + ")"});
        EXPECT_EQ(v.chooseButton->onClick.Names(),
                  std::vector<std::string>{"AvatarsGridAdapter.Choose(" + n + ")"});
    }
    // A cell that showed an avatar of the first rows now buys the one it shows.
    host::Element* cell = s.Cell(58);
    ASSERT_NE(cell, nullptr);
    s.Tap(58, true);
    EXPECT_TRUE(s.t.securePrefs->HasKey("avatarBought58"));
    // Avatar 58 is in the band that costs 500,000, which leaves 99,500,000.
    EXPECT_EQ(s.Wallet(), std::to_string(100'000'000 - 500'000));
    // Starts at 4 because the first three are not for sale.
    for (int n = 4; n <= 110; ++n) {
        if (n == 58) continue;
        EXPECT_FALSE(s.t.securePrefs->HasKey("avatarBought" + std::to_string(n))) << n;
    }
    EXPECT_EQ(s.See(58), (Look{Pic(58), "", false, false, true}));
}

TEST(AvatarShop, TheWindowShowsTheWalletAndKeepsWhatWasBought) {
    Shop s(12'500, [](testing::TestHost& t) {
        t.securePrefs->SetInt("avatarBought57", 1);
        t.securePrefs->SetInt("avatar", 57);
    });
    // The grid is filled on opening and emptied on closing, so it has no cells yet.
    EXPECT_EQ(s.grid->CellCount(), 0);
    EXPECT_FALSE(s.Shown("avatarsShop"));
    s.OpenShop();
    EXPECT_TRUE(s.Window()->IsInState("Stay"));
    EXPECT_EQ(s.grid->CellCount(), 110);
    EXPECT_EQ(s.MoneyText(), "Your balance: 12500") << "a plain number, no money format";
    EXPECT_EQ(s.Label("avatars"), "Avatars");
    EXPECT_EQ(s.See(57), (Look{Pic(57), "", false, false, true})) << "bought earlier, still owned";
    EXPECT_EQ(s.See(3), (Look{Pic(3), "", false, true, false}));
    // 12,500 covers the 1,000 and 10,000 bands, which end at avatar 20. Avatar 57 is missing
    // because it is owned, not because of its price.
    EXPECT_EQ(s.Buyable(),
              (std::set<int>{4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}));

    // A purchase down the list leaves the grid where the player scrolled it.
    s.Cell(16);
    const float scroll = s.grid->ScrollOffset();
    ASSERT_GT(scroll, 0);
    s.Tap(16, true);
    EXPECT_EQ(s.grid->ScrollOffset(), scroll);
    EXPECT_EQ(s.MoneyText(), "Your balance: 2500");
    // 12,500 less 10,000 leaves 2,500, enough for the 1,000 band alone.
    EXPECT_EQ(s.Buyable(), (std::set<int>{4, 5, 6, 7, 8, 9, 10}));

    // The close button and the back key both close it and empty the grid.
    s.Press("avatarsClose");
    s.t.Advance(1.0);
    EXPECT_FALSE(s.Shown("avatarsShop"));
    EXPECT_EQ(s.grid->CellCount(), 0);
    s.OpenShop();
    EXPECT_EQ(s.grid->ScrollOffset(), 0) << "it opens at the top";
    s.Back();
    s.t.Advance(1.0);
    EXPECT_FALSE(s.Shown("avatarsShop"));
    EXPECT_EQ(s.grid->CellCount(), 0);
    nlohmann::json state;
    s.holder->WriteState(state);
    EXPECT_EQ(state["shopShown"], false);
    // Buying avatar 16 also chose it, in place of the stored 57.
    EXPECT_EQ(state["avatar"], 16);
}

TEST(AvatarShop, ABuyButtonLeftFromABiggerWalletBuysNothing) {
    Shop s(1'000);
    s.OpenShop();
    ASSERT_TRUE(s.See(4).buy);
    // The wallet shrinks while the shop is open (spent elsewhere): the drawn button is stale.
    s.t.securePrefs->SetString("newPlayerMoney", "999");
    // The tap itself works; the purchase has to look at the wallet again at that moment and find
    // 999 short of 1,000.
    s.Tap(4, true);
    EXPECT_EQ(s.Wallet(), "999");
    EXPECT_FALSE(s.t.securePrefs->HasKey("avatarBought4"));
    // The fallback 3 is a new player's choice, so this also holds when no choice was ever written.
    EXPECT_EQ(s.t.securePrefs->GetInt("avatar", 3), 3);
    EXPECT_EQ(s.See(4), (Look{Pic(4), "$1,000", false, false, false})) << "drawn again";
    EXPECT_EQ(s.See(3), (Look{Pic(3), "", false, false, true}));
}

// The grid under the pointer, as the window delivers it: the wheel and a drag scroll it, a
// drag that starts on a button presses nothing, and a tap still buys.
TEST(AvatarShop, TheWheelAndADragScrollTheGridAndOnlyATapPresses) {
    Shop s(1'000);
    s.OpenShop();
    // Injects without running a frame, so several events can be handled together by the next
    // RunFrames.
    auto send = [&](host::InputEvent::Type type, float x, float y, std::string text = "") {
        host::InputEvent e;
        e.type = type;
        e.x = x;
        e.y = y;
        // A wheel event carries its distance as text; pointer events leave it empty.
        e.text = std::move(text);
        s.t.Engine().Inject(e);
    };
    using T = host::InputEvent::Type;
    host::Element* cell = s.Cell(4);
    ASSERT_NE(cell, nullptr);
    const host::Rect button = AvatarsGridAdapter::ViewsOf(*cell).buyButton->WorldRect();
    // The point stays fixed on the screen while the grid, and the button with it, moves away
    // underneath.
    const float x = button.x + button.w / 2, y = button.y + button.h / 2;

    const float top = s.grid->ScrollOffset();  // avatar 4's row at the top of the view
    send(T::Wheel, x, y, "120");
    s.t.RunFrames(1);
    EXPECT_FLOAT_EQ(s.grid->ScrollOffset(), top + 120);
    send(T::Wheel, x, y, "-120");
    s.t.RunFrames(1);
    EXPECT_FLOAT_EQ(s.grid->ScrollOffset(), top);

    // Down on avatar 4's buy button, up by 300, let go.
    send(T::PointerDown, x, y);
    send(T::PointerMove, x, y - 10);
    s.t.RunFrames(1);
    EXPECT_FLOAT_EQ(s.grid->ScrollOffset(), top) << "a small wobble is still a tap";
    send(T::PointerMove, x, y - 150);
    send(T::PointerMove, x, y - 300);
    send(T::PointerUp, x, y - 300);
    s.t.RunFrames(1);
    // The grid follows the full 300 from where the pointer went down; the first 10, too small to
    // start a drag, are not lost.
    EXPECT_FLOAT_EQ(s.grid->ScrollOffset(), top + 300);
    EXPECT_EQ(s.Wallet(), "1000") << "a drag buys nothing";
    EXPECT_FALSE(AvatarsGridAdapter::ViewsOf(*cell).buyButton->pressed);

    // A new drag starts from the present offset: 100 downwards takes 300 back to 200.
    send(T::PointerDown, x, y - 300);
    send(T::PointerMove, x, y - 200);
    send(T::PointerUp, x, y - 200);
    s.t.RunFrames(1);
    EXPECT_FLOAT_EQ(s.grid->ScrollOffset(), top + 200) << "dragged back down a little";
    send(T::Wheel, x, y, "-5000");
    s.t.RunFrames(1);
    EXPECT_FLOAT_EQ(s.grid->ScrollOffset(), 0) << "no further than the top";

    // A tap on a buy button in view buys.
    host::Element* again = s.Cell(4);
    ASSERT_NE(again, nullptr);
    const host::Rect b = AvatarsGridAdapter::ViewsOf(*again).buyButton->WorldRect();
    send(T::PointerDown, b.x + b.w / 2, b.y + b.h / 2);
    send(T::PointerUp, b.x + b.w / 2, b.y + b.h / 2);
    s.t.RunFrames(1);
    EXPECT_EQ(s.Wallet(), "0");
    EXPECT_TRUE(s.t.securePrefs->HasKey("avatarBought4"));
}

// --- what a player sees, drawn by the real renderer ---

namespace fs = std::filesystem;

// With the variable set, the pictures go to that folder and are kept. Otherwise the process id
// gives each running process its own temporary folder, which the test removes at its end.
fs::path ShotDir() {
    if (const char* keep = std::getenv("VELQUOR_AVATAR_SHOTS")) {
        fs::create_directories(keep);
        return keep;
    }
    fs::path p = fs::temp_directory_path() / ("velquor_avatarshots_" + std::to_string(getpid()));
    fs::create_directories(p);
    return p;
}

using test_support::ExpectTextsFit;

// The shop at the top (every kind of cell: chosen, to choose, to buy, out of reach) and at
// the bottom (the longest prices), in every edition; pictures of the ones a person looks at.
TEST(AvatarShopPictures, EveryKindOfCellIsDrawnAndItsTextsFitInEveryEdition) {
    desktop::SdlScreenOptions o;
    o.headless = true;
    o.width = 720;
    o.height = 1280;
    o.dataFolders = {VELQUOR_GEN_DATA_DIR, VELQUOR_SOURCE_DATA_DIR};
    desktop::SdlScreen screen(o);
    const fs::path dir = ShotDir();
    const std::set<std::string> shot = {"EN", "RU", "GR", "HU", "VIE"};
    for (const std::string& edition : test_support::PictureEditions()) {
        const char* code = edition.c_str();
        SCOPED_TRACE(code);
        // The wallet covers avatar 61 at 1,000,000 but not 71 at 2,000,000, so both kinds of
        // priced cell appear beside the owned ones.
        Shop s(1'234'567, [](testing::TestHost& t) {
            t.securePrefs->SetInt("avatarBought5", 1);
            t.securePrefs->SetInt("avatar", 5);
        });
        s.Edition(code);
        s.OpenShop();
        // Confirms that the wanted kinds of cell are there before any picture is taken.
        ASSERT_EQ(s.See(5).chosen, true);
        ASSERT_EQ(s.See(11).buy, true);
        ASSERT_EQ(s.See(61).price.empty(), false);
        for (const char* where : {"top", "bottom"}) {
            // The checks above left the grid part of the way down; a full MaxScroll either way
            // relies on the grid stopping at its ends.
            s.grid->ScrollBy(std::string(where) == "top" ? -s.grid->MaxScroll()
                                                         : s.grid->MaxScroll());
            s.t.Advance(0.5);
            ExpectTextsFit(screen, s.t.CurrentScene()->Root(), std::string(code) + " " + where);
            // Texts are measured in all the editions of the list, but pictures are drawn and saved
            // just for the few in `shot`.
            if (!shot.count(code)) continue;
            ASSERT_TRUE(screen.Render(s.t.CurrentScene()->Root(), true));
            const fs::path file = dir / ("avatars_" + std::string(code) + "_" + where + ".png");
            ASSERT_TRUE(screen.SaveScreenshot(file.string()));
            // A blank picture compresses to very little, so a small file means that nothing much
            // was drawn.
            EXPECT_GT(fs::file_size(file), 10'000u) << file;
        }
    }
    if (!std::getenv("VELQUOR_AVATAR_SHOTS")) fs::remove_all(dir);
}

}  // namespace
