#pragma once
// Components: the game's features, created with their scene and driven through the
// lifecycle in this order: all created (Awake), then all activated (OnEnable), then all
// started (Start), then once per frame (Update); OnApplicationPause when the app goes to
// the background and comes back; OnDisable and OnDestroy when they end.

#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

#include "host/routines.h"

namespace host {

struct Host;
class Scene;
class Element;

class Component {
 public:
    virtual ~Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnDestroy() {}
    // Fields by name for the automation console's `state` command.
    virtual void WriteState(nlohmann::json& /*out*/) const {}

    const std::string& Name() const { return name_; }
    Host& GetHost() const { return *host_; }
    Scene& GetScene() const { return *scene_; }

    bool Enabled() const { return enabled_; }
    // Switches the component on or off (OnEnable / OnDisable).
    void SetEnabled(bool enabled);
    bool Started() const { return started_; }
    bool Destroyed() const { return destroyRequested_; }

    // The element this component presents. While it cannot be seen (inactive, transparent,
    // or beneath an opaque screen: host/visibility.h) the component gets no Update() and
    // goes on where it was once it shows again. Its routines and delayed calls keep game
    // time all the same: they are the rules' clock, and a wait never ends early or late
    // because of what is on screen. Null (the default): updated every frame.
    void SetView(const Element* view) { view_ = view; }
    const Element* View() const { return view_; }

    // Ends this component after the current lifecycle step: OnDisable, OnDestroy,
    // and its routines stop.
    void Destroy();

    // Routines owned by this component; they end with it.
    RoutineHandle StartCoroutine(Routine routine);
    void StopCoroutine(RoutineHandle& handle) { handle.Stop(); }
    void StopAllCoroutines();
    void Invoke(std::string name, float seconds, std::function<void()> fn);
    void InvokeRepeating(std::string name, float first, float every, std::function<void()> fn);
    void CancelInvoke(std::string_view name = {});
    bool IsInvoking(std::string_view name) const;

 protected:
    Component() = default;

 private:
    friend class Scene;
    friend class Engine;
    std::string name_;
    Host* host_ = nullptr;
    Scene* scene_ = nullptr;
    const Element* view_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool destroyRequested_ = false;
    bool destroyed_ = false;
    bool persistent_ = false;
};

}  // namespace host
