// The cloud backup of the player's totals must never be replaced by what an unreadable store
// answers: a store sealed with other secrets gives 0 for every total.

#include <gtest/gtest.h>

#include "host/log.h"
#include "host/scene.h"
#include "online/CloudProfileSingleton.h"
#include "platform/testing/FakePlayerBackend.h"
#include "platform/testing/MemorySecurePrefs.h"
#include "platform/testing/TestHost.h"

TEST(CloudBackup, TotalsThatCouldNotBeReadAreNotUploaded) {
    testing::TestHost t;
    ASSERT_EQ(t.securePrefs->Open("test-pass-13c", "salt-10chr"), "");
    t.securePrefs->SetString("newHighscore", "250000");
    auto& scene = t.NewScene(
        "Game", [](host::Scene& s) { s.Add<CloudProfileSingleton>("CloudProfileSingleton"); });
    auto& cloud = *scene.Get<CloudProfileSingleton>();
    cloud.localPlayerId = "P1";

    cloud.SetUserData();
    ASSERT_EQ(t.playerBackend->userDataUpdates.size(), 1u);
    EXPECT_EQ(t.playerBackend->userDataUpdates[0]["moneywon"], "250000");

    host::StoreHealth unreadable;
    unreadable.readable = false;
    unreadable.saving = false;
    unreadable.problem = host::StoreProblem::OtherKey;
    t.securePrefs->SetHealth(unreadable);
    host::Log::ClearRecent();
    cloud.SetUserData();
    EXPECT_EQ(t.playerBackend->userDataUpdates.size(), 1u) << "the backup is left as it is";
    bool logged = false;
    for (const auto& line : host::Log::Recent(50))
        logged |= line.find("the backup is left as it is") != std::string::npos;
    EXPECT_TRUE(logged);
}
