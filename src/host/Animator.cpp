/*
 * Reads state machines from JSON and runs them on screen elements, moving each element's pose from
 * a state's start to its end. AnimatorLibrary::LoadJson checks and stores the controllers; an
 * Animator shares one and keeps its own state, clock and pending triggers. A trigger leads through
 * TryTriggers to Enter, which starts a tween or lands at once; Update advances the tween and
 * Settle ends it, going on to the next state or the next waiting trigger. AnimateTree drives all
 * this once per frame for the part of the tree that is alive, and TreeMoving asks the same walk
 * whether anything still moves.
 */
#include "host/animator.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "host/log.h"
#include "host/visibility.h"

namespace host {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kTransparent = 0.001f;

// Works in float and clamps because an overshooting ease passes t above 1: from 0 to 255 at t =
// 1.1 gives 280.5, which would wrap around in a uint8_t but ends as 255.
uint8_t LerpChannel(uint8_t a, uint8_t b, float t) {
    float v = a + (static_cast<float>(b) - a) * t;
    return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

// Fields that are absent stay unset, and PartialPose::Over later takes them from the element's own
// pose. An unknown key or a value of the wrong type fails the whole pose, so a misspelt field is
// reported and not silently ignored. A null pose is valid and sets nothing.
bool ReadPose(const nlohmann::json& j, PartialPose& out, std::string& error) {
    if (j.is_null()) return true;
    if (!j.is_object()) {
        error = "a pose must be an object";
        return false;
    }
    for (auto& [key, v] : j.items()) {
        if (key == "alpha" && v.is_number()) {
            out.alpha = v.get<float>();
        } else if (key == "scale" && v.is_number()) {
            out.scale = v.get<float>();
        } else if (key == "rotation" && v.is_number()) {
            out.rotation = v.get<float>();
        } else if (key == "offset" && v.is_array() && v.size() == 2 && v[0].is_number() &&
                   v[1].is_number()) {
            out.offset = Vec2{v[0].get<float>(), v[1].get<float>()};
        } else if (key == "tint" && v.is_string()) {
            Color c;
            if (!Color::Parse(v.get<std::string>(), c)) {
                error = "bad tint \"" + v.get<std::string>() + "\"";
                return false;
            }
            out.tint = c;
        } else {
            error = "bad pose field \"" + key + "\"";
            return false;
        }
    }
    return true;
}

// Fills `c` and returns false with the reason in `error` at the first problem. `error` must be
// empty on entry, since the state loop takes any text in it as a failure. Some reads below throw
// on a wrong type instead of returning false; LoadJson catches those.
bool ReadController(const std::string& name, const nlohmann::json& j, AnimatorController& c,
                    std::string& error) {
    c.name = name;
    if (!j.is_object()) {
        error = "must be an object";
        return false;
    }
    if (!j.contains("states") || !j["states"].is_object() || j["states"].empty()) {
        error = "has no states";
        return false;
    }
    for (auto& [stateName, sj] : j["states"].items()) {
        if (!sj.is_object()) {
            error = "state \"" + stateName + "\" must be an object";
            return false;
        }
        AnimatorState s;
        s.name = stateName;
        for (auto& [key, v] : sj.items()) {
            std::string why;
            if (key == "from") {
                if (!ReadPose(v, s.from, why)) error = why;
            } else if (key == "to") {
                if (!ReadPose(v, s.to, why)) error = why;
            } else if (key == "duration" && v.is_number() && v.get<float>() >= 0) {
                s.duration = v.get<float>();
            } else if (key == "ease" && v.is_string()) {
                if (!ParseEase(v.get<std::string>(), s.ease))
                    error = "unknown ease \"" + v.get<std::string>() + "\"";
            } else if (key == "loop" && v.is_boolean()) {
                s.loop = v.get<bool>();
            } else if (key == "active" && v.is_boolean()) {
                s.active = v.get<bool>();
            } else if (key == "next" && v.is_string()) {
                s.next = v.get<std::string>();
            } else {
                error = "bad field \"" + key + "\"";
            }
            if (!error.empty()) {
                error = "state \"" + stateName + "\": " + error;
                return false;
            }
        }
        // Update divides by the duration to find a loop's phase, so a loop must have one above
        // zero. A state that does not loop may have zero and then lands at once.
        if (s.loop && s.duration <= 0) {
            error = "state \"" + stateName + "\" loops with no duration";
            return false;
        }
        c.states.push_back(std::move(s));
    }
    // The JSON library keeps object keys sorted, so without "initial" the machine starts in the
    // alphabetically first state, not the one written first in the text.
    c.initial = j.value("initial", c.states.front().name);
    c.initialInactive = j.value("initialInactive", std::string());
    if (j.contains("transitions")) {
        if (!j["transitions"].is_array()) {
            error = "transitions must be a list";
            return false;
        }
        for (auto& tj : j["transitions"]) {
            AnimatorTransition t;
            if (!tj.is_object() || !tj.contains("trigger") || !tj["trigger"].is_string() ||
                !tj.contains("to") || !tj["to"].is_string()) {
                error = "a transition needs a trigger and a state to go to";
                return false;
            }
            t.trigger = tj["trigger"].get<std::string>();
            t.to = tj["to"].get<std::string>();
            t.toSelf = tj.value("toSelf", false);
            if (tj.contains("from")) {
                auto& f = tj["from"];
                // A missing "from" and the word "any" both leave t.from empty, which TryTriggers
                // reads as a transition open from every state. Inside a list "any" has no such
                // meaning and is looked up as a state name.
                if (f.is_string() && f.get<std::string>() != "any") {
                    t.from.push_back(f.get<std::string>());
                } else if (f.is_array()) {
                    for (auto& x : f) t.from.push_back(x.get<std::string>());
                } else if (!f.is_string()) {
                    error = "transition on \"" + t.trigger + "\": bad \"from\"";
                    return false;
                }
            }
            c.transitions.push_back(std::move(t));
        }
    }
    // Names are checked only now, when all states and transitions are read, so a state may name
    // one that comes later. The lookups made while running can then rely on the names being there.
    auto known = [&](const std::string& s) { return c.FindState(s) != nullptr; };
    if (!known(c.initial)) {
        error = "initial state \"" + c.initial + "\" is not a state";
        return false;
    }
    if (!c.initialInactive.empty() && !known(c.initialInactive)) {
        error = "initial state \"" + c.initialInactive + "\" is not a state";
        return false;
    }
    for (auto& s : c.states)
        if (!s.next.empty() && !known(s.next)) {
            error = "state \"" + s.name + "\" goes on to unknown state \"" + s.next + "\"";
            return false;
        }
    for (auto& t : c.transitions) {
        if (!known(t.to)) {
            error = "trigger \"" + t.trigger + "\" goes to unknown state \"" + t.to + "\"";
            return false;
        }
        for (auto& f : t.from)
            if (!known(f)) {
                error = "trigger \"" + t.trigger + "\" comes from unknown state \"" + f + "\"";
                return false;
            }
    }
    return true;
}

// One walk of what is alive: particle effects that are shown, and the animators of children
// whose parent is shown (an inactive window's own animator runs, so a trigger can bring it
// in). A subtree beneath the cover or inside a transparent element waits where it is.
// `onPath` is the element's place on the way from the root to the cover, or null once the
// walk has left that way (where nothing more is beneath it).
// `held`: the walk is inside ambient decoration while the game rests; its animators wait,
// its particles (no longer emitting) finish their flight.
template <class AnimatorFn, class ParticleFn>
bool Walk(Element& e, const Element* const* onPath, const Element* const* pathEnd,
          AnimatorFn& onAnimator, ParticleFn& onParticles, bool resting, bool held) {
    // A callback that returns true ends the whole walk, and that true is passed up through every
    // level. TreeMoving uses this to stop at the first thing that moves, while AnimateTree's
    // callbacks return false to reach everything.
    if (e.Type() == ElementType::ParticleEffect && onParticles(static_cast<ParticleEffect&>(e)))
        return true;
    // The child on the way to the cover: those before it are painted beneath it.
    const Element* towardCover = onPath && onPath + 1 != pathEnd ? onPath[1] : nullptr;
    // With children A, B, C and the cover inside B, A is skipped entirely, B is walked along the
    // path, and C is walked freely with a null path. When the path does not go on below this
    // element, nothing is skipped.
    bool beneath = towardCover != nullptr;
    // An index walk that re-reads the size stays valid if anything adds children meanwhile.
    for (size_t i = 0; i < e.Children().size(); ++i) {
        Element& c = *e.Children()[i];
        const bool toward = &c == towardCover;
        if (toward) beneath = false;
        if (beneath) continue;
        // Once set, the hold goes down to all descendants, even those not marked ambient
        // themselves. It stops only animators; particle effects are still handed to onParticles.
        const bool holds = held || (resting && c.ambient);
        // The child's animator is called before Active and alpha are tested. It may change both in
        // this very call, so a window that its trigger has just switched on is walked in the same
        // frame.
        if (Animator* a = c.GetAnimator(); a && !holds && onAnimator(*a)) return true;
        if (c.Active() && c.alpha > kTransparent &&
            Walk(c, toward ? onPath + 1 : nullptr, pathEnd, onAnimator, onParticles, resting,
                 holds))
            return true;
    }
    return false;
}

template <class AnimatorFn, class ParticleFn>
bool WalkTree(Element& root, AnimatorFn& onAnimator, ParticleFn& onParticles, bool resting) {
    // Walk calls the animators of children only, so the root's own is handled here, and before the
    // Active test for the same reason as in Walk.
    const bool held = resting && root.ambient;
    if (Animator* a = root.GetAnimator(); a && !held && onAnimator(*a)) return true;
    if (!root.Active()) return false;
    const Visibility seen(root);
    // `begin` points into this vector, so `seen` and `path` have to stay alive until Walk returns.
    // An empty path gives null, and then no child counts as covered.
    const std::vector<const Element*>& path = seen.Path();
    const Element* const* begin = path.empty() ? nullptr : path.data();
    return Walk(root, begin, begin ? begin + path.size() : nullptr, onAnimator, onParticles,
                resting, held);
}

// Every particle effect inside ambient decoration, shown or not.
void CollectAmbientParticles(Element& e, bool inside, std::vector<ParticleEffect*>& out) {
    // Being inside is inherited: one ambient ancestor is enough for an effect at any depth below
    // it. Neither Active nor alpha is looked at.
    inside = inside || e.ambient;
    if (inside && e.Type() == ElementType::ParticleEffect)
        out.push_back(static_cast<ParticleEffect*>(&e));
    for (auto& c : e.Children()) CollectAmbientParticles(*c, inside, out);
}

}  // namespace

std::string_view EaseName(Ease ease) {
    switch (ease) {
        case Ease::Linear:
            return "linear";
        case Ease::OutCubic:
            return "outCubic";
        case Ease::OutBack:
            return "outBack";
        case Ease::InOutSine:
            return "inOutSine";
    }
    return "linear";
}

// Compares with EaseName, so reading and writing use the same spelling. A new ease has to be added
// to the list here as well as to both switches, or its name is refused. `out` is left alone on
// failure.
bool ParseEase(std::string_view name, Ease& out) {
    for (Ease e : {Ease::Linear, Ease::OutCubic, Ease::OutBack, Ease::InOutSine})
        if (name == EaseName(e)) {
            out = e;
            return true;
        }
    return false;
}

// The time is clamped to 0..1 but the result is not: OutBack runs past its goal and comes back,
// giving about 1.088 at t = 0.5. OutCubic gives 0.875 there and InOutSine 0.5. Every curve starts
// at 0 and ends at 1, up to rounding.
float ApplyEase(Ease ease, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::OutCubic: {
            float u = 1 - t;
            return 1 - u * u * u;
        }
        case Ease::OutBack: {
            constexpr float c1 = 1.70158f, c3 = c1 + 1;
            float u = t - 1;
            return 1 + c3 * u * u * u + c1 * u * u;
        }
        case Ease::InOutSine:
            return -(std::cos(kPi * t) - 1) / 2;
    }
    return t;
}

