#pragma once
// The frame loop. One frame: clock, HTTP poll, input, Start of new components, Update,
// routines, animators and particles, drawing, end-of-frame routines, destroyed
// components, then a pending scene change.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/scene.h"

namespace host {

struct Host;

class Engine {
 public:
    using SceneBuilder = std::function<void(Scene&)>;
    using ActionFn = std::function<void(const std::vector<std::string>& args)>;

    // Of the host, the engine needs the clock and the scheduler; it uses the screen, HTTP,
    // the stores and the app where they are there, so lifecycle probes run on a bare host.
    explicit Engine(Host& host);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    Host& GetHost() const { return host_; }

    void RegisterScene(std::string name, SceneBuilder builder);
    bool HasScene(std::string_view name) const;
    // Loads a scene by name: at once when no scene runs, otherwise at the end of the
    // current frame. Returns false for an unknown name (logged).
    bool LoadScene(std::string_view name);
    Scene* CurrentScene() const { return scene_.get(); }
    // Components that survive scene changes.
    const std::vector<std::unique_ptr<Component>>& Persistent() const { return persistent_; }
    Component* FindComponent(std::string_view name) const;

    // Bound operations by name ("MainMenu.ChooseGameMode"), for layouts and the console.
    // They belong to the running scene and are dropped when another scene is loaded.
    void RegisterAction(std::string name, ActionFn fn);
    void UnregisterActionsWithPrefix(std::string_view prefix);
    // Calls "Name.Op(arg1,arg2)" or "Name.Op"; false when unknown or malformed.
    bool CallAction(std::string_view call, std::string* error = nullptr);
    bool HasAction(std::string_view name) const;
    std::vector<std::string> ActionNames() const;
    // Splits "A.B(x,y)" into "A.B" and {"x","y"}.
    static bool ParseCall(std::string_view call, std::string& name, std::vector<std::string>& args);

    // Escape / the back key: the most recently added handler that returns true takes it.
    int AddBackHandler(std::function<bool()> handler);
    void RemoveBackHandler(int id);

    // One frame. Returns false once the app has been asked to quit.
    bool Frame();
    // Delivers input as if it came from the window this frame (tests and the console).
    void Inject(const InputEvent& event) { injected_.push_back(event); }
    // Whether the key went down in this frame ("K"), from the window or injected.
    bool KeyDown(std::string_view key) const;
    // Taps an element by name as a player would; false (with the reason) when refused.
    bool Tap(std::string_view elementName, std::string* error = nullptr);
    // The same for one element: among cells of a grid many share a name.
    bool Tap(Element& element, std::string* error = nullptr);
    // How far a pointer must move, in design units, before a press on a grid becomes a
    // drag that scrolls it (and taps nothing).
    static constexpr float kDragThreshold = 24;
    // While `covers()` holds, a tap reaches only elements inside `layer` (an ad on screen
    // above the game): what lies beneath takes no input, whether the tap comes from the
    // window or by name. Asked at each tap, so it holds from the moment the layer's owner
    // says so, before the layer is next drawn. An empty `covers` lifts it; so does a scene
    // change.
    void SetModalLayer(const Element* layer, std::function<bool()> covers) {
        modalLayer_ = covers ? layer : nullptr;
        modalCovers_ = std::move(covers);
    }

    void Pause(bool paused);
    bool Paused() const { return paused_; }
    // Flushes both stores and destroys every scene and component.
    void Shutdown();

    // Drawing: off when the console runs frames that nobody looks at.
    void SetDrawEveryFrame(bool on) { drawEveryFrame_ = on; }
    bool Draw(bool force = false);
    // Whether the last frame drew (so something seen changed and more may follow).
    bool LastFrameDrew() const { return lastDrew_; }
    uint64_t Frames() const { return frames_; }

    // How long a frame loop may sleep before the next frame is needed, in seconds from now:
    // 0 when input or a scene change waits, or something seen moves (a tween, a loop,
    // particles), or a routine waits for frames or a condition; otherwise the time to the
    // earliest timed wait, at most kLongestSleep, so the services polled beside the
    // frames (and a request under way, kRequestPoll) are still heard from.
    double SecondsUntilNeeded() const;
    // Without input for this long (the setting "frames.ambientRestSeconds", 0 never), the
    // scene's ambient decoration rests: its animations hold and its particles stop coming,
    // so a screen left alone stops drawing. Any input wakes it.
    static constexpr double kAmbientRestSeconds = 30;
    bool Resting() const { return resting_; }
    static constexpr double kLongestSleep = 0.25;
    static constexpr double kRequestPoll = 1.0 / 30;
    // Told by a frame loop that slept before the next frame: that frame's time is the
    // whole rest, and an animation set going in it must start from its beginning rather
    // than jump ahead by the rest, so its animation step is at most kFirstStep.
    void Rested() { rested_ = true; }
    static constexpr float kFirstStep = 1.0f / 60;
    // Services polled once per frame beside HTTP (games service, ads, push, speech).
    int AddPoller(std::function<void()> poll);

 private:
    void SwitchScene();
    void Dispatch(const InputEvent& e);
    bool TapElement(Element& element, std::string* error);
    void Animate(Element& e, float dt);
    void DestroyComponent(std::unique_ptr<Component> c);

    Host& host_;
    std::map<std::string, SceneBuilder, std::less<>> builders_;
    std::unique_ptr<Scene> scene_;
    std::string pendingScene_;
    std::vector<std::unique_ptr<Component>> persistent_;
    std::map<std::string, ActionFn, std::less<>> actions_;
    std::vector<std::pair<int, std::function<bool()>>> backHandlers_;
    int nextBackHandler_ = 1;
    std::vector<std::function<void()>> pollers_;
    std::vector<InputEvent> injected_;
    std::vector<InputEvent> events_;
    Element* pressedElement_ = nullptr;
    // The grid a pointer went down on, and where the pointer was last seen.
    ScrollGrid* dragGrid_ = nullptr;
    float dragStartY_ = 0, dragLastY_ = 0;
    bool dragging_ = false;
    const Element* modalLayer_ = nullptr;
    std::function<bool()> modalCovers_;
    bool paused_ = false;
    bool shutDown_ = false;
    bool drawEveryFrame_ = true;
    bool lastDrew_ = false;
    bool rested_ = false;
    // Ambient rest: when input last came (real time), and the effects stopped for the rest.
    void NoteInput();
    void UpdateRest();
    double restAfter_ = kAmbientRestSeconds;
    double lastInput_ = 0;
    bool resting_ = false;
    std::vector<ParticleEffect*> restStopped_;
    uint64_t frames_ = 0;
    friend class Scene;
};

}  // namespace host
