#pragma once
// Routines: C++20 coroutines resumed by a per-frame scheduler.
//
//   host::Routine Blink() { co_await host::WaitSeconds(0.3f); ... }
//   auto handle = StartCoroutine(Blink());
//
// A routine runs synchronously up to its first suspension when started, then
// resumes on the frame loop when its wait is over. Stopping a handle destroys
// the coroutine frame at its suspension point (locals are destructed).

#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace host {

class Scheduler;
class Component;

enum class WaitKind { None, NextFrame, EndOfFrame, GameSeconds, RealSeconds, Until, Child };

struct RoutinePromise;

// The coroutine type of every routine. Move-only; owning until handed to a scheduler.
class Routine {
 public:
    using promise_type = RoutinePromise;
    using Handle = std::coroutine_handle<RoutinePromise>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(o.handle_) { o.handle_ = nullptr; }
    Routine& operator=(Routine&& o) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();

    Handle Release() {
        Handle h = handle_;
        handle_ = nullptr;
        return h;
    }
    bool Valid() const { return static_cast<bool>(handle_); }

    // Awaiting a routine inside another runs it as a child: the parent resumes
    // when the child finishes, and stopping the parent stops the child.
    bool await_ready() const noexcept { return !handle_; }
    void await_suspend(std::coroutine_handle<RoutinePromise> parent);
    void await_resume() const noexcept {}

 private:
    Handle handle_;
};

struct RoutinePromise {
    WaitKind wait = WaitKind::None;
    double until = 0;                 // game or real time at which a timed wait ends
    std::function<bool()> predicate;  // WaitUntil
    uint64_t childId = 0;             // WaitKind::Child
    Routine pendingChild;             // set by await_suspend, taken by the scheduler

    Routine get_return_object() { return Routine(Routine::Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept;
};

// Awaitables. Each records its wait in the promise; the scheduler decides when to resume.
struct WaitSeconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<RoutinePromise> h) const;
    void await_resume() const noexcept {}
};

struct WaitRealtime {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<RoutinePromise> h) const;
    void await_resume() const noexcept {}
};

struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<RoutinePromise> h) const noexcept {
        h.promise().wait = WaitKind::NextFrame;
    }
    void await_resume() const noexcept {}
};

struct EndOfFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<RoutinePromise> h) const noexcept {
        h.promise().wait = WaitKind::EndOfFrame;
    }
    void await_resume() const noexcept {}
};

// Waits until the predicate holds, checked once a frame.
//
// GCC 12 destroys the temporaries of a co_await expression twice when a coroutine is
// destroyed while suspended in it. So the awaitable is trivially destructible (the
// predicate is on the heap until the routine takes it), and a predicate written inline
// must capture only trivially destructible things (this, raw pointers, numbers):
//
//   co_await host::WaitUntil{[req = request.get()] { return req->isDone; }};
//
// A predicate holding owners (a shared_ptr, a string) goes in a named wait instead, whose
// temporaries end before the suspension:
//
//   auto finished = host::WaitUntil::Holding([request] { return request->isDone; });
//   co_await finished;
struct WaitUntil {
    template <class F>
    explicit WaitUntil(F f) : predicate(new std::function<bool()>(std::move(f))) {
        static_assert(std::is_trivially_destructible_v<F>,
                      "an inline WaitUntil predicate may capture only this, raw pointers and "
                      "numbers; use a named WaitUntil::Holding(...) for anything else");
    }
    static WaitUntil Holding(std::function<bool()> p) { return WaitUntil(std::move(p), 0); }
    WaitUntil(WaitUntil&& o) noexcept : predicate(o.predicate) { o.predicate = nullptr; }
    WaitUntil(const WaitUntil&) = delete;
    WaitUntil& operator=(const WaitUntil&) = delete;

    bool await_ready() {
        if (!predicate) return true;
        if (!*predicate || (*predicate)()) {
            delete predicate;
            predicate = nullptr;
            return true;
        }
        return false;
    }
    void await_suspend(std::coroutine_handle<RoutinePromise> h) {
        h.promise().wait = WaitKind::Until;
        h.promise().predicate = std::move(*predicate);
        delete predicate;
        predicate = nullptr;
    }
    void await_resume() const noexcept {}

    std::function<bool()>* predicate;

 private:
    WaitUntil(std::function<bool()> p, int) : predicate(new std::function<bool()>(std::move(p))) {}
};

// A handle to a started routine. Copyable; stopping an ended routine is harmless.
class RoutineHandle {
 public:
    RoutineHandle() = default;
    RoutineHandle(Scheduler* s, uint64_t id) : scheduler_(s), id_(id) {}
    void Stop();
    bool Running() const;
    uint64_t Id() const { return id_; }
    explicit operator bool() const { return Running(); }

 private:
    Scheduler* scheduler_ = nullptr;
    uint64_t id_ = 0;
};

// Resumes routines on the frame loop. Game time and real time are read from
// the callbacks given at construction (the host clock).
class Scheduler {
 public:
    Scheduler(std::function<double()> gameTime, std::function<double()> realTime);
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    RoutineHandle Start(Routine routine, const Component* owner = nullptr);
    void Stop(uint64_t id);
    bool Running(uint64_t id) const;
    void StopAllOf(const Component* owner);
    void StopAll();

    // Delayed calls by name, as "after 2 seconds call X" (game time).
    void Invoke(const Component* owner, std::string name, float seconds, std::function<void()> fn);
    void InvokeRepeating(const Component* owner, std::string name, float first, float every,
                         std::function<void()> fn);
    void CancelInvoke(const Component* owner, std::string_view name);
    bool IsInvoking(const Component* owner, std::string_view name) const;

    // Frame phases, called by the engine: at the start of a frame, after all Update()
    // calls, and after drawing. A routine never resumes in the frame it suspended in,
    // except from an end-of-frame wait.
    void BeginFrame() { ++frame_; }
    void RunUpdatePhase();
    void RunEndOfFramePhase();

    size_t Count() const;
    // Seconds until the earliest routine may resume: 0 when one waits for a frame or a
    // condition (checked every frame), infinity when none waits at all. Game time and real
    // time move together, so both kinds of timed wait are measured from now.
    double SecondsUntilDue() const;
    double GameTime() const { return gameTime_(); }
    double RealTime() const { return realTime_(); }

 private:
    struct Entry {
        uint64_t id = 0;
        Routine::Handle handle;
        const Component* owner = nullptr;
        uint64_t parent = 0;
        std::string invokeName;  // non-empty for delayed calls
        bool running = false;    // inside resume right now
        bool stopRequested = false;
        bool done = false;
        uint64_t suspendFrame = 0;
    };

    void Resume(Entry& e);
    bool Ready(const Entry& e, bool endOfFrame) const;
    void Destroy(Entry& e);
    void Collect();
    Entry* Find(uint64_t id);
    const Entry* Find(uint64_t id) const;
    void AdoptChild(Entry& parent);

    std::function<double()> gameTime_;
    std::function<double()> realTime_;
    std::vector<std::unique_ptr<Entry>> entries_;
    uint64_t nextId_ = 1;
    int depth_ = 0;
    uint64_t frame_ = 0;
};

// The scheduler that routine awaitables read the clock from while they suspend.
Scheduler* CurrentScheduler();

}  // namespace host
