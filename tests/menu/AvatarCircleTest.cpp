/*
 * Follows an avatar number from where it is set to the sprite on screen. One case seeds the secure
 * preferences, then buys and chooses avatars and expects the same image to change at once. The
 * other starts a classic game and gives hints that put an opponent's picture on an answer.
 */
#include <gtest/gtest.h>

#include <string>

#include "game/GameLogic.h"
#include "host/screen.h"
#include "menu/MenuFixture.h"
#include "platform/testing/MemorySecurePrefs.h"
#include "progression/AvatarHolder.h"

// The player's avatar in the menu's profile circle and the opponent's avatar badge on an
// answer button, on the shipped screens as the game builds them.

namespace {

using menu_test::MenuScene;

// Accepts a null root and reports a missing image without stopping the test, so callers assert the
// result before using it.
host::Image* Picture(host::Element* root, const char* name) {
    auto* image = root ? root->FindAs<host::Image>(name) : nullptr;
    EXPECT_NE(image, nullptr) << name;
    return image;
}

TEST(AvatarCircle, TheMenuShowsTheChosenAvatarInsideTheGoldRim) {
    MenuScene m([](testing::TestHost& t) {
        // Avatar 57 is both chosen and owned. The sprite name pads the number to three digits,
        // giving avatar_057.
        t.securePrefs->SetInt("avatar", 57);
        t.securePrefs->SetInt("avatarBought57", 1);
        t.securePrefs->SetString("newPlayerMoney", "1000");
    });
    host::Image* picture = Picture(m.root, "avatarImage");
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->Sprite(), "Avatars/avatar_057");
    // The picture fills the circle under the rim, which stays on top of it.
    host::Element* frame = m.root->Find("avatarFrame");
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(picture->Parent(), frame);
    host::Image* rim = Picture(frame, "avatarRim");
    ASSERT_NE(rim, nullptr);
    EXPECT_EQ(rim->shape, host::Shape::Ring);
    // Later children are drawn over earlier ones, so the rim has to be last to cover the picture's
    // edge.
    const auto& children = frame->Children();
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(children.front().get(), picture);
    EXPECT_EQ(children.back().get(), rim);
    EXPECT_EQ(picture->shape, host::Shape::None) << "no square behind a picture not yet loaded";

    AvatarHolder* avatars = AvatarHolder::_instance;
    ASSERT_NE(avatars, nullptr);
    // Buying also selects: the picture changes to 004 with no separate choice. The call after it
    // returns to 57, which is already owned.
    ASSERT_TRUE(avatars->BuyAvatar(4, 1'000));
    EXPECT_EQ(picture->Sprite(), "Avatars/avatar_004");
    avatars->ChooseAvatar(57);
    EXPECT_EQ(picture->Sprite(), "Avatars/avatar_057");
}

TEST(AvatarCircle, TheAnswerBadgeShowsTheOpponentsAvatar) {
    MenuScene m;
    m.Press("playButton");
    ASSERT_TRUE(m.Open(m.menu->gameModsWindowAnimator));
    m.Press("classicButton");
    host::Element& scene = m.t.CurrentScene()->Root();
    host::Image* badge = Picture(&scene, "answerCAvatarImage");
    host::Element* obj = scene.Find("answerCAvatarObj");
    ASSERT_NE(badge, nullptr);
    ASSERT_NE(obj, nullptr);
    EXPECT_FALSE(obj->Active());
    // Answers count from 1, so 3 is answer C, and 42 is the avatar to show.
    m.logic->HintEye(3, 42);
    EXPECT_TRUE(obj->Active());
    EXPECT_EQ(badge->Sprite(), "Avatars/avatar_042");
    EXPECT_EQ(badge->GetColor(), (host::Color{255, 255, 255, 255}))
        << "the picture is shown in its own colours";
    // A second hint on the same answer has to replace the picture, not keep the first.
    m.logic->HintEye(3, 108);
    EXPECT_EQ(badge->Sprite(), "Avatars/avatar_108");
}

}  // namespace