Pose Pose::Of(const Element& e) { return Pose{e.alpha, e.scale, e.offset, e.rotation, e.tint}; }

void Pose::ApplyTo(Element& e) const {
    // An equal pose returns before MarkDrawDirty, so an animation that changes nothing in a frame
    // causes no redraw.
    if (Of(e) == *this) return;
    e.alpha = alpha;
    e.scale = scale;
    e.offset = offset;
    e.rotation = rotation;
    e.tint = tint;
    MarkDrawDirty();
}

Pose Pose::Lerp(const Pose& a, const Pose& b, float t) {
    auto f = [t](float x, float y) { return x + (y - x) * t; };
    Pose p;
    // Overshooting curves may push past the ends; only alpha has to stay in range.
    p.alpha = std::clamp(f(a.alpha, b.alpha), 0.0f, 1.0f);
    // Shrinking from 1 to 0 with an overshoot to t = 1.088 would give -0.088, so the scale is held
    // at zero. Offset and rotation may overshoot freely.
    p.scale = std::max(0.0f, f(a.scale, b.scale));
    p.offset = Vec2{f(a.offset.x, b.offset.x), f(a.offset.y, b.offset.y)};
    p.rotation = f(a.rotation, b.rotation);
    p.tint = Color{LerpChannel(a.tint.r, b.tint.r, t), LerpChannel(a.tint.g, b.tint.g, t),
                   LerpChannel(a.tint.b, b.tint.b, t), LerpChannel(a.tint.a, b.tint.a, t)};
    return p;
}

