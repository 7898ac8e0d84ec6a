#pragma once
// The game scene as the game builds it (tests/game), with its screens, so menu taps run
// against the real screen tree.

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "game/GameScene.h"
#include "host/animator.h"
#include "host/layout.h"
#include "host/screen.h"
#include "localisation/Localize.h"
#include "menu/MainMenu.h"
#include "menu/MenuUI.h"
#include "platform/testing/FakeApp.h"
#include "platform/testing/MemoryResources.h"

namespace menu_test {

inline std::optional<std::string> ReadFile(const std::string& path) {
    std::ifstream in(path);
    if (!in) return std::nullopt;
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline std::string DataFile(const std::string& path) {
    auto text = ReadFile(std::string(VELQUOR_SOURCE_DATA_DIR) + "/" + path);
    EXPECT_TRUE(text) << path;
    return text.value_or("");
}

struct MenuScene : game_test::GameScene {
    MenuScene() : GameScene(2, {}, {}, true) {
        t.settings.Set("edition.storeLinkPrefix", "market://details?id=");
        root = menuRoot;
        EXPECT_NE(root, nullptr);
        t.RunFrames(1);
    }

    // Loads an edition's real dictionary, as the build's start-up would, and sends the notice.
    void Edition(const std::string& code) {
        t.resources->AddText("Localisation/Dictionary" + code + ".json",
                             DataFile("Localisation/Dictionary" + code + ".json"));
        Localisation::_instance->SetAndLoadLang(code);
    }

    // Lets a window's animation finish and tells whether it stays open.
    bool Open(host::Animator* window) {
        t.Advance(1.0);
        return window && window->IsInState("Stay");
    }
    void Press(const char* element) {
        auto* button = root->FindAs<host::Button>(element);
        ASSERT_NE(button, nullptr) << element;
        ASSERT_TRUE(button->IsInteractable()) << element;
        button->onClick.Invoke();
    }
    std::string Text(const char* label) {
        auto* l = root->FindAs<host::Label>(label);
        return l ? l->Text() : "<missing " + std::string(label) + ">";
    }

    host::Element* root = nullptr;
};

}  // namespace menu_test
