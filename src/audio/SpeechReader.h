#pragma once
// The game's reader: a thin layer over the device's text-to-speech engine. It starts the
// engine, learns which voices (locales) it offers, speaks a text at once or after what is
// queued, stops, and shuts the engine down when it ends. At most one reader lives at a
// time; screens bind their controls to Speak, AddToQueue and StopSpeak.

#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "host/component.h"

class SpeechReader : public host::Component {
 public:
    static SpeechReader* _instance;

    bool _initializeError = false;
    int _speechId = 0;
    std::vector<std::string> _localeStrings;
    // Told of the engine's start-up result (true: it speaks) and of each utterance spoken to
    // its end, by the screen control that reads through this reader.
    std::function<void(bool)> started;
    std::function<void(const std::string&)> completed;

    // Speaks now, cutting off what is being spoken.
    void Speak(const std::string& strToSpeak);
    // Speaks after everything already queued.
    void AddToQueue(const std::string& strToSpeak);
    // Stops speaking and drops the queue.
    void StopSpeak();

    // The engine's start-up result: "0" started, "-1" failed.
    void OnTTSInit(const std::string& message);
    // An utterance was spoken to its end.
    void OnSpeechCompleted(const std::string& id);

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void WriteState(nlohmann::json& out) const override;

 private:
    void Send(const std::string& text, bool addToQueue);
    // Shared with the engine's callbacks, which may arrive after this reader is gone.
    std::shared_ptr<SpeechReader*> self_;
};
