#pragma once
// Small state machines that animate an element: named triggers move it between states,
// and each state tweens the element's presentation (alpha, scale, offset, rotation,
// tint) with an easing curve. The trigger names ("Show", "Hide", "Stay", "Hidden",
// "ShowQuest", "Freeze", "Jack" ...) are the contract between a presenter and its
// animation; the controllers themselves are data (data/screens/animators.json).

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/screen.h"

namespace host {

enum class Ease { Linear, OutCubic, OutBack, InOutSine };
std::string_view EaseName(Ease ease);
bool ParseEase(std::string_view name, Ease& out);
// Maps t in 0..1 through the curve (OutBack overshoots above 1 on the way).
float ApplyEase(Ease ease, float t);

// The animated part of an element.
struct Pose {
    float alpha = 1.0f;
    float scale = 1.0f;
    Vec2 offset;
    float rotation = 0;
    Color tint{255, 255, 255, 255};
    bool operator==(const Pose&) const = default;
    static Pose Of(const Element& e);
    void ApplyTo(Element& e) const;
    static Pose Lerp(const Pose& a, const Pose& b, float t);
};

// A pose given field by field; fields left out come from elsewhere (see AnimatorState).
struct PartialPose {
    std::optional<float> alpha, scale, rotation;
    std::optional<Vec2> offset;
    std::optional<Color> tint;
    bool Empty() const { return !alpha && !scale && !rotation && !offset && !tint; }
    // `base` with the given fields replaced.
    Pose Over(const Pose& base) const;
};

struct AnimatorState {
    std::string name;
    // Where the tween starts: the element's pose at entry with these fields replaced.
    PartialPose from;
    // Where it ends: the rest pose (alpha 1, scale 1, no offset, no rotation, white
    // tint) with these fields replaced, so a state always says all of where it goes.
    PartialPose to;
    // seconds; 0 jumps to `to` on entry, as every state does under reduced motion (a loop
    // then holds its `to` pose, so what it highlights still shows)
    float duration = 0;
    Ease ease = Ease::Linear;
    // Looping states swing to `to` and back for as long as they last.
    bool loop = false;
    // true: the element is activated on entry; false: deactivated when the tween ends.
    std::optional<bool> active;
    // A state entered by itself when the tween ends ("Show" settles into "Stay").
    std::string next;
    Pose Target() const { return to.Over(Pose{}); }
};

struct AnimatorTransition {
    std::vector<std::string> from;  // empty: from any state
    std::string to;
    std::string trigger;
    // Whether it re-enters the state it is already in; otherwise, from that state, it
    // only takes the trigger.
    bool toSelf = false;
};

struct AnimatorController {
    std::string name;
    std::string initial;          // the state an animator starts in (nothing applied)
    std::string initialInactive;  // the start state when the element is inactive, if any
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> transitions;

    const AnimatorState* FindState(std::string_view state) const;
    bool HasTrigger(std::string_view trigger) const;
};

// The controllers of a game, read from JSON:
// {"controllers": {"window": {"initial": "Stay", "states": {...}, "transitions": [...]}}}
class AnimatorLibrary {
 public:
    // Adds the controllers of a JSON text. On a bad text nothing is added, the reason
    // goes to `error` (and the log) and false is returned.
    bool LoadJson(std::string_view text, std::string* error = nullptr);
    std::shared_ptr<const AnimatorController> Find(std::string_view name) const;
    bool Has(std::string_view name) const { return Find(name) != nullptr; }
    std::vector<std::string> Names() const;
    void Add(AnimatorController controller);

 private:
    std::map<std::string, std::shared_ptr<const AnimatorController>, std::less<>> controllers_;
};

class Animator {
 public:
    explicit Animator(std::shared_ptr<const AnimatorController> controller);

    const AnimatorController& Controller() const { return *controller_; }
    Element* Target() const { return target_; }

    // Sets a trigger. A transition that takes it is followed at once; otherwise the
    // trigger waits until a state that takes it is reached or it is reset (as the
    // controllers list "Hide" from Hidden, a window closed twice leaves nothing waiting).
    void SetTrigger(std::string_view trigger);
    void ResetTrigger(std::string_view trigger);
    bool IsTriggerSet(std::string_view trigger) const;

    const std::string& CurrentState() const { return state_; }
    bool IsInState(std::string_view state) const { return state_ == state; }
    // Seconds spent in the current state.
    float StateTime() const { return time_; }
    // Whether the pose is still moving (a tween or a loop is running).
    bool Animating() const { return tweening_; }
    // Enters a state directly, as a transition would. False for an unknown name.
    bool Play(std::string_view state);

    void Update(float dt);

    // Called with the state's name each time a state is entered: what a window's
    // animation sets going as it opens or closes (a number written, confetti started).
    void OnStateEntered(std::function<void(std::string_view state)> listener) {
        listener_ = std::move(listener);
    }

 private:
    friend class Element;
    void Attach(Element* target);
    void Enter(const AnimatorState& state);
    void Settle();
    bool TryTriggers();

    std::shared_ptr<const AnimatorController> controller_;
    Element* target_ = nullptr;
    std::string state_;
    const AnimatorState* current_ = nullptr;
    std::vector<std::string> triggers_;
    Pose start_, target_pose_;
    float time_ = 0;
    bool tweening_ = false;
    std::function<void(std::string_view)> listener_;
};

// One frame of animation for a tree: every animator whose parent is shown (so a trigger
// can bring an inactive window in), and every particle effect that is shown. What lies
// beneath an opaque screen or inside a transparent element is not seen and waits (see
// host/visibility.h). While `resting`, the animators of ambient decoration wait too.
// Returns whether anything seen is still moving.
bool AnimateTree(Element& root, float dt, bool resting = false);
// Whether anything AnimateTree would move is moving: a tween, a loop, live particles.
bool TreeMoving(Element& root, bool resting = false);
// The particle effects inside ambient decoration.
std::vector<ParticleEffect*> AmbientParticles(Element& root);

}  // namespace host
