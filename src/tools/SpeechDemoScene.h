#pragma once
// The reading-aloud scene, opened from the menu: a text of the edition in a field, read by
// the device's voice at once or after what is queued, a stop, and the state of the voice
// (starting, failed, or ready with its locales). The back button and the back key return
// to the game.

#include <nlohmann/json_fwd.hpp>
#include <string>

#include "host/component.h"

namespace host {
class Binder;
class Engine;
class InputField;
class Label;
}  // namespace host

class SpeechReader;

class SpeechDemoScene : public host::Component {
 public:
    static constexpr const char* kSceneName = "tts_demo_scene";

    SpeechReader* reader = nullptr;
    host::InputField* speechText = nullptr;
    host::Label* speechStatus = nullptr;
    host::Label* speechVoices = nullptr;

    void Bind(host::Binder& bind);
    void RegisterActions(host::Engine& engine);

    void Speak();
    void Queue();
    void Stop();
    void Back();

    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void WriteState(nlohmann::json& out) const override;

 private:
    std::string Text() const;
    std::string shownStatus_;
    int shownState_ = -3;  // what the labels show: -2 no reader, -1 failed, else voices
    int backHandler_ = 0;
};
