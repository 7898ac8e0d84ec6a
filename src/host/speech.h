#pragma once
// The text-to-speech engine behind the question reader: start-up with a result callback,
// the locales it offers, speaking with an utterance id and a completion callback, stop and
// shut down. Callbacks always arrive on the main thread, from Poll(), which the engine
// calls once per frame.

#include <functional>
#include <string>
#include <vector>

namespace host {

struct SpeechLocale {
    std::string name;  // "en-gb", "ru", ...
};

// The output stream an utterance plays on; only the music stream exists on the desktop.
enum class SpeechStream { Music };

class Speech {
 public:
    // The start-up result as decimal text: "0" on success, "-1" on failure.
    using InitCallback = std::function<void(const std::string& message)>;
    // Called with the utterance id once the utterance has been spoken to its end. An
    // utterance cut off by Stop() or by a Speak that does not queue is never reported.
    using CompletionCallback = std::function<void(const std::string& utteranceId)>;

    struct Utterance {
        std::string text;
        // False cuts off what is being spoken and drops the queue; true speaks after it.
        bool addToQueue = false;
        SpeechStream stream = SpeechStream::Music;
        float volume = 1.0f;
        float pan = 0.0f;
        std::string utteranceId;
        CompletionCallback onCompleted;
    };

    virtual ~Speech() = default;

    // Starts the engine; the result is reported to `onInit` from a later Poll().
    virtual void Initialize(InitCallback onInit) = 0;
    // The locales of the engine, in its order; empty until it has started.
    virtual std::vector<SpeechLocale> AvailableLanguages() const = 0;
    virtual void Speak(Utterance utterance) = 0;
    // Stops speaking and drops the queue.
    virtual void Stop() = 0;
    // Releases the engine; Initialize may start it again.
    virtual void Shutdown() = 0;
    // True once the engine has started and until it is shut down.
    virtual bool IsAvailable() const = 0;
    // Delivers pending callbacks on the calling (main) thread.
    virtual void Poll() = 0;
};

}  // namespace host
