#pragma once
// A scene owns its components in creation order and its element tree. Scenes are built
// by name by the builders registered with the engine; loading another scene destroys this
// one, except components marked to survive.

#include <memory>
#include <string>
#include <vector>

#include "host/component.h"
#include "host/screen.h"

namespace host {

class Engine;

class Scene {
 public:
    Scene(std::string name, Engine& engine);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& Name() const { return name_; }
    Engine& GetEngine() const { return engine_; }
    Host& GetHost() const;
    Element& Root() { return root_; }
    const Element& Root() const { return root_; }

    // Creates a component. Before the scene has begun, the lifecycle waits for Begin();
    // after, the new component is created and activated at once and started before the
    // next frame's updates.
    template <class T, class... A>
    T& Add(std::string name, A&&... args) {
        auto c = std::make_unique<T>(std::forward<A>(args)...);
        T& ref = *c;
        std::unique_ptr<Component> owned = std::move(c);
        Adopt(std::move(owned), std::move(name));
        return ref;
    }

    template <class T>
    T* Get() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !t->destroyRequested_) return t;
        return nullptr;
    }
    Component* Find(std::string_view name) const;
    std::vector<Component*> Components() const;

    // Marks a component to survive scene changes; the engine keeps it.
    void DontDestroyOnLoad(Component& component);

    // Lifecycle steps, called by the engine.
    void Begin();
    void StartPending();
    void Update();
    void Pause(bool paused);
    void CollectDestroyed();
    void DestroyAll();
    bool Begun() const { return begun_; }

 private:
    friend class Engine;
    void Adopt(std::unique_ptr<Component> c, std::string name);
    void Awaken(Component& c);
    void Enable(Component& c);

    std::string name_;
    Engine& engine_;
    Element root_;
    std::vector<std::unique_ptr<Component>> components_;
    bool begun_ = false;
};

}  // namespace host
