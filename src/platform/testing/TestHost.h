#pragma once
// Everything a component needs, from the testing implementations: a virtual clock,
// scripted random, in-memory stores and resources, recording fakes of every service,
// and an engine to run scenes and frames on.
//
//   testing::TestHost t;
//   auto& scene = t.NewScene("Game", [](host::Scene& s) { s.Add<GameLogic>("GameLogic"); });
//   t.Advance(1.5);   // frames of 1/60 s until 1.5 s of game time have passed

#include <functional>
#include <memory>
#include <string>

#include "host/clock.h"
#include "host/engine.h"
#include "host/host.h"
#include "host/routines.h"
#include "host/settings.h"

namespace testing {

class ScriptedRandom;
class MemoryPrefs;
class MemorySecurePrefs;
class MemoryResources;
class RecordingScreen;
class FakeAudio;
class FakeHttp;
class FakeApp;
class FakeGamesService;
class FakePlayerBackend;
class FakeAdNetwork;
class FakePush;
class FakeSpeech;
class FakeShare;
class FakePing;
class FakeReachability;

class TestHost {
 public:
    explicit TestHost(uint64_t seed = 1);
    ~TestHost();
    TestHost(const TestHost&) = delete;
    TestHost& operator=(const TestHost&) = delete;

    host::Host& Get() { return host_; }
    host::Engine& Engine() { return *engine_; }

    // Registers a scene builder under `name` and loads it now; returns the running scene.
    host::Scene& NewScene(const std::string& name, std::function<void(host::Scene&)> build);
    host::Scene* CurrentScene() { return engine_->CurrentScene(); }

    void RunFrames(int frames);
    // Runs frames of the clock's step until `seconds` of game time have passed.
    void Advance(double seconds);

    host::VirtualClock clock;
    host::Settings settings;
    std::unique_ptr<ScriptedRandom> random;
    std::unique_ptr<MemoryPrefs> prefs;
    std::unique_ptr<MemorySecurePrefs> securePrefs;
    std::unique_ptr<MemoryResources> resources;
    std::unique_ptr<RecordingScreen> screen;
    std::unique_ptr<FakeAudio> audio;
    std::unique_ptr<FakeHttp> http;
    std::unique_ptr<FakeApp> app;
    std::unique_ptr<FakeGamesService> gamesService;
    std::unique_ptr<FakePlayerBackend> playerBackend;
    std::unique_ptr<FakeAdNetwork> adNetwork;
    std::unique_ptr<FakePush> push;
    std::unique_ptr<FakeSpeech> speech;
    std::unique_ptr<FakeShare> share;
    std::unique_ptr<FakePing> ping;
    std::unique_ptr<FakeReachability> reachability;

 private:
    host::Host host_;
    std::unique_ptr<host::Scheduler> scheduler_;
    std::unique_ptr<host::Engine> engine_;
};

}  // namespace testing
