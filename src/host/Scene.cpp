/*
 * Owns a list of components and takes them through their lifecycle: awake, enable, start, then
 * updates, pauses and destruction. Begin runs the first three steps over the whole list; a
 * component adopted later is woken and enabled at once and starts at the next StartPending call.
 * Update reaches only components that have started. Destruction works by flag: a component with
 * destroyRequested_ set is passed over by the steps and lookups here until CollectDestroyed hands
 * it to the engine.
 */
#include "host/scene.h"

#include <algorithm>
#include <optional>

#include "host/engine.h"
#include "host/host.h"
#include "host/log.h"
#include "host/visibility.h"

namespace host {

Scene::Scene(std::string name, Engine& engine)
    : name_(std::move(name)), engine_(engine), root_("Root") {
    root_.anchorMin = {0, 0};
    root_.anchorMax = {1, 1};
}

Scene::~Scene() { DestroyAll(); }

Host& Scene::GetHost() const { return engine_.GetHost(); }

void Scene::Adopt(std::unique_ptr<Component> c, std::string name) {
    c->name_ = std::move(name);
    c->host_ = &engine_.GetHost();
    c->scene_ = this;
    // Taken before the move, because c is empty once the list owns the component.
    Component& ref = *c;
    components_.push_back(std::move(c));
    if (begun_) {
        Awaken(ref);
        Enable(ref);
    }
}

void Scene::Awaken(Component& c) {
    if (c.awoken_ || c.destroyRequested_) return;
    c.awoken_ = true;
    c.Awake();
}

void Scene::Enable(Component& c) {
    if (c.destroyRequested_ || !c.enabled_) return;
    c.OnEnable();
}

void Scene::Begin() {
    if (begun_) return;
    begun_ = true;
    // Index loops: a lifecycle call may add components, which join at the right step.
    for (size_t i = 0; i < components_.size(); ++i) Awaken(*components_[i]);
    for (size_t i = 0; i < components_.size(); ++i) {
        Component& c = *components_[i];
        if (c.awoken_) Enable(c);
    }
    StartPending();
}

void Scene::StartPending() {
    for (size_t i = 0; i < components_.size(); ++i) {
        Component& c = *components_[i];
        // A disabled component stays unstarted and is picked up by a later call once it is
        // enabled.
        if (c.started_ || c.destroyRequested_ || !c.enabled_ || !c.awoken_) continue;
        // Set before the call, so a Start that leads back into this loop cannot start the same
        // component twice.
        c.started_ = true;
        c.Start();
    }
}

void Scene::Update() {
    // The survey is made once a frame, before the first update that needs it.
    std::optional<Visibility> seen;
    for (size_t i = 0; i < components_.size(); ++i) {
        Component& c = *components_[i];
        if (!c.started_ || !c.enabled_ || c.destroyRequested_) continue;
        // A component without a view is updated whether or not anything is visible.
        if (c.view_) {
            if (!seen) seen.emplace(root_);
            if (!seen->Seen(*c.view_)) continue;
        }
        c.Update();
    }
}

void Scene::Pause(bool paused) {
    for (size_t i = 0; i < components_.size(); ++i) {
        Component& c = *components_[i];
        if (c.awoken_ && !c.destroyRequested_) c.OnApplicationPause(paused);
    }
}

void Scene::DontDestroyOnLoad(Component& component) {
    // It stays with this scene until the scene ends, so it takes part in its lifecycle
    // steps; then the engine keeps it.
    component.persistent_ = true;
}

void Scene::CollectDestroyed() {
    for (;;) {
        // The search begins again after each removal, because destroying a component may run code
        // that changes the list and would leave an iterator dangling.
        auto it =
            std::find_if(components_.begin(), components_.end(),
                         [](const std::unique_ptr<Component>& c) { return c->destroyRequested_; });
        if (it == components_.end()) return;
        std::unique_ptr<Component> c = std::move(*it);
        components_.erase(it);
        engine_.DestroyComponent(std::move(c));
    }
}

void Scene::DestroyAll() {
    // Newest first, so a manager outlives what was built on it.
    while (!components_.empty()) {
        std::unique_ptr<Component> c = std::move(components_.back());
        components_.pop_back();
        // A persistent component passes to the engine with its scene link cleared, unless its
        // destruction was already requested or the engine has shut down.
        if (c->persistent_ && !c->destroyRequested_ && !engine_.shutDown_) {
            c->scene_ = nullptr;
            engine_.persistent_.push_back(std::move(c));
            continue;
        }
        c->destroyRequested_ = true;
        engine_.DestroyComponent(std::move(c));
    }
}

Component* Scene::Find(std::string_view name) const {
    // With duplicate names the one adopted first wins.
    for (auto& c : components_)
        if (c->Name() == name && !c->destroyRequested_) return c.get();
    return nullptr;
}

std::vector<Component*> Scene::Components() const {
    std::vector<Component*> out;
    for (auto& c : components_)
        if (!c->destroyRequested_) out.push_back(c.get());
    return out;
}

}  // namespace host
