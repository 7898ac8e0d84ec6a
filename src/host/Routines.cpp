/*
 * Runs coroutines cooperatively, resuming them from an update phase and an end-of-frame phase. An
 * awaiter records in the promise what the routine waits for, and the phases ask Ready whether that
 * wait is over before calling Resume. A routine awaiting another becomes its parent, and each has
 * its own entry in entries_. Stopping marks an entry done and destroys its frame, while Collect
 * erases the entry later, so code that may run routines looks entries up again by id. The named
 * delayed and repeating calls are ordinary routines built on the same waits.
 */
#include "host/routines.h"

#include <algorithm>
#include <limits>

#include "host/log.h"

namespace host {

namespace {
// Set while this thread resumes or destroys a routine, so awaiters can find the clocks of their
// scheduler; null otherwise.
thread_local Scheduler* g_current = nullptr;

// Restores the previous scheduler rather than null, because resumes nest when a routine starts
// another.
struct CurrentGuard {
    Scheduler* previous;
    explicit CurrentGuard(Scheduler* s) : previous(g_current) { g_current = s; }
    ~CurrentGuard() { g_current = previous; }
};

double Now(bool real) {
    if (!g_current) return 0;
    return real ? g_current->RealTime() : g_current->GameTime();
}
}  // namespace

Scheduler* CurrentScheduler() { return g_current; }

Routine& Routine::operator=(Routine&& o) noexcept {
    if (this != &o) {
        // The frame held so far is destroyed first, and the source is emptied afterwards so that
        // only one Routine destroys the new one.
        if (handle_) handle_.destroy();
        handle_ = o.handle_;
        o.handle_ = nullptr;
    }
    return *this;
}

Routine::~Routine() {
    if (handle_) handle_.destroy();
}

void Routine::await_suspend(std::coroutine_handle<RoutinePromise> parent) {
    parent.promise().wait = WaitKind::Child;
    // The child is only parked here, since the parent is still inside its resume. Once that
    // returns, Resume sees the Child wait and AdoptChild starts it.
    parent.promise().pendingChild = std::move(*this);
}

void RoutinePromise::unhandled_exception() noexcept {
    // Feature code does not throw; a routine that does is ended and logged, never rethrown
    // into the frame loop.
    Log::Error("Routine", "a routine ended with an exception");
}

void WaitSeconds::await_suspend(std::coroutine_handle<RoutinePromise> h) const {
    h.promise().wait = WaitKind::GameSeconds;
    // Stored as an absolute time: 2.5 seconds awaited at game time 10 end at 12.5.
    h.promise().until = Now(false) + seconds;
}

void WaitRealtime::await_suspend(std::coroutine_handle<RoutinePromise> h) const {
    h.promise().wait = WaitKind::RealSeconds;
    h.promise().until = Now(true) + seconds;
}

void RoutineHandle::Stop() {
    if (scheduler_) scheduler_->Stop(id_);
}

bool RoutineHandle::Running() const { return scheduler_ && scheduler_->Running(id_); }

Scheduler::Scheduler(std::function<double()> gameTime, std::function<double()> realTime)
    : gameTime_(std::move(gameTime)), realTime_(std::move(realTime)) {}

Scheduler::~Scheduler() { StopAll(); }

Scheduler::Entry* Scheduler::Find(uint64_t id) {
    // Ended entries are skipped even before Collect erases them, so a null result means that the
    // routine is over.
    for (auto& e : entries_)
        if (e->id == id && !e->done) return e.get();
    return nullptr;
}

const Scheduler::Entry* Scheduler::Find(uint64_t id) const {
    for (auto& e : entries_)
        if (e->id == id && !e->done) return e.get();
    return nullptr;
}

// Takes the frame over from the routine and runs it to its first wait before returning, so the
// handle may refer to a routine that has already ended.
RoutineHandle Scheduler::Start(Routine routine, const Component* owner) {
    if (!routine.Valid()) return {};
    auto entry = std::make_unique<Entry>();
    entry->id = nextId_++;
    entry->handle = routine.Release();
    entry->owner = owner;
    Entry* e = entry.get();
    uint64_t id = e->id;
    // Entries are held by pointer, so they keep their address when the list grows during a nested
    // Start.
    entries_.push_back(std::move(entry));
    Resume(*e);
    return RoutineHandle(this, id);
}

void Scheduler::Resume(Entry& e) {
    CurrentGuard guard(this);
    uint64_t id = e.id;
    // The old wait is cleared so that only what the routine awaits next counts.
    e.handle.promise().wait = WaitKind::None;
    e.handle.promise().predicate = nullptr;
    e.running = true;
    // While depth_ is above zero, Stop leaves erasing to a later Collect, which keeps entries in
    // use further up the call stack alive.
    ++depth_;
    e.handle.resume();
    --depth_;
    // entries_ may have grown during the resume; find the entry again by id.
    Entry* self = nullptr;
    for (auto& p : entries_)
        if (p->id == id) self = p.get();
    if (!self) return;
    self->running = false;
    // Ready compares this with frame_, so a routine suspended in frame 7 is not resumed by the
    // update phase before frame 8.
    self->suspendFrame = frame_;
    if (self->handle.done() || self->stopRequested) {
        Destroy(*self);
        return;
    }
    if (self->handle.promise().wait == WaitKind::Child) AdoptChild(*self);
}

void Scheduler::AdoptChild(Entry& parent) {
    uint64_t parentId = parent.id;
    const Component* owner = parent.owner;
    Routine child = std::move(parent.handle.promise().pendingChild);
    RoutineHandle h = Start(std::move(child), owner);
    // The child has already run and may have stopped the parent. It was not linked to the parent
    // yet, so Destroy could not reach it and it is stopped here.
    Entry* p = Find(parentId);
    if (!p) {
        h.Stop();
        return;
    }
    Entry* c = Find(h.Id());
    if (c) {
        c->parent = parentId;
        p->handle.promise().childId = h.Id();
    } else {
        // The child finished without suspending: the parent goes on at once.
        p->handle.promise().childId = 0;
        Resume(*p);
    }
}

bool Scheduler::Ready(const Entry& e, bool endOfFrame) const {
    const RoutinePromise& pr = e.handle.promise();
    // The frame check below does not apply here, so a routine can reach its end-of-frame wait
    // during the update phase and go on in the same frame.
    if (endOfFrame) return pr.wait == WaitKind::EndOfFrame;
    if (e.suspendFrame >= frame_) return false;
    switch (pr.wait) {
        case WaitKind::None:
        case WaitKind::NextFrame:
            return true;
        case WaitKind::EndOfFrame:
            return false;
        case WaitKind::GameSeconds:
            return gameTime_() >= pr.until;
        case WaitKind::RealSeconds:
            return realTime_() >= pr.until;
        case WaitKind::Until:
            return !pr.predicate || pr.predicate();
        case WaitKind::Child:
            // Find returns null once the child has finished or been stopped, and either lets the
            // parent go on.
            return pr.childId == 0 || Find(pr.childId) == nullptr;
    }
    return false;
}

void Scheduler::Destroy(Entry& e) {
    if (e.done) return;
    if (e.running) {
        // Stopped from inside itself: destroyed when it next suspends.
        e.stopRequested = true;
        return;
    }
    // Marked before anything else ends, so a Stop for the same id from a destructor finds nothing
    // and returns.
    e.done = true;
    uint64_t id = e.id;
    // Entries are only erased once no destroy or resume is under way, so `e` and the
    // list stay valid while children (and whatever the frame's destructors stop) end.
    ++depth_;
    std::vector<uint64_t> children;
    for (auto& c : entries_)
        if (c->parent == id && !c->done) children.push_back(c->id);
    // Each child is looked up again, because ending one may already have ended another.
    for (uint64_t child : children)
        if (Entry* c = Find(child)) Destroy(*c);
    if (e.handle) {
        CurrentGuard guard(this);
        Routine::Handle h = e.handle;
        e.handle = nullptr;
        h.destroy();
    }
    --depth_;
}

void Scheduler::Stop(uint64_t id) {
    if (Entry* e = Find(id)) Destroy(*e);
    if (depth_ == 0) Collect();
}

bool Scheduler::Running(uint64_t id) const {
    const Entry* e = Find(id);
    // A routine stopped from inside itself counts as not running at once, although its frame lives
    // until it suspends.
    return e && !e->stopRequested;
}

void Scheduler::StopAllOf(const Component* owner) {
    // Ids are gathered first because Stop can erase from entries_, which would invalidate a loop
    // over it.
    std::vector<uint64_t> ids;
    for (auto& e : entries_)
        if (e->owner == owner && !e->done) ids.push_back(e->id);
    for (uint64_t id : ids) Stop(id);
}

void Scheduler::StopAll() {
    std::vector<uint64_t> ids;
    for (auto& e : entries_)
        if (!e->done) ids.push_back(e->id);
    for (uint64_t id : ids) Stop(id);
    Collect();
}

void Scheduler::Collect() {
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                  [](const std::unique_ptr<Entry>& e) { return e->done; }),
                   entries_.end());
}