Pose PartialPose::Over(const Pose& base) const {
    Pose p = base;
    if (alpha) p.alpha = *alpha;
    if (scale) p.scale = *scale;
    if (rotation) p.rotation = *rotation;
    if (offset) p.offset = *offset;
    if (tint) p.tint = *tint;
    return p;
}

// The result points into `states`, so it holds only as long as the controller lives and its list
// is unchanged. Animators keep such a pointer in current_, which works because they share
// ownership of a const controller.
const AnimatorState* AnimatorController::FindState(std::string_view state) const {
    for (auto& s : states)
        if (s.name == state) return &s;
    return nullptr;
}

bool AnimatorController::HasTrigger(std::string_view trigger) const {
    return std::any_of(transitions.begin(), transitions.end(),
                       [&](auto& t) { return t.trigger == trigger; });
}

// All or nothing: the controllers are gathered in `loaded` and added only once every one has been
// read, so a bad entry leaves the library as it was. `error` may be null and is written only on
// failure.
bool AnimatorLibrary::LoadJson(std::string_view text, std::string* error) {
    std::string why;
    std::vector<AnimatorController> loaded;
    try {
        // These arguments make the parser report bad syntax as a discarded value and not by
        // throwing. The catch below is for the typed reads in ReadController, such as a "toSelf"
        // that is no boolean.
        nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
        if (j.is_discarded()) {
            why = "not valid JSON";
        } else if (!j.is_object() || !j.contains("controllers") || !j["controllers"].is_object()) {
            why = "no \"controllers\" object";
        } else {
            for (auto& [name, cj] : j["controllers"].items()) {
                AnimatorController c;
                if (!ReadController(name, cj, c, why)) {
                    why = "controller \"" + name + "\" " + why;
                    break;
                }
                loaded.push_back(std::move(c));
            }
        }
    } catch (const nlohmann::json::exception& e) {
        why = e.what();
    }
    if (!why.empty()) {
        Log::Error("Animator", "animators not loaded: " + why);
        if (error) *error = why;
        return false;
    }
    for (auto& c : loaded) Add(std::move(c));
    return true;
}

