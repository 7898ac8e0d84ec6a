#pragma once
// Text to speech with espeak-ng. The engine runs on a worker thread of its own (it is a
// process-wide library and synthesis takes a while); each utterance is synthesised to a
// buffer there, then played on the main thread through host::Audio. Start-up results and
// completions are delivered by Poll(), once per frame, on the main thread.
// espeak-ng is one library-wide engine: it is loaded by the first start and stays loaded for
// the process; Shutdown stops this speech engine's worker. A second EspeakSpeech started
// while another is running reports "-1".

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/audio.h"
#include "host/speech.h"

namespace desktop {

class EspeakSpeech : public host::Speech {
 public:
    struct Options {
        std::string voice = "en";  // an espeak-ng voice or language name
        // The espeak-ng-data folder; empty for the installed one. Only the first start in a
        // process decides which data is loaded.
        std::string dataPath;
        // When set, each utterance's speech is also written there as "<utterance id>.wav"
        // (16-bit mono PCM) on the worker, so what the player heard can be listened to
        // again or checked; a write that fails is logged and the speech still plays.
        std::string recordFolder;
    };

    explicit EspeakSpeech(host::Audio& audio);
    EspeakSpeech(host::Audio& audio, Options options);
    ~EspeakSpeech() override;

    EspeakSpeech(const EspeakSpeech&) = delete;
    EspeakSpeech& operator=(const EspeakSpeech&) = delete;

    void Initialize(InitCallback onInit) override;
    std::vector<host::SpeechLocale> AvailableLanguages() const override { return locales_; }
    // The pan of an utterance is not used: the desktop speaks centred.
    void Speak(Utterance utterance) override;
    void Stop() override;
    void Shutdown() override;
    bool IsAvailable() const override { return available_; }
    void Poll() override;

    // Utterances waiting, being synthesised or being played.
    size_t Pending() const { return queue_.size(); }

    // 16-bit mono PCM samples as a WAV file.
    static host::Bytes ToWav(const std::vector<int16_t>& samples, int sampleRate);

 private:
    struct Job {
        uint64_t seq = 0;
        uint64_t generation = 0;
        std::string text;
        std::string id;
    };
    struct Result {
        bool init = false;
        bool ok = false;
        uint64_t seq = 0;
        uint64_t generation = 0;
        std::vector<int16_t> samples;
        std::vector<host::SpeechLocale> locales;
        std::string error;
        std::string recordError;
    };
    struct Queued {
        uint64_t seq = 0;
        std::string id;
        float volume = 1.0f;
        CompletionCallback onCompleted;
        bool ready = false;
        bool playing = false;
        host::ClipPtr clip;
    };

    void Worker(const std::string& voice, const std::string& dataPath,
                const std::string& recordFolder);
    bool StartEngine(const std::string& voice, const std::string& dataPath, Result& result);
    void Flush();

    host::Audio& audio_;
    Options options_;
    std::unique_ptr<host::AudioSource> source_;

    // Main thread only.
    InitCallback onInit_;
    bool running_ = false;
    bool available_ = false;
    bool initReported_ = false;
    bool initOk_ = false;
    bool ownsEngine_ = false;
    int sampleRate_ = 22050;
    uint64_t nextSeq_ = 1;
    std::vector<host::SpeechLocale> locales_;
    std::deque<Queued> queue_;

    // Shared with the worker.
    std::thread worker_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    std::vector<Result> results_;
    bool quit_ = false;
    std::atomic<uint64_t> generation_{0};
    std::atomic<int> workerSampleRate_{0};
};

}  // namespace desktop