namespace {
// The parameters are taken by value, so they live in the coroutine frame for as long as the wait
// lasts.
Routine DelayedCall(float seconds, std::function<void()> fn) {
    co_await WaitSeconds{seconds};
    fn();
}

// Waits until an absolute game time, so a repeating call keeps its period exactly
// instead of drifting by a frame each time.
struct WaitGameTimeAt {
    double at;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<RoutinePromise> h) const noexcept {
        h.promise().wait = WaitKind::GameSeconds;
        h.promise().until = at;
    }
    void await_resume() const noexcept {}
};

Routine RepeatingCall(float first, float every, std::function<void()> fn) {
    // Started at game time 10 with first 1 and every 0.5, calls fall due at 11, 11.5 and 12
    // however late a frame comes. Calls missed in a long frame are made up one per frame, since
    // each wait suspends until a later one.
    double due = Now(false) + first;
    co_await WaitGameTimeAt{due};
    for (;;) {
        fn();
        due += every;
        co_await WaitGameTimeAt{due};
    }
}
}  // namespace

void Scheduler::Invoke(const Component* owner, std::string name, float seconds,
                       std::function<void()> fn) {
    RoutineHandle h = Start(DelayedCall(seconds, std::move(fn)), owner);
    // The name is what marks an entry as an invoked call; CancelInvoke and IsInvoking pass over
    // entries without one.
    if (Entry* e = Find(h.Id())) e->invokeName = std::move(name);
}

