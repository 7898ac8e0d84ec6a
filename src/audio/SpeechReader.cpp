/*
 * Hands texts to the host's speech engine and passes its replies to the screen through two
 * optional callbacks. Awake claims the single instance, Start initialises the engine, and
 * OnTTSInit takes the engine's answer and collects the voice names. Engine callbacks reach the
 * reader through a shared pointer that OnDestroy empties, so a late one does nothing.
 */
#include "audio/SpeechReader.h"

#include <charconv>
#include <nlohmann/json.hpp>

#include "host/host.h"
#include "host/log.h"
#include "host/speech.h"

namespace {
constexpr const char* kTag = "SpeechReader";
}

SpeechReader* SpeechReader::_instance = nullptr;

void SpeechReader::Awake() {
    if (_instance && _instance != this) {
        Destroy();
        return;
    }
    _instance = this;
    self_ = std::make_shared<SpeechReader*>(this);
}

void SpeechReader::Start() {
    // A duplicate that Awake turned away must not initialise the engine a second time.
    if (_instance != this) return;
    std::weak_ptr<SpeechReader*> self = self_;
    GetHost().speech->Initialize([self](const std::string& message) {
        if (auto reader = self.lock(); reader && *reader) (*reader)->OnTTSInit(message);
    });
}

void SpeechReader::OnTTSInit(const std::string& message) {
    int result = 0;
    const char* end = message.data() + message.size();
    auto [ptr, ec] = std::from_chars(message.data(), end, result);
    // The whole message must be a number: "0" passes, while "", "0x" and an overflowing value are
    // refused and change no state.
    if (ec != std::errc() || ptr != end) {
        host::Log::Warning(kTag, "start-up result \"" + message + "\" is not a number");
        return;
    }
    if (result == -1) {
        _initializeError = true;
        host::Log::Error(kTag, "the text-to-speech engine did not start");
        if (started) started(false);
        return;
    }
    if (result != 0) return;
    // Cleared first, so that a repeated start does not list the voices twice.
    _localeStrings.clear();
    for (const host::SpeechLocale& locale : GetHost().speech->AvailableLanguages())
        _localeStrings.push_back(locale.name);
    host::Log::Info(kTag, "started with " + std::to_string(_localeStrings.size()) + " voices");
    if (started) started(true);
}

void SpeechReader::Speak(const std::string& strToSpeak) { Send(strToSpeak, false); }

void SpeechReader::AddToQueue(const std::string& strToSpeak) { Send(strToSpeak, true); }

void SpeechReader::Send(const std::string& text, bool addToQueue) {
    // Counted up before use, so the first utterance is "speech_1" and no two share an id.
    ++_speechId;
    const std::string id = "speech_" + std::to_string(_speechId);
    host::Speech::Utterance u;
    u.text = text;
    u.addToQueue = addToQueue;
    u.stream = host::SpeechStream::Music;
    u.volume = 1.0f;
    u.pan = 0.0f;
    u.utteranceId = id;
    std::weak_ptr<SpeechReader*> self = self_;
    u.onCompleted = [self](const std::string& done) {
        if (auto reader = self.lock(); reader && *reader) (*reader)->OnSpeechCompleted(done);
    };
    GetHost().speech->Speak(std::move(u));
}

void SpeechReader::OnSpeechCompleted(const std::string& id) {
    host::Log::Info(kTag, "Speech '" + id + "' is complete.");
    if (completed) completed(id);
}

void SpeechReader::StopSpeak() { GetHost().speech->Stop(); }

void SpeechReader::OnDestroy() {
    if (_instance != this) return;
    _instance = nullptr;
    // Emptied before Shutdown, so a callback that arrives during or after it finds no reader.
    if (self_) *self_ = nullptr;
    self_.reset();
    GetHost().speech->Shutdown();
}

void SpeechReader::WriteState(nlohmann::json& out) const {
    out["_initializeError"] = _initializeError;
    out["_speechId"] = _speechId;
    out["_localeStrings"] = _localeStrings;
}