std::shared_ptr<const AnimatorController> AnimatorLibrary::Find(std::string_view name) const {
    auto it = controllers_.find(name);
    return it == controllers_.end() ? nullptr : it->second;
}

std::vector<std::string> AnimatorLibrary::Names() const {
    std::vector<std::string> out;
    for (auto& [k, v] : controllers_) out.push_back(k);
    return out;
}

// Replaces a controller of the same name. Animators already running the old one keep it through
// their own shared pointer and do not change over. The name is copied first because the controller
// is moved from in the next statement.
void AnimatorLibrary::Add(AnimatorController controller) {
    std::string name = controller.name;
    controllers_[name] = std::make_shared<const AnimatorController>(std::move(controller));
}

// ---- Animator ----

Animator::Animator(std::shared_ptr<const AnimatorController> controller)
    : controller_(std::move(controller)) {
    if (!controller_) {
        // An animator needs a state machine; an empty one keeps every call harmless.
        auto empty = std::make_shared<AnimatorController>();
        empty->name = "none";
        empty->initial = "None";
        AnimatorState none;
        none.name = "None";
        empty->states.push_back(std::move(none));
        controller_ = std::move(empty);
    }
    const AnimatorState* s = controller_->FindState(controller_->initial);
    if (!s) s = &controller_->states.front();
    current_ = s;
    state_ = s->name;
}

