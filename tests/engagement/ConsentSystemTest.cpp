#include <gtest/gtest.h>

#include "engagement/ConsentSystem.h"
#include "host/scene.h"
#include "platform/testing/FakeApp.h"
#include "platform/testing/MemoryPrefs.h"
#include "platform/testing/MemoryResources.h"
#include "platform/testing/TestHost.h"

namespace {

struct Loading {
    testing::TestHost t;
    ConsentSystem* consent = nullptr;
    host::Label* label = nullptr;
    bool gameLoaded = false;

    void Run(const char* langResource) {
        if (langResource) t.resources->AddText("lang", langResource);
        t.Engine().RegisterScene("Game", [this](host::Scene&) { gameLoaded = true; });
        t.NewScene("loading", [this](host::Scene& s) {
            label = &s.Root().Add<host::Label>("loadingText");
            label->SetText("...");
            consent = &s.Add<ConsentSystem>("ConsentSystem");
            consent->loadingText = label;
        });
    }
};

}  // namespace

TEST(ConsentSystem, FixesTheEditionFromTheLangResourceAndShowsItsCaption) {
    struct Case {
        const char* resource;
        const char* stored;
        const char* caption;
    } cases[] = {
        {"EN", "EN", "Loading..."},
        {"ru\r\n", "RU", "Загрузка..."},
        {"gr\n", "GR", "Φόρτωση..."},
        {"vie", "VIE", "Đang tải..."},
        {"TR\n", "TRI", "Yükleniyor..."},  // an old Turkish code is stored as TRI
        {"xx", "XX", "..."},               // a code without a caption leaves the scene's label
    };
    for (const Case& c : cases) {
        Loading l;
        l.Run(c.resource);
        EXPECT_EQ(l.t.prefs->GetString("language"), c.stored) << c.resource;
        EXPECT_EQ(l.label->Text(), c.caption) << c.resource;
        l.t.RunFrames(1);
        EXPECT_TRUE(l.gameLoaded) << c.resource;
    }
}

TEST(ConsentSystem, WithoutAStoredEditionTheSystemLanguageChoosesTheCaption) {
    // A build that ships no "lang" resource cannot fix its edition; the device's language
    // then picks the caption, and nothing is stored.
    struct Case {
        const char* language;
        const char* caption;
    } cases[] = {{"German", "Lädt..."}, {"Spanish", "Cargando..."}, {"Japanese", "Loading..."}};
    for (const Case& c : cases) {
        Loading l;
        l.t.app->SetSystemLanguage(c.language);
        l.Run(nullptr);
        EXPECT_FALSE(l.t.prefs->HasKey("language"));
        EXPECT_EQ(l.label->Text(), c.caption) << c.language;
    }
}
