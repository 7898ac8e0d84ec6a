/*
 * Runs the program one frame at a time: a frame advances clock and scheduler, turns input events
 * into taps, drags and text, updates the components, animates the scene, and only at its end
 * destroys what was marked and switches scene. Pointer taps and taps by name meet in one method
 * that checks whether the element can be tapped. After a while without input the ambient effects
 * are stopped until the next touch, and the caller can ask how long it may sleep between frames.
 * Persistent components outlive the scenes and go at shutdown.
 */
#include "host/engine.h"

#include <algorithm>
#include <cmath>

#include "host/animator.h"
#include "host/app.h"
#include "host/clock.h"
#include "host/host.h"
#include "host/http.h"
#include "host/log.h"
#include "host/prefs.h"
#include "host/secure_prefs.h"
#include "host/settings.h"

namespace host {

namespace {
// Hit tests start from this rectangle, so pointer coordinates must already be in its 1080 by 1920
// space.
constexpr Rect kFrame{0, 0, 1080, 1920};

// The topmost element under the point that takes taps, or a modal panel that swallows
// them (returned as nullptr with `blocked` set).
Element* HitTest(Element& e, const Rect& parentRect, float x, float y, bool& blocked) {
    if (!e.Active() || e.EffectiveAlpha() <= 0.001f) return nullptr;
    Rect r = e.LocalRect(parentRect);
    // A later sibling counts as lying on top of an earlier one. Children are tried before the
    // element's own bounds, so a child that sticks out of its parent can still be hit.
    for (auto it = e.Children().rbegin(); it != e.Children().rend(); ++it) {
        Element* hit = HitTest(**it, r, x, y, blocked);
        // Stopping on `blocked` matters as much as on a hit, or a sibling beneath the modal panel
        // would get the tap.
        if (hit || blocked) return hit;
    }
    if (!r.Contains(x, y)) return nullptr;
    if (e.Interactable()) return &e;
    if (e.blocksInput) blocked = true;
    return nullptr;
}

// Walks the tree in the same order as HitTest and returns the innermost grid, but pays no heed to
// alpha or to panels that block taps.
ScrollGrid* GridUnder(Element& e, const Rect& parentRect, float x, float y) {
    if (!e.Active()) return nullptr;
    Rect r = e.LocalRect(parentRect);
    for (auto it = e.Children().rbegin(); it != e.Children().rend(); ++it)
        if (ScrollGrid* g = GridUnder(**it, r, x, y)) return g;
    if (e.Type() == ElementType::ScrollGrid && r.Contains(x, y))
        return static_cast<ScrollGrid*>(&e);
    return nullptr;
}

// Takes the focus from every field but `except`; null clears them all. The flag falls before
// onEndEdit runs, so the callback already sees its field unfocused.
void Unfocus(Element& e, InputField* except) {
    if (e.Type() == ElementType::InputField && &e != except) {
        auto& f = static_cast<InputField&>(e);
        if (f.focused) {
            f.focused = false;
            if (f.onEndEdit) f.onEndEdit(f.Text());
            MarkDrawDirty();
        }
    }
    for (auto& c : e.Children()) Unfocus(*c, except);
}

InputField* Focused(Element& e) {
    if (e.Type() == ElementType::InputField && static_cast<InputField&>(e).focused)
        return static_cast<InputField*>(&e);
    for (auto& c : e.Children())
        if (InputField* f = Focused(*c)) return f;
    return nullptr;
}
}  // namespace

Engine::Engine(Host& host) : host_(host) {
    host_.engine = this;
    // Without settings restAfter_ keeps the value the class gives it. Zero or less turns resting
    // off, see UpdateRest.
    if (host_.settings)
        restAfter_ = host_.settings->GetDouble("frames.ambientRestSeconds", kAmbientRestSeconds);
}

Engine::~Engine() { Shutdown(); }

void Engine::RegisterScene(std::string name, SceneBuilder builder) {
    builders_[std::move(name)] = std::move(builder);
}

bool Engine::HasScene(std::string_view name) const {
    return builders_.find(name) != builders_.end();
}

// While a scene runs, the name is only noted and the switch waits for the end of Frame, so a
// component can ask for it from its own callback. A second call before then replaces the first.
// With no scene yet the switch happens at once.
bool Engine::LoadScene(std::string_view name) {
    if (!HasScene(name)) {
        Log::Error("Engine", "no scene named \"" + std::string(name) + "\"");
        return false;
    }
    pendingScene_ = std::string(name);
    if (!scene_) SwitchScene();
    return true;
}

void Engine::SwitchScene() {
    std::string name = std::move(pendingScene_);
    // Cleared before the builder and Begin run, so either of them can ask for yet another scene,
    // which Frame then loads.
    pendingScene_.clear();
    if (scene_) {
        scene_->DestroyAll();
        scene_.reset();
    }
    // Actions belong to the scene whose components registered them: none may outlive it.
    actions_.clear();
    // What is reset from here to the drag state belongs to the old scene's elements; a pointer
    // left behind would dangle at the next tap, drag or waking.
    modalLayer_ = nullptr;
    modalCovers_ = nullptr;
    restStopped_.clear();
    resting_ = false;
    // Restarts the rest timer, so the new scene gets its full time before it rests.
    NoteInput();
    injected_.clear();
    pressedElement_ = nullptr;
    dragGrid_ = nullptr;
    dragging_ = false;
    auto scene = std::make_unique<Scene>(name, *this);
    scene_ = std::move(scene);
    // Persistent components must point to the new scene before its builder runs, as the builder
    // can reach them through FindComponent.
    for (auto& c : persistent_) c->scene_ = scene_.get();
    builders_.at(name)(*scene_);
    Log::Info("Engine", "scene \"" + name + "\" loaded");
    scene_->Begin();
    MarkDrawDirty();
}

// The scene's components hide persistent ones of the same name. A persistent one marked for
// destruction is skipped, though it stays in the list until the frame ends.
Component* Engine::FindComponent(std::string_view name) const {
    if (scene_)
        if (Component* c = scene_->Find(name)) return c;
    for (auto& c : persistent_)
        if (c->Name() == name && !c->destroyRequested_) return c.get();
    return nullptr;
}

// Ends a component's life once, with destroyed_ barring a second pass. OnDisable comes before
// OnDestroy, and a component that was never awoken gets neither. Ownership arrives by value, so
// the object is freed when the call is over.
void Engine::DestroyComponent(std::unique_ptr<Component> c) {
    if (!c || c->destroyed_) return;
    c->destroyed_ = true;
    c->destroyRequested_ = true;
    host_.scheduler->StopAllOf(c.get());
    if (c->awoken_) {
        if (c->enabled_) c->OnDisable();
        c->OnDestroy();
    }
    // Once more, because the callbacks can reach the scheduler directly, and it must not keep work
    // whose owner is about to be freed.
    host_.scheduler->StopAllOf(c.get());
}

void Engine::RegisterAction(std::string name, ActionFn fn) {
    actions_[std::move(name)] = std::move(fn);
}

// An empty prefix matches every name and so removes all actions.
void Engine::UnregisterActionsWithPrefix(std::string_view prefix) {
    for (auto it = actions_.begin(); it != actions_.end();) {
        if (it->first.compare(0, prefix.size(), prefix) == 0)
            it = actions_.erase(it);
        else
            ++it;
    }
}

bool Engine::HasAction(std::string_view name) const {
    return actions_.find(name) != actions_.end();
}

std::vector<std::string> Engine::ActionNames() const {
    std::vector<std::string> out;
    for (auto& [k, v] : actions_) out.push_back(k);
    return out;
}

// Splits a call text at its commas, trimming spaces; there is no quoting or nesting. "give(gold,
// 5)" yields "give" with "gold" and "5", "open" and "open()" yield no arguments, and "f(a,)"
// yields "a" and an empty one. False when the text does not end in ")" after an opening one, or
// when the name is empty.
bool Engine::ParseCall(std::string_view call, std::string& name, std::vector<std::string>& args) {
    args.clear();
    size_t open = call.find('(');
    if (open == std::string_view::npos) {
        name = std::string(call);
        return !name.empty();
    }
    if (call.back() != ')') return false;
    name = std::string(call.substr(0, open));
    // For "f(12)", size 5 and open 1 leave 5 - 1 - 2 = 2 characters from index 2.
    std::string_view inner = call.substr(open + 1, call.size() - open - 2);
    if (!inner.empty()) {
        size_t start = 0;
        for (;;) {
            size_t comma = inner.find(',', start);
            std::string_view part =
                inner.substr(start, comma == std::string_view::npos ? inner.npos : comma - start);
            while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
            while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
            args.emplace_back(part);
            if (comma == std::string_view::npos) break;
            start = comma + 1;
        }
    }
    return !name.empty();
}

// True says only that the operation was found and run. `error` may be null.
bool Engine::CallAction(std::string_view call, std::string* error) {
    std::string name;
    std::vector<std::string> args;
    if (!ParseCall(call, name, args)) {
        if (error) *error = "malformed call \"" + std::string(call) + "\"";
        return false;
    }
    auto it = actions_.find(name);
    if (it == actions_.end()) {
        if (error) *error = "unknown operation \"" + name + "\"";
        return false;
    }
    // Copy: the operation may re-register actions (a scene change) while it runs.
    ActionFn fn = it->second;
    fn(args);
    return true;
}

// Ids come from a counter that only goes up, so removing one handler leaves the ids of the others
// valid.
int Engine::AddBackHandler(std::function<bool()> handler) {
    int id = nextBackHandler_++;
    backHandlers_.emplace_back(id, std::move(handler));
    return id;
}

void Engine::RemoveBackHandler(int id) {
    backHandlers_.erase(std::remove_if(backHandlers_.begin(), backHandlers_.end(),
                                       [id](auto& p) { return p.first == id; }),
                        backHandlers_.end());
}

void Engine::Dispatch(const InputEvent& e) {
    if (!scene_) return;
    Element& root = scene_->Root();
    switch (e.type) {
        case InputEvent::Type::PointerDown: {
            bool blocked = false;
            // Only remembers the press: it becomes a tap when PointerUp hits the same element.
            pressedElement_ = HitTest(root, kFrame, e.x, e.y, blocked);
            if (pressedElement_ && pressedElement_->Type() == ElementType::Button) {
                static_cast<Button*>(pressedElement_)->pressed = true;
                MarkDrawDirty();
            }
            // Whether this is a tap or a drag is not known yet, so the grid is noted beside the
            // pressed element and PointerMove decides.
            dragGrid_ = GridUnder(root, kFrame, e.x, e.y);
            dragStartY_ = dragLastY_ = e.y;
            dragging_ = false;
            break;
        }
        case InputEvent::Type::PointerUp: {
            bool blocked = false;
            Element* hit = HitTest(root, kFrame, e.x, e.y, blocked);
            // The press is cleared before TapElement runs, so a click handler finds none left
            // over.
            Element* pressed = pressedElement_;
            pressedElement_ = nullptr;
            dragGrid_ = nullptr;
            dragging_ = false;
            if (pressed && pressed->Type() == ElementType::Button) {
                static_cast<Button*>(pressed)->pressed = false;
                MarkDrawDirty();
            }
            // A release on another element cancels the tap. A release over nothing that takes taps
            // also ends text editing.
            if (!hit || hit != pressed) {
                if (!hit) Unfocus(root, nullptr);
                break;
            }
            TapElement(*hit, nullptr);
            break;
        }
        case InputEvent::Type::Wheel:
            if (ScrollGrid* g = GridUnder(root, kFrame, e.x, e.y))
                g->ScrollBy(e.text.empty() ? 0 : std::stof(e.text));
            break;
        case InputEvent::Type::Back:
            // Newest first: the first handler to return true has used the event, and older ones
            // are not asked.
            for (auto it = backHandlers_.rbegin(); it != backHandlers_.rend(); ++it) {
                auto handler = it->second;
                if (handler()) break;
            }
            break;
        case InputEvent::Type::Text:
            if (InputField* f = Focused(root)) f->Append(e.text);
            break;
        case InputEvent::Type::Backspace:
            if (InputField* f = Focused(root)) f->Backspace();
            break;
        case InputEvent::Type::Enter:
            if (InputField* f = Focused(root)) {
                if (f->multiLine)
                    f->Append("\n");
                else
                    Unfocus(root, nullptr);
            }
            break;
        case InputEvent::Type::Quit:
            // Only asks the app to quit; the frame still runs to its end and then reports it
            // through its return value.
            if (host_.app) host_.app->Quit();
            break;
        case InputEvent::Type::Pause:
            Pause(true);
            break;
        case InputEvent::Type::Resume:
            Pause(false);
            break;
        case InputEvent::Type::PointerMove:
            // Below kDragThreshold a movement still counts as part of a tap. Once dragging, each
            // move scrolls, even back towards the start.
            if (dragGrid_ && (dragging_ || std::abs(e.y - dragStartY_) >= kDragThreshold)) {
                if (!dragging_ && pressedElement_) {
                    // A drag is no tap: the button pressed at the start lets go.
                    if (pressedElement_->Type() == ElementType::Button)
                        static_cast<Button*>(pressedElement_)->pressed = false;
                    pressedElement_ = nullptr;
                }
                // At the first scroll dragLastY_ still holds the press position, so the distance
                // covered below the threshold is made up: pressed at 500 and now at 470 scrolls by
                // 30.
                dragging_ = true;
                // The content follows the finger: moving it up shows what lies below.
                dragGrid_->ScrollBy(dragLastY_ - e.y);
                dragLastY_ = e.y;
            }
            MarkDrawDirty();
            break;
        case InputEvent::Type::Resize:
            MarkDrawDirty();
            break;
        case InputEvent::Type::Key:
            // Read by the components that want keys, through KeyDown.
            break;
    }
}

// Looks only at the events of the current frame, which Frame replaces each time, so a key press is
// seen for one frame.
bool Engine::KeyDown(std::string_view key) const {
    return std::any_of(events_.begin(), events_.end(), [key](const InputEvent& e) {
        return e.type == InputEvent::Type::Key && e.text == key;
    });
}

// Taps by name without coordinates or a hit test, so the checks in TapElement alone decide whether
// the tap is accepted.
bool Engine::Tap(std::string_view elementName, std::string* error) {
    auto fail = [&](std::string why) {
        if (error) *error = std::move(why);
        return false;
    };
    if (!scene_) return fail("no scene");
    Element* e = scene_->Root().Find(elementName);
    if (!e) return fail("no element named \"" + std::string(elementName) + "\"");
    return TapElement(*e, error);
}

bool Engine::Tap(Element& element, std::string* error) {
    if (!scene_) {
        if (error) *error = "no scene";
        return false;
    }
    return TapElement(element, error);
}

bool Engine::TapElement(Element& element, std::string* error) {
    auto fail = [&](std::string why) {
        if (error) *error = std::move(why);
        return false;
    };
    Element* e = &element;
    // Appended piece by piece: GCC 12 warns falsely about "literal" + string concatenations.
    auto refuse = [&](const char* why) {
        std::string message = "\"";
        message += e->Name();
        message += "\" is ";
        message += why;
        return fail(std::move(message));
    };
    if (!e->ActiveInHierarchy()) return refuse("not active");
    if (e->EffectiveAlpha() <= 0.001f) return refuse("not visible");
    if (!e->Interactable()) return refuse("not interactable");
    // Asked at the moment of the tap. While it says yes, the walk up the parents has to meet
    // modalLayer_, so only the layer and what lies inside it can be tapped.
    if (modalCovers_ && modalCovers_()) {
        const Element* up = e;
        while (up && up != modalLayer_) up = up->Parent();
        if (!up) return refuse("covered by the layer on top");
    }
    if (e->Type() == ElementType::InputField) {
        auto* f = static_cast<InputField*>(e);
        // The old field ends its edit before the new one gains the focus. Passing `f` keeps a
        // field that is tapped again from ending its own.
        Unfocus(scene_->Root(), f);
        f->focused = true;
        if (host_.screen) host_.screen->StartTextInput();
        MarkDrawDirty();
        return true;
    }
    // Comes before the click, so a button's handler runs after onEndEdit has handed over the typed
    // text.
    Unfocus(scene_->Root(), nullptr);
    if (e->Type() == ElementType::Button) static_cast<Button*>(e)->onClick.Invoke();
    return true;
}

// A repeated state is ignored, so components hear of each change once. Saving follows their
// callbacks and so includes what they wrote to the preferences.
void Engine::Pause(bool paused) {
    if (paused_ == paused) return;
    paused_ = paused;
    if (scene_) scene_->Pause(paused);
    for (size_t i = 0; i < persistent_.size(); ++i)
        if (persistent_[i]->awoken_ && !persistent_[i]->destroyRequested_)
            persistent_[i]->OnApplicationPause(paused);
    if (paused) {
        if (host_.prefs) host_.prefs->Save();
        if (host_.securePrefs) host_.securePrefs->Save();
    }
}

bool Engine::Draw(bool force) {
    if (!host_.screen || !scene_) return false;
    return host_.screen->Render(scene_->Root(), force);
}

bool Engine::Frame() {
    if (shutDown_) return false;
    ++frames_;
    host_.clock->BeginFrame();
    host_.scheduler->BeginFrame();
    if (host_.http) host_.http->Poll();
    for (auto& poll : pollers_) poll();

    events_.clear();
    if (host_.screen) host_.screen->PollEvents(events_);
    // Injected events take the same way as real ones. The list is emptied before the dispatch, so
    // what a handler injects waits for the next frame.
    events_.insert(events_.end(), injected_.begin(), injected_.end());
    injected_.clear();
    for (const InputEvent& e : events_) Dispatch(e);
    UpdateRest();

    if (scene_) scene_->StartPending();
    for (size_t i = 0; i < persistent_.size(); ++i) {
        Component& c = *persistent_[i];
        if (c.started_ && c.enabled_ && !c.destroyRequested_) c.Update();
    }
    if (scene_) scene_->Update();
    host_.scheduler->RunUpdatePhase();

    // After a rest, a frame's time is the whole rest: an animation set going now must not
    // jump ahead by it.
    float dt = host_.clock->DeltaTime();
    if (rested_) dt = std::min(dt, kFirstStep);
    rested_ = false;
    if (scene_) AnimateTree(scene_->Root(), dt, resting_);
    // With drawEveryFrame_ off Draw is not called, and the frame counts as not drawn.
    lastDrew_ = drawEveryFrame_ && Draw();
    host_.scheduler->RunEndOfFramePhase();

    if (scene_) scene_->CollectDestroyed();
    for (auto it = persistent_.begin(); it != persistent_.end();) {
        if ((*it)->destroyRequested_) {
            // Taken out of the list before its callbacks run, so FindComponent no longer meets it.
            std::unique_ptr<Component> c = std::move(*it);
            it = persistent_.erase(it);
            DestroyComponent(std::move(c));
        } else {
            ++it;
        }
    }
    // Comes last, when the updates and coroutines of this frame are done with the old scene.
    if (!pendingScene_.empty()) SwitchScene();
    return !(host_.app && host_.app->QuitRequested());
}

void Engine::NoteInput() {
    if (host_.clock) lastInput_ = host_.clock->RealTime();
}

// Any event but a resize or a pause counts as a touch. restStopped_ holds just the effects that
// were emitting, so waking does not start those that were already off.
void Engine::UpdateRest() {
    bool touched = false;
    for (const InputEvent& e : events_)
        touched =
            touched || (e.type != InputEvent::Type::Resize && e.type != InputEvent::Type::Pause);
    if (touched) NoteInput();
    if (resting_ && touched) {
        // Awake: the rain comes again from where the stopped effects were.
        for (ParticleEffect* p : restStopped_) p->Play();
        restStopped_.clear();
        resting_ = false;
        MarkDrawDirty();
        return;
    }
    if (resting_ || restAfter_ <= 0 || !scene_ || !host_.clock) return;
    if (host_.clock->RealTime() - lastInput_ < restAfter_) return;
    resting_ = true;
    for (ParticleEffect* p : AmbientParticles(scene_->Root()))
        if (p->IsEmitting()) {
            p->Stop();
            restStopped_.push_back(p);
        }
}

// Returns 0 when a frame is wanted at once, otherwise the time until the scheduler's next work, at
// most kLongestSleep. A pending request shortens it to kRequestPoll, since Frame is what polls for
// the reply.
double Engine::SecondsUntilNeeded() const {
    if (shutDown_) return kLongestSleep;
    if (!injected_.empty() || !pendingScene_.empty()) return 0;
    if (scene_) {
        for (Component* c : scene_->Components())
            if (c->awoken_ && c->enabled_ && !c->started_) return 0;
        if (TreeMoving(scene_->Root(), resting_)) return 0;
    }
    double sleep = std::min(kLongestSleep, host_.scheduler->SecondsUntilDue());
    if (host_.http && host_.http->Pending() > 0) sleep = std::min(sleep, kRequestPoll);
    return std::max(0.0, sleep);
}

// Returns the number of pollers after adding, so the first gets 1.
int Engine::AddPoller(std::function<void()> poll) {
    pollers_.push_back(std::move(poll));
    return static_cast<int>(pollers_.size());
}

void Engine::Shutdown() {
    if (shutDown_) return;
    shutDown_ = true;
    if (host_.prefs) host_.prefs->Save();
    if (host_.securePrefs) host_.securePrefs->Save();
    if (scene_) {
        scene_->DestroyAll();
        scene_.reset();
    }
    // Persistent components go after the scene, so the scene's components can still find them in
    // OnDestroy. The last added goes first.
    while (!persistent_.empty()) {
        std::unique_ptr<Component> c = std::move(persistent_.back());
        persistent_.pop_back();
        DestroyComponent(std::move(c));
    }
    // Saved again for what OnDisable and OnDestroy wrote since the first save.
    if (host_.prefs) host_.prefs->Save();
    if (host_.securePrefs) host_.securePrefs->Save();
}

}  // namespace host