// Resets the clock and picks the starting state by whether the element is active, so an inactive
// one can begin in "initialInactive". Triggers set before this stay pending, since TryTriggers
// does nothing without a target, and the next Update tries them.
void Animator::Attach(Element* target) {
    target_ = target;
    tweening_ = false;
    time_ = 0;
    const AnimatorState* s = nullptr;
    if (target_ && !target_->Active() && !controller_->initialInactive.empty())
        s = controller_->FindState(controller_->initialInactive);
    if (!s) s = controller_->FindState(controller_->initial);
    if (!s) s = &controller_->states.front();
    current_ = s;
    state_ = s->name;
    // The layout's own pose stands until a trigger, except for states that run by
    // themselves (a pulse loops from the start).
    if (target_ && s->loop) Enter(*s);
}

// A trigger is held at most once, however often it is set, and stays pending until a transition
// allowed from the present state takes it. It is tried at once here and again in every Update, so
// it can also interrupt a running tween.
void Animator::SetTrigger(std::string_view trigger) {
    if (!controller_->HasTrigger(trigger))
        Log::Warning("Animator",
                     "controller \"" + controller_->name + "\" has no trigger \"" +
                         std::string(trigger) + "\"" +
                         (target_ ? " (on \"" + target_->Name() + "\")" : std::string()));
    if (!IsTriggerSet(trigger)) triggers_.emplace_back(trigger);
    TryTriggers();
}

void Animator::ResetTrigger(std::string_view trigger) {
    triggers_.erase(std::remove(triggers_.begin(), triggers_.end(), trigger), triggers_.end());
}

bool Animator::IsTriggerSet(std::string_view trigger) const {
    return std::find(triggers_.begin(), triggers_.end(), trigger) != triggers_.end();
}

// Jumps straight to a state without looking at transitions; pending triggers are kept and may lead
// on from there. An unknown name leaves the animator as it was.
bool Animator::Play(std::string_view state) {
    const AnimatorState* s = controller_->FindState(state);
    if (!s) {
        Log::Error("Animator", "controller \"" + controller_->name + "\" has no state \"" +
                                   std::string(state) + "\"");
        return false;
    }
    Enter(*s);
    return true;
}

// Takes at most one transition itself. The controller's order of transitions decides, not the
// order in which triggers were set: with "Show" and "Hide" both pending, whichever has the first
// usable transition wins and the other goes on waiting.
bool Animator::TryTriggers() {
    if (triggers_.empty() || !target_) return false;
    for (auto& t : controller_->transitions) {
        if (!IsTriggerSet(t.trigger)) continue;
        if (!t.from.empty() && std::find(t.from.begin(), t.from.end(), state_) == t.from.end())
            continue;
        // The trigger has to be gone before Enter, which can call TryTriggers again when the new
        // state lands at once. A trigger still set would then be taken a second time, and with
        // toSelf over and over.
        ResetTrigger(t.trigger);
        // A transition to the state it is already in takes the trigger without starting
        // over, so closing a closed window leaves no stale trigger behind.
        if (t.to == state_ && !t.toSelf) return true;
        if (const AnimatorState* s = controller_->FindState(t.to)) Enter(*s);
        return true;
    }
    return false;
}