void Scheduler::InvokeRepeating(const Component* owner, std::string name, float first, float every,
                                std::function<void()> fn) {
    RoutineHandle h = Start(RepeatingCall(first, every, std::move(fn)), owner);
    if (Entry* e = Find(h.Id())) e->invokeName = std::move(name);
}

// An empty name cancels all named calls of the owner and leaves its plain routines running.
void Scheduler::CancelInvoke(const Component* owner, std::string_view name) {
    std::vector<uint64_t> ids;
    for (auto& e : entries_)
        if (!e->done && e->owner == owner && !e->invokeName.empty() &&
            (name.empty() || e->invokeName == name))
            ids.push_back(e->id);
    for (uint64_t id : ids) Stop(id);
}

bool Scheduler::IsInvoking(const Component* owner, std::string_view name) const {
    for (auto& e : entries_)
        if (!e->done && e->owner == owner && !e->invokeName.empty() && e->invokeName == name)
            return true;
    return false;
}

void Scheduler::RunUpdatePhase() {
    // Only routines that existed when the phase began are considered; one started
    // during the phase has already run to its first wait.
    std::vector<uint64_t> ids;
    ids.reserve(entries_.size());
    for (auto& e : entries_)
        if (!e->done) ids.push_back(e->id);
    for (uint64_t id : ids) {
        // Looked up afresh, since a routine resumed earlier in this phase may have stopped this
        // one.
        Entry* e = Find(id);
        if (e && !e->running && Ready(*e, false)) Resume(*e);
    }
    Collect();
}

void Scheduler::RunEndOfFramePhase() {
    // The ids are fixed up front, so a routine that awaits the end of the frame again stays
    // suspended until the next call.
    std::vector<uint64_t> ids;
    for (auto& e : entries_)
        if (!e->done) ids.push_back(e->id);
    for (uint64_t id : ids) {
        Entry* e = Find(id);
        if (e && !e->running && Ready(*e, true)) Resume(*e);
    }
    Collect();
}

// Returns 0 when something may go on now, infinity when nothing is pending, and otherwise the
// shortest wait: 0.5 for waits with 3 and 0.5 seconds left.
double Scheduler::SecondsUntilDue() const {
    double due = std::numeric_limits<double>::infinity();
    for (auto& e : entries_) {
        if (e->done || e->running) continue;
        const RoutinePromise& pr = e->handle.promise();
        switch (pr.wait) {
            case WaitKind::GameSeconds:
                due = std::min(due, pr.until - gameTime_());
                break;
            case WaitKind::RealSeconds:
                due = std::min(due, pr.until - realTime_());
                break;
            case WaitKind::Child:
                // Its child has an entry of its own; one that ended lets the parent go on.
                if (pr.childId == 0 || Find(pr.childId) == nullptr) due = 0;
                break;
            case WaitKind::None:
            case WaitKind::NextFrame:
            case WaitKind::EndOfFrame:
            case WaitKind::Until:
                // A predicate gives no time in advance, so it has to be polled, and the other
                // waits here end with a coming phase.
                due = 0;
                break;
        }
        if (due <= 0) return 0;
    }
    return due;
}

// Includes a routine that was asked to stop while running, until it suspends and is destroyed.
size_t Scheduler::Count() const {
    size_t n = 0;
    for (auto& e : entries_)
        if (!e->done) ++n;
    return n;
}

}  // namespace host
