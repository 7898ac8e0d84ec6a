#pragma once
// The speech engine for tests. It records every utterance; start-up is reported on the
// next Poll with the message the test chose ("0" by default). Completions come when the
// test calls Complete, or, with auto-completion on (the default), one utterance per Poll
// in queue order. Stop and a Speak that does not queue drop what is pending, unreported.

#include <deque>
#include <string>
#include <vector>

#include "host/speech.h"

namespace testing {

class FakeSpeech : public host::Speech {
 public:
    struct Sent {
        std::string text;
        bool addToQueue = false;
        host::SpeechStream stream = host::SpeechStream::Music;
        float volume = 1.0f;
        float pan = 0.0f;
        std::string utteranceId;
    };

    void Initialize(InitCallback onInit) override;
    std::vector<host::SpeechLocale> AvailableLanguages() const override;
    void Speak(Utterance utterance) override;
    void Stop() override;
    void Shutdown() override;
    bool IsAvailable() const override { return available_; }
    void Poll() override;

    void SetInitMessage(std::string message) { initMessage_ = std::move(message); }
    void SetLocales(std::vector<std::string> names) { localeNames_ = std::move(names); }
    void SetAutoComplete(bool on) { autoComplete_ = on; }
    // Reports the pending utterance `id` as spoken, now; false when none is pending.
    bool Complete(const std::string& id);
    void CompleteAll();

    const std::vector<Sent>& SentUtterances() const { return sent_; }
    std::vector<std::string> PendingIds() const;
    const std::vector<std::string>& CompletedIds() const { return completed_; }
    int InitializeCount() const { return initializeCount_; }
    int StopCount() const { return stopCount_; }
    int ShutdownCount() const { return shutdownCount_; }

 private:
    std::string initMessage_ = "0";
    std::vector<std::string> localeNames_{"en-US", "ru-RU", "de-DE"};
    bool autoComplete_ = true;
    bool initPending_ = false;
    bool started_ = false;
    bool available_ = false;
    InitCallback onInit_;
    std::deque<Utterance> pending_;
    std::vector<Sent> sent_;
    std::vector<std::string> completed_;
    int initializeCount_ = 0;
    int stopCount_ = 0;
    int shutdownCount_ = 0;
};

}  // namespace testing