void Animator::Enter(const AnimatorState& state) {
    if (!target_) {
        current_ = &state;
        state_ = state.name;
        return;
    }
    // Zero-length states that chain into each other settle in one call; a cycle of them
    // is cut off rather than spun forever.
    const AnimatorState* s = &state;
    for (int hops = 0; s && hops < 8; ++hops) {
        current_ = s;
        state_ = s->name;
        time_ = 0;
        // The element is switched on before its start pose is set, but switched off only after the
        // end pose is applied, so a closing window stays visible while it fades.
        if (s->active && *s->active) target_->SetActive(true);
        if (listener_) listener_(s->name);
        // Fields not named in "from" start where the element stands now. If a fade-in is cut short
        // at alpha 0.4, a fade-out without a "from" alpha starts at 0.4 and does not jump to 1.
        start_ = s->from.Over(Pose::Of(*target_));
        target_pose_ = s->Target();
        // Under reduced motion a state lands on its end at once, a loop on its far pose.
        if (s->duration > 0 && !ReducedMotion()) {
            start_.ApplyTo(*target_);
            tweening_ = true;
            return;
        }
        target_pose_.ApplyTo(*target_);
        tweening_ = false;
        if (s->active && !*s->active) target_->SetActive(false);
        s = s->next.empty() ? nullptr : controller_->FindState(s->next);
    }
    // Reached when the chain ends without a tween. Triggers that were waiting can now leave the
    // final state; had a tween started, they would wait for the next Update.
    TryTriggers();
}

// Ends the running state exactly on its end pose, whatever the last step computed. Needs a target,
// which Update has checked. When there is a next state, Enter takes over and sees to the waiting
// triggers.
void Animator::Settle() {
    tweening_ = false;
    target_pose_.ApplyTo(*target_);
    if (current_->active && !*current_->active) target_->SetActive(false);
    if (!current_->next.empty()) {
        if (const AnimatorState* next = controller_->FindState(current_->next)) {
            Enter(*next);
            return;
        }
    }
    TryTriggers();
}

void Animator::Update(float dt) {
    if (!target_) return;
    TryTriggers();
    // TryTriggers may just have entered a new state and set time_ to 0, so that state already gets
    // this frame's dt. A negative dt counts as zero and the clock never runs backwards.
    time_ += std::max(dt, 0.0f);
    if (!tweening_) return;
    const AnimatorState& s = *current_;
    // Enter starts no tween under reduced motion, so this is met when the setting is turned on
    // while one runs. A loop stops on its far pose and any other state is settled as if its time
    // were up.
    if (ReducedMotion()) {
        if (!s.loop) {
            Settle();
            return;
        }
        tweening_ = false;
        target_pose_.ApplyTo(*target_);
        return;
    }
    if (s.loop) {
        // A loop goes there and back, so its period is twice the duration. With a duration of 2
        // and time_ at 3.5 the phase is 1.75, and t becomes 0.25 on the way back.
        float phase = std::fmod(time_, 2 * s.duration) / s.duration;
        float t = phase <= 1 ? phase : 2 - phase;
        Pose::Lerp(start_, target_pose_, ApplyEase(s.ease, t)).ApplyTo(*target_);
        return;
    }
    // tweening_ is set only for durations above zero, so this does not divide by zero. Time left
    // over past the end is dropped: the next state starts its clock at 0.
    float t = std::min(1.0f, time_ / s.duration);
    if (t >= 1.0f) {
        Settle();
        return;
    }
    Pose::Lerp(start_, target_pose_, ApplyEase(s.ease, t)).ApplyTo(*target_);
}

std::vector<ParticleEffect*> AmbientParticles(Element& root) {
    std::vector<ParticleEffect*> out;
    CollectAmbientParticles(root, false, out);
    return out;
}

// `moving` is read after each step, so a tween that ends in this frame no longer counts. The
// result covers only what the walk reaches; an animator beneath the cover may be halfway through a
// tween and is not reported.
bool AnimateTree(Element& root, float dt, bool resting) {
    bool moving = false;
    auto animate = [&](Animator& a) {
        a.Update(dt);
        moving = moving || a.Animating();
        return false;
    };
    auto simulate = [&](ParticleEffect& p) {
        p.Simulate(dt);
        moving = moving || p.IsPlaying();
        return false;
    };
    WalkTree(root, animate, simulate, resting);
    return moving;
}

// Changes nothing and advances no time. Walks with the same rules as AnimateTree, so pass the same
// `resting` to both or their answers will not match.
bool TreeMoving(Element& root, bool resting) {
    auto animating = [](Animator& a) { return a.Animating(); };
    auto playing = [](ParticleEffect& p) { return p.IsPlaying(); };
    return WalkTree(root, animating, playing, resting);
}

}  // namespace host
