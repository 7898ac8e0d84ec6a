/*
 * Runs small scenes through the language components and checks what labels, a picture and the
 * error cover end up showing; a last test does the same for the level number and its confetti.
 * LabelScene puts the language code and the resource files into the TestHost before it builds its
 * scene, so the first texts are in place once its constructor returns. The tests then change
 * language through the shared Localisation::_instance, whose notice makes the attached components
 * rewrite themselves. The level test first calls its component by hand, then lets a window's
 * animator drive it.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "host/animator.h"
#include "host/log.h"
#include "host/scene.h"
#include "host/screen.h"
#include "localisation/Localisation.h"
#include "localisation/Localize.h"
#include "localisation/LocalizeImage.h"
#include "menu/LevelNoText.h"
#include "menu/MenuFixture.h"
#include "menu/MenuUI.h"
#include "platform/testing/MemoryPrefs.h"
#include "platform/testing/MemoryResources.h"
#include "platform/testing/MemorySecurePrefs.h"
#include "progression/GameStats.h"

namespace {

using menu_test::DataFile;

// A scene with the language and a few labels named by their keys, as the scene build
// attaches them.
struct LabelScene {
    explicit LabelScene(const std::string& code, bool withDictionary = true) {
        t.prefs->SetString("language", code);
        if (withDictionary)
            t.resources->AddText("Localisation/Dictionary" + code + ".json",
                                 DataFile("Localisation/Dictionary" + code + ".json"));
        // These four bytes are the start of the PNG signature, not a whole picture, so the tests
        // can look at the sprite's name but not at pixels.
        t.resources->AddFile("logo" + code + ".png", host::Bytes{0x89, 'P', 'N', 'G'});
        t.NewScene("Game", [this](host::Scene& s) {
            auto& panel = s.Root().Add<host::Element>("panel");
            send = &panel.Add<host::Label>("send");
            close = &panel.Add<host::Label>("closeLabel");
            // This font is neither of the two the font test expects, so a match there proves that
            // the font was really replaced.
            close->font = host::Font::MontserratMedium;
            panel.Add<host::Label>("notAKey").SetText("kept");
            logo = &panel.Add<host::Image>("logo");
            s.Add<Localisation>("Localisation");
            // Runs after the labels exist, because it goes by their names: "send" and "closeLabel"
            // are keys and give a count of 2, while "notAKey" keeps the text it was given.
            attached = Localize::AttachToKeys(s, s.Root(), true);
            // The sprite name is the key followed by the edition code, so "logo" in EN asks for
            // "logoEN".
            auto& image = s.Add<LocalizeImage>("LocalizeImage");
            image.localizableImage = logo;
            image.localisationKey = "logo";
            s.Add<MenuUI>("MenuUI");
        });
    }
    testing::TestHost t;
    // Filled in by the scene builder and pointing at elements the scene holds, so they must not be
    // used once another scene has replaced it.
    host::Label* send = nullptr;
    host::Label* close = nullptr;
    host::Image* logo = nullptr;
    int attached = 0;
};

TEST(Localize, LabelsNamedByAKeyShowTheEditionsTextAndFollowTheNotice) {
    LabelScene s("EN");
    EXPECT_EQ(s.attached, 2) << "only labels whose name is a key";
    EXPECT_EQ(s.send->Text(), "Send");
    EXPECT_EQ(s.close->Text(), "Close");
    EXPECT_EQ(s.t.CurrentScene()->Root().FindAs<host::Label>("notAKey")->Text(), "kept");
    EXPECT_EQ(s.logo->Sprite(), "logoEN");

    // A new notice rewrites them; a Localize switched off is left out of it.
    s.t.resources->AddText("Localisation/DictionaryDE.json",
                           DataFile("Localisation/DictionaryDE.json"));
    s.t.resources->AddFile("logoDE.png", host::Bytes{0x89, 'P', 'N', 'G'});
    // Despite the variable's name, this is the Localize of the "send" label, as the key check
    // below confirms; switching it off therefore freezes "send" and leaves "closeLabel" following.
    auto* closeLocalize = s.t.CurrentScene()->Get<Localize>();
    ASSERT_NE(closeLocalize, nullptr);
    ASSERT_EQ(closeLocalize->localisationKey, "send");
    closeLocalize->SetEnabled(false);
    Localisation::_instance->SetAndLoadLang("DE");
    EXPECT_EQ(s.send->Text(), "Send") << "switched off: not refreshed";
    EXPECT_EQ(s.close->Text(), Localisation::_instance->GetLocalisedValue("closeLabel"));
    // The comparison above would also hold if both sides were still English, so this one proves
    // that the language really changed.
    EXPECT_NE(s.close->Text(), "Close");
    EXPECT_EQ(s.logo->Sprite(), "logoDE");
    closeLocalize->SetEnabled(true);
    // The same code is loaded again so that a notice arrives after the component is back on.
    Localisation::_instance->SetAndLoadLang("DE");
    EXPECT_EQ(s.send->Text(), Localisation::_instance->GetLocalisedValue("send"));
}

TEST(Localize, RussianAndGreekLabelsUseLatoBoldEveryOtherEditionMontserrat) {
    const std::pair<const char*, host::Font> cases[] = {{"RU", host::Font::LatoBold},
                                                        {"GR", host::Font::LatoBold},
                                                        {"DE", host::Font::MontserratSemiBold},
                                                        {"VIE", host::Font::MontserratSemiBold}};
    for (const auto& [code, font] : cases) {
        SCOPED_TRACE(code);
        LabelScene s(code);
        EXPECT_EQ(s.close->font, font);
        EXPECT_FALSE(s.close->Text().empty());
    }
}

TEST(Localize, ThePresentersSwitchLabelsFollowTheSameFontRule) {
    for (const char* code : {"GR", "DE"}) {
        SCOPED_TRACE(code);
        menu_test::MenuScene m;
        m.Edition(code);
        const host::Font expected =
            std::string(code) == "GR" ? host::Font::LatoBold : host::Font::MontserratSemiBold;
        for (host::Label* label :
             {m.menu->insuranceText, m.menu->timeModeText, m.menu->progressAnimationText}) {
            EXPECT_EQ(label->font, expected) << label->Name();
            EXPECT_FALSE(label->Text().empty()) << label->Name();
        }
        EXPECT_EQ(m.menu->soundStateText->Text(),
                  Localisation::_instance->GetLocalisedValue("soundOn"));
    }
}

TEST(Localize, AMissingDictionaryCoversTheMenuWithAnErrorNamingEditionAndFile) {
    {
        // The counter-check: with its dictionary present the scene has no error cover. The inner
        // block destroys this host before the next one is built.
        LabelScene fine("EN");
        EXPECT_EQ(fine.t.CurrentScene()->Root().Find("dictionaryError"), nullptr);
    }
    // Everything except the dictionary is supplied, so the cover can only come from the missing
    // file.
    LabelScene s("GR", false);
    host::Element& root = s.t.CurrentScene()->Root();
    auto* text = root.FindAs<host::Label>("dictionaryErrorText");
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(root.Find("dictionaryError")->blocksInput);
    EXPECT_NE(text->Text().find("\"GR\""), std::string::npos) << text->Text();
    EXPECT_NE(text->Text().find("Localisation/DictionaryGR"), std::string::npos) << text->Text();
    EXPECT_EQ(s.send->Text(), "") << "no notice without a dictionary";
}

TEST(Localize, AMissingPictureShowsNoPicture) {
    LabelScene s("EN");
    // DE gets its dictionary but no "logoDE" picture. The image must then drop "logoEN" and its
    // shape rather than keep showing the old edition's logo.
    s.t.resources->AddText("Localisation/DictionaryDE.json",
                           DataFile("Localisation/DictionaryDE.json"));
    Localisation::_instance->SetAndLoadLang("DE");
    EXPECT_EQ(s.logo->Sprite(), "");
    EXPECT_EQ(s.logo->shape, host::Shape::None);
}

TEST(LevelNoText, WritesTheLevelAndShowsAndHidesItsConfetti) {
    testing::TestHost t;
    ASSERT_EQ(t.securePrefs->Open("Vq7#stud1o!Lx", "n1ghtSh0w5"), "");
    t.securePrefs->SetString("xp", "230");
    // The label and the effect live on the test's stack, outside the scene, so they can still be
    // inspected after the scene and its LevelNoText are gone.
    host::Label number("alertLevelNoText");
    host::ParticleEffect confetti("confetti");
    confetti.SetActive(false);
    LevelNoText* level = nullptr;
    t.NewScene("Game", [&](host::Scene& s) {
        s.Add<GameStats>("GameStats");
        level = &s.Add<LevelNoText>("LevelNoText");
        level->alertLevelNoText = &number;
        level->confettiObject = &confetti;
    });
    // Level 3 begins at 225 XP, so the stored 230 gives "3".
    level->ShowNewLevelNo();
    EXPECT_EQ(number.Text(), "3");
    level->ShowConfetti();
    EXPECT_TRUE(confetti.Active());
    EXPECT_TRUE(confetti.IsEmitting());
    level->HideConfetti();
    EXPECT_FALSE(confetti.Active());
    EXPECT_FALSE(confetti.IsEmitting());

    // Bound to the level-up window's animation, opening and closing the window does it.
    host::AnimatorLibrary animators;
    std::string error;
    std::ifstream in(std::string(VELQUOR_SOURCE_DATA_DIR) + "/screens/animators.json");
    std::stringstream text;
    text << in.rdbuf();
    ASSERT_TRUE(animators.LoadJson(text.str(), &error)) << error;
    host::Element window("levelAlert");
    window.SetActive(false);
    window.SetAnimator(std::make_unique<host::Animator>(animators.Find("window")));
    level->FollowWindow(window.GetAnimator());
    // The XP is raised after the binding is made, which shows that the level is worked out when
    // the window opens and not when FollowWindow is called.
    t.securePrefs->SetString("xp", "1000");
    number.SetText("");
    window.GetAnimator()->SetTrigger("Show");
    EXPECT_EQ(number.Text(), "6");
    EXPECT_TRUE(confetti.IsEmitting());
    window.GetAnimator()->SetTrigger("Hide");
    EXPECT_FALSE(confetti.Active());
    t.NewScene("Other", [](host::Scene&) {});  // the component goes, the window stays quiet
    // Emptied so that a binding which outlived its component would show up as a new number here.
    number.SetText("");
    window.GetAnimator()->SetTrigger("Show");
    EXPECT_EQ(number.Text(), "");
    EXPECT_FALSE(confetti.Active());
}

}  // namespace
