#pragma once
// The game scene as the game builds it (tests/game), with its screens, so menu taps run
// against the real screen tree.

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>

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
    explicit MenuScene(Prepare prepare = {}) : GameScene(2, std::move(prepare), {}, true) {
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
        // The menu's own first (the game screen shares some names), then the layers above.
        auto* button = root->FindAs<host::Button>(element);
        if (!button) button = t.CurrentScene()->Root().FindAs<host::Button>(element);
        ASSERT_NE(button, nullptr) << element;
        ASSERT_TRUE(button->IsInteractable()) << element;
        button->onClick.Invoke();
    }
    // The host's back event (Escape, a phone's back key), delivered as the window gives it.
    void Back() {
        host::InputEvent back;
        back.type = host::InputEvent::Type::Back;
        t.Engine().Inject(back);
        t.RunFrames(1);
        t.Advance(0.5);
    }
    // Whether a window (an element with the window animator) is open or opening.
    bool Shown(const char* window) {
        host::Element* e = t.CurrentScene()->Root().Find(window);
        if (!e) ADD_FAILURE() << "no element " << window;
        return e && e->Active() && e->GetAnimator() &&
               (e->GetAnimator()->IsInState("Show") || e->GetAnimator()->IsInState("Stay"));
    }
    std::string Text(const char* label) {
        auto* l = root->FindAs<host::Label>(label);
        return l ? l->Text() : "<missing " + std::string(label) + ">";
    }

    host::Element* root = nullptr;
};

}  // namespace menu_test
