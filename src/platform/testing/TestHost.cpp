/*
 * Builds the test doubles, wires them into one host::Host and runs an engine on it. TestHost owns
 * the parts, and host_ holds plain pointers to them, so they have to outlive the engine and
 * scheduler. Tests steer the parts through the public members and move time on with RunFrames or
 * Advance, which both go through the engine's Frame.
 */
#include "platform/testing/TestHost.h"

#include "platform/testing/FakeAdNetwork.h"
#include "platform/testing/FakeApp.h"
#include "platform/testing/FakeAudio.h"
#include "platform/testing/FakeGamesService.h"
#include "platform/testing/FakeHttp.h"
#include "platform/testing/FakePing.h"
#include "platform/testing/FakePlayerBackend.h"
#include "platform/testing/FakePush.h"
#include "platform/testing/FakeReachability.h"
#include "platform/testing/FakeShare.h"
#include "platform/testing/FakeSpeech.h"
#include "platform/testing/MemoryPrefs.h"
#include "platform/testing/MemoryResources.h"
#include "platform/testing/MemorySecurePrefs.h"
#include "platform/testing/RecordingScreen.h"
#include "platform/testing/ScriptedRandom.h"

namespace testing {

TestHost::TestHost(uint64_t seed)
    : random(std::make_unique<ScriptedRandom>(seed)),
      prefs(std::make_unique<MemoryPrefs>()),
      securePrefs(std::make_unique<MemorySecurePrefs>()),
      resources(std::make_unique<MemoryResources>()),
      screen(std::make_unique<RecordingScreen>()),
      audio(std::make_unique<FakeAudio>()),
      http(std::make_unique<FakeHttp>()),
      app(std::make_unique<FakeApp>()),
      gamesService(std::make_unique<FakeGamesService>()),
      playerBackend(std::make_unique<FakePlayerBackend>()),
      adNetwork(std::make_unique<FakeAdNetwork>()),
      push(std::make_unique<FakePush>()),
      speech(std::make_unique<FakeSpeech>()),
      share(std::make_unique<FakeShare>()),
      ping(std::make_unique<FakePing>()),
      reachability(std::make_unique<FakeReachability>()) {
    host_.clock = &clock;
    host_.random = random.get();
    host_.prefs = prefs.get();
    host_.securePrefs = securePrefs.get();
    host_.resources = resources.get();
    host_.screen = screen.get();
    host_.audio = audio.get();
    host_.http = http.get();
    host_.app = app.get();
    host_.settings = &settings;
    host_.gamesService = gamesService.get();
    host_.playerBackend = playerBackend.get();
    host_.adNetwork = adNetwork.get();
    host_.push = push.get();
    host_.speech = speech.get();
    host_.share = share.get();
    host_.ping = ping.get();
    host_.reachability = reachability.get();
    // The scheduler asks for the time through these lambdas, so it follows the clock as it moves.
    // They capture this, which stays valid because a TestHost cannot be copied.
    scheduler_ = std::make_unique<host::Scheduler>([this] { return clock.GameTime(); },
                                                   [this] { return clock.RealTime(); });
    host_.scheduler = scheduler_.get();
    // Built last, when each pointer in host_, the scheduler's included, has been set.
    engine_ = std::make_unique<host::Engine>(host_);
    // A service fake whose Poll should be driven by the engine has to be listed here.
    engine_->AddPoller([this] {
        gamesService->Poll();
        playerBackend->Poll();
        adNetwork->Poll();
        push->Poll();
        speech->Poll();
        ping->Poll();
        reachability->Poll();
    });
}

// Shutdown runs while the fakes, the clock and the scheduler still exist, so scene code that runs
// then can still reach them. The engine goes before the scheduler that host_ points to.
TestHost::~TestHost() {
    engine_->Shutdown();
    engine_.reset();
    scheduler_.reset();
}

host::Scene& TestHost::NewScene(const std::string& name, std::function<void(host::Scene&)> build) {
    engine_->RegisterScene(name, std::move(build));
    // With a scene already running, a frame is run after LoadScene before the current scene is
    // returned. The first scene is there straight after LoadScene, so it costs no frame.
    if (engine_->CurrentScene()) {
        engine_->LoadScene(name);
        engine_->Frame();
    } else {
        engine_->LoadScene(name);
    }
    return *engine_->CurrentScene();
}

void TestHost::RunFrames(int frames) {
    for (int i = 0; i < frames; ++i) engine_->Frame();
}

void TestHost::Advance(double seconds) {
    // The small slack absorbs rounding in the summed steps. Half a second is 30 frames of 1/60 s;
    // if their sum fell just short of 0.5, a 31st frame would run without it. The loop watches
    // game time, so frames must move that time for it to end.
    double end = clock.GameTime() + seconds - 1e-9;
    while (clock.GameTime() < end) engine_->Frame();
}

}  // namespace testing
