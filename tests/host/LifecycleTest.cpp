/*
 * Checks when the engine calls a component's methods, from creation through frames, pauses and
 * scene changes to shutdown, and what becomes of its coroutines. Components write their calls into
 * one shared log, which is compared as a whole, so order counts as much as presence. Time is
 * virtual and moves with the engine's frames. Two further tests cover calling actions by name and
 * the release of an object held by a suspended routine.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/clock.h"
#include "host/component.h"
#include "host/engine.h"
#include "host/host.h"
#include "host/scene.h"

namespace {

std::vector<std::string> g_log;

class Probe : public host::Component {
 public:
    void Awake() override { g_log.push_back(Name() + ".Awake"); }
    void OnEnable() override { g_log.push_back(Name() + ".OnEnable"); }
    void Start() override { g_log.push_back(Name() + ".Start"); }
    void Update() override {
        if (logUpdates) g_log.push_back(Name() + ".Update");
    }
    void OnApplicationPause(bool p) override {
        g_log.push_back(Name() + (p ? ".Pause" : ".Resume"));
    }
    void OnDisable() override { g_log.push_back(Name() + ".OnDisable"); }
    void OnDestroy() override { g_log.push_back(Name() + ".OnDestroy"); }
    bool logUpdates = false;
};

// The single-instance rule: the first sets _instance, a later one destroys itself.
class Manager : public host::Component {
 public:
    static Manager* _instance;
    void Awake() override {
        if (_instance) {
            // An instance that ends here gets no Start, and its OnDestroy comes after the first
            // one's Start, not inside this call.
            Destroy();
            return;
        }
        _instance = this;
        g_log.push_back(Name() + ".registered");
    }
    void Start() override { g_log.push_back(Name() + ".Start"); }
    void OnDestroy() override {
        // The second instance also passes through here; without the condition, its end would
        // unregister the first.
        if (_instance == this) _instance = nullptr;
        g_log.push_back(Name() + ".OnDestroy");
    }
};
Manager* Manager::_instance = nullptr;

class Ticker : public host::Component {
 public:
    // Not owned: the counter must outlive the routine that writes to it.
    int* ticks;
    explicit Ticker(int* t) : ticks(t) {}
    void Start() override { StartCoroutine(Tick()); }
    host::Routine Tick() {
        for (;;) {
            co_await host::WaitSeconds{0.1f};
            ++*ticks;
        }
    }
};

// Waits on a temporary awaitable whose predicate holds a shared object, the pattern of
// every web request; the component ends while the routine is suspended there.
class Waiter : public host::Component {
 public:
    std::shared_ptr<int> request = std::make_shared<int>(0);
    void Start() override { StartCoroutine(Wait(request)); }
    // Static, with the pointer taken by value: the coroutine frame keeps its own reference, so the
    // raw pointer in the first predicate stays valid while the routine is suspended, whatever
    // happens to the component.
    static host::Routine Wait(std::shared_ptr<int> r) {
        co_await host::WaitUntil{[p = r.get()] { return *p == 1; }};
        // This predicate owns a further reference and lives in the coroutine frame across the
        // suspension. The test never sets 3, so the routine is still waiting here when its
        // component is destroyed.
        auto named = host::WaitUntil::Holding([r] { return *r == 3; });
        co_await named;
        *r = 2;
    }
};

struct Fixture : ::testing::Test {
    // Members are destroyed in reverse order, so the engine goes before the scheduler and the
    // clock that its components use.
    host::VirtualClock clock;
    host::Scheduler scheduler{[this] { return clock.GameTime(); },
                              [this] { return clock.RealTime(); }};
    host::Host h;
    std::unique_ptr<host::Engine> engine;
    void SetUp() override {
        g_log.clear();
        h.clock = &clock;
        h.scheduler = &scheduler;
        engine = std::make_unique<host::Engine>(h);
    }
};

}  // namespace

TEST_F(Fixture, AllCreatedThenAllActivatedThenAllStartedThenFrames) {
    engine->RegisterScene("Game", [](host::Scene& s) {
        s.Add<Probe>("A");
        s.Add<Probe>("B").logUpdates = true;
    });
    // The first load runs through Start at once, without a Frame.
    engine->LoadScene("Game");
    EXPECT_EQ(g_log, (std::vector<std::string>{"A.Awake", "B.Awake", "A.OnEnable", "B.OnEnable",
                                               "A.Start", "B.Start"}));
    g_log.clear();
    engine->Frame();
    engine->Pause(true);
    engine->Pause(false);
    EXPECT_EQ(g_log,
              (std::vector<std::string>{"B.Update", "A.Pause", "B.Pause", "A.Resume", "B.Resume"}));
    g_log.clear();
    engine->Shutdown();
    EXPECT_EQ(g_log, (std::vector<std::string>{"B.OnDisable", "B.OnDestroy", "A.OnDisable",
                                               "A.OnDestroy"}));
}

TEST_F(Fixture, ALaterInstanceDestroysItselfAndTheFirstKeepsServing) {
    engine->RegisterScene("Game", [](host::Scene& s) {
        s.Add<Manager>("First");
        s.Add<Manager>("Second");
    });
    engine->LoadScene("Game");
    engine->Frame();
    EXPECT_EQ(g_log,
              (std::vector<std::string>{"First.registered", "First.Start", "Second.OnDestroy"}));
    ASSERT_NE(Manager::_instance, nullptr);
    EXPECT_EQ(Manager::_instance->Name(), "First");
    EXPECT_EQ(engine->CurrentScene()->Components().size(), 1u);
    engine->Shutdown();
    EXPECT_EQ(Manager::_instance, nullptr);
}

TEST_F(Fixture, SceneChangeDestroysComponentsAndTheirRoutinesButNotSurvivors) {
    int ticks = 0, survivorTicks = 0;
    engine->RegisterScene("loading", [&](host::Scene& s) {
        s.Add<Ticker>("Local", &ticks);
        auto& keep = s.Add<Ticker>("Survivor", &survivorTicks);
        s.DontDestroyOnLoad(keep);
    });
    engine->RegisterScene("Game", [](host::Scene& s) { s.Add<Probe>("InGame"); });
    engine->LoadScene("loading");
    for (int i = 0; i < 30; ++i) engine->Frame();  // half a second
    // Half a second at 0.1 s a tick is nominally five; four allows for waits that end on frame
    // boundaries.
    EXPECT_GE(ticks, 4);
    int before = ticks;
    EXPECT_TRUE(engine->LoadScene("Game"));
    EXPECT_EQ(engine->CurrentScene()->Name(), "loading");  // switches at the end of the frame
    engine->Frame();
    EXPECT_EQ(engine->CurrentScene()->Name(), "Game");
    int survivorBefore = survivorTicks;
    for (int i = 0; i < 30; ++i) engine->Frame();
    // Local may still tick once in the frame that makes the switch, since before was read ahead of
    // it.
    EXPECT_LE(ticks, before + 1);
    EXPECT_GT(survivorTicks, survivorBefore + 3);
    EXPECT_NE(engine->FindComponent("Survivor"), nullptr);
    EXPECT_FALSE(engine->LoadScene("Nowhere"));
}

TEST_F(Fixture, ComponentsAddedLaterJoinTheLifecycle) {
    engine->RegisterScene("Game", [](host::Scene& s) { s.Add<Probe>("A"); });
    engine->LoadScene("Game");
    g_log.clear();
    // On a running scene Awake and OnEnable run inside Add, while Start waits for the next frame
    // and comes just before the first Update there. The flag is set after Add returns, still in
    // time for that Update.
    engine->CurrentScene()->Add<Probe>("Late").logUpdates = true;
    EXPECT_EQ(g_log, (std::vector<std::string>{"Late.Awake", "Late.OnEnable"}));
    engine->Frame();
    EXPECT_EQ(g_log, (std::vector<std::string>{"Late.Awake", "Late.OnEnable", "Late.Start",
                                               "Late.Update"}));
}

TEST_F(Fixture, ActionsAreCalledByNameWithArguments) {
    std::vector<std::string> got;
    engine->RegisterAction("MainMenu.ChooseGameMode",
                           [&](const std::vector<std::string>& a) { got = a; });
    std::string err;
    EXPECT_TRUE(engine->CallAction("MainMenu.ChooseGameMode(classic)", &err));
    EXPECT_EQ(got, std::vector<std::string>{"classic"});
    // Arguments are split at the comma and the space after it is dropped; the error text may be
    // left out.
    EXPECT_TRUE(engine->CallAction("MainMenu.ChooseGameMode(a, b)"));
    EXPECT_EQ(got, (std::vector<std::string>{"a", "b"}));
    EXPECT_FALSE(engine->CallAction("MainMenu.Nothing()", &err));
    EXPECT_NE(err.find("unknown operation"), std::string::npos);
    EXPECT_FALSE(engine->CallAction("MainMenu.ChooseGameMode(classic", &err));
}

TEST_F(Fixture, DestroyingAComponentEndsARoutineSuspendedOnAWaitUntil) {
    // Weak, so the test itself does not keep the object alive, and expired() tells whether the
    // component, the routine and the predicate have all let go.
    std::weak_ptr<int> watch;
    engine->RegisterScene("Game", [&](host::Scene& s) { watch = s.Add<Waiter>("Waiter").request; });
    engine->LoadScene("Game");
    engine->Frame();
    ASSERT_FALSE(watch.expired());
    *watch.lock() = 1;  // past the inline wait, into the named one
    engine->Frame();
    engine->Frame();
    EXPECT_EQ(scheduler.Count(), 1u);
    engine->Shutdown();
    EXPECT_EQ(scheduler.Count(), 0u);
    EXPECT_TRUE(watch.expired());  // the predicate's copy was released exactly once
}
