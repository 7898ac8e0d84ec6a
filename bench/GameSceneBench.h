#pragma once
// What the frame benchmarks share: the game scene as the game builds it on the testing
// host (the menu beneath the game screen, every window), and the reference frame they are
// measured against, one full-frame copy of a background texture of the same size.

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "game/GameLogic.h"
#include "game/GameUI.h"
#include "host/animator.h"
#include "host/scene.h"
#include "host/screen.h"
#include "platform/desktop/SdlScreen.h"
#include "platform/testing/TestHost.h"
#include "questions/QuestionsHolder.h"
#include "support/GameWiring.h"

namespace bench_scene {

constexpr double kFrameStep = 1.0 / 60;  // the device's frame, so windows animate as on a phone

inline desktop::SdlScreenOptions Options(int w, int h) {
    desktop::SdlScreenOptions o;
    o.headless = true;
    o.width = w;
    o.height = h;
    o.dataFolders = {VELQUOR_GEN_DATA_DIR, VELQUOR_SOURCE_DATA_DIR};
    return o;
}

// The reference frame: one full-screen copy of a texture in the target's own format with no
// blending, a single block copy, the cheapest frame the renderer can draw.
struct Background {
    SDL_Surface* target = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;

    Background(int w, int h) {
        target = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        renderer = SDL_CreateSoftwareRenderer(target);
        SDL_Surface* picture =
            SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        for (int y = 0; y < h; ++y) {
            SDL_Rect row{0, y, w, 1};
            const int k = y * 1280 / h;
            SDL_FillRect(picture, &row,
                         SDL_MapRGBA(picture->format, 42 - k / 40, 15, 92 - k / 30, 255));
        }
        texture = SDL_CreateTextureFromSurface(renderer, picture);
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
        SDL_FreeSurface(picture);
    }
    ~Background() {
        SDL_DestroyTexture(texture);
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(target);
    }
    Background(const Background&) = delete;
    Background& operator=(const Background&) = delete;

    void Copy() {
        SDL_RenderCopy(renderer, texture, nullptr, nullptr);
        SDL_RenderFlush(renderer);
        benchmark::ClobberMemory();
    }
};

// Question `id` of difficulty `d`, with answers as long as real ones, so the question and
// answer labels wrap and measure as they do in play.
inline std::shared_ptr<Quest> MakeQuest(int32_t id, int32_t d) {
    auto q = std::make_shared<Quest>();
    q->id = id;
    q->d = d;
    q->q = "Which of these rivers flows through more capital cities than any other, question " +
           std::to_string(id) + "?";
    q->a1 = "Danube";
    q->a2 = "Rhine";
    q->a3 = "Volga";
    q->a4 = "Dnieper";
    q->c = 1;
    q->p = std::to_string(40 + d);
    return q;
}

// The game scene as the game builds it, on the testing host, with the shipped layouts (the
// menu beneath the game screen, as a player has it), the menu on screen for a moment.
// StartGame then deals the first question of a game in `mode`.
struct GameScene : game_wiring::GameParts {
    testing::TestHost t;
    bool ok = true;

    GameScene() {
        t.clock.SetFrameStep(kFrameStep);
        game_wiring::PrepareHost(t);
        t.prefs->SetInt("progressAnimation", 1);
        game_wiring::AddShippedScreens(t);
        t.NewScene("Game", [this](host::Scene& s) { Wire(s, &game_wiring::ShippedAnimators()); });
        ok = gameRoot && windowsRoot && menuRoot;
        std::vector<std::shared_ptr<Quest>> all;
        for (int d = 1; d <= 15; ++d)
            for (int k = 0; k < 2; ++k) all.push_back(MakeQuest(d * 100 + k, d));
        bank->questions.questions = std::move(all);
        t.Advance(1.5);
    }

    void StartGame(const std::string& mode) {
        logic->SetGameMode(mode);
        ui->ShowGame(false);
        logic->NewGame(false);
        t.Advance(3.5);  // the question has slid in and the answers are up
    }

    host::Element& Root() { return t.CurrentScene()->Root(); }
};

}  // namespace bench_scene
