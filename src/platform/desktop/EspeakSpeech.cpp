/*
 * Speaks text by synthesizing it with espeak-ng on a worker thread and playing the samples through
 * the host's audio source. Initialize starts the worker, Speak hands it jobs, and Poll, which has
 * to be called regularly, collects the results, plays them in order and runs the callbacks. jobs_,
 * results_ and quit_ are shared with the worker under mutex_, while queue_ and the playback state
 * stay on the caller's side. An atomic generation number, raised by each flush, marks older jobs
 * and results as stale. The espeak-ng engine itself is kept for the whole process, and one
 * EspeakSpeech at a time may hold it.
 */
#include "platform/desktop/EspeakSpeech.h"

#include <espeak-ng/espeak_ng.h>
#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "host/log.h"
#include "platform/desktop/AtomicFile.h"

namespace desktop {

namespace {

constexpr const char* kTag = "Speech";

// Claimed in Initialize and given back in Shutdown after the worker has been joined, so two
// workers do not drive the library at once.
std::atomic<bool> gEngineInUse{false};

// The process's one espeak-ng engine, started by the first speech engine that asks.
struct Engine {
    std::mutex mutex;
    // Stays true after a failed start as well: later attempts get the stored error back instead of
    // initializing the library again.
    bool tried = false;
    bool started = false;
    std::string dataPath;
    std::string error;
    int sampleRate = 22050;
    std::vector<host::SpeechLocale> locales;
};
Engine gEngine;

// The folder may be the data folder itself or the one that contains "espeak-ng-data"; the phontab
// file tells in both cases.
bool HasEspeakData(const std::string& folder) {
    std::error_code ec;
    return std::filesystem::is_regular_file(folder + "/phontab", ec) ||
           std::filesystem::is_regular_file(folder + "/espeak-ng-data/phontab", ec);
}

// The languages of every installed voice, once each, in espeak-ng's order.
std::vector<host::SpeechLocale> ListLocales() {
    std::vector<host::SpeechLocale> locales;
    const espeak_VOICE** voices = espeak_ListVoices(nullptr);
    for (; voices && *voices; ++voices) {
        // A list of (priority byte, language name) pairs ending with a zero byte.
        const char* p = (*voices)->languages;
        while (p && *p) {
            std::string name(p + 1);
            // Steps over the priority byte, the name and its ending zero. For "en" that is 1 + 2 +
            // 1 = 4 bytes, which lands on the next priority byte or on the zero that ends the
            // list.
            p += 1 + name.size() + 1;
            if (name.empty()) continue;
            bool known = std::any_of(locales.begin(), locales.end(),
                                     [&](const host::SpeechLocale& l) { return l.name == name; });
            if (!known) locales.push_back({name});
        }
    }
    return locales;
}

// Where the synthesis callback of the worker's current utterance puts its samples.
struct SynthTarget {
    std::vector<int16_t>* samples = nullptr;
    const std::atomic<uint64_t>* generation = nullptr;
    uint64_t jobGeneration = 0;
    bool cancelled = false;
};
// Gives OnSynth its destination, as the callback is not passed one. The worker sets it just before
// a synthesis call and clears it right after, because it points to a local of the loop.
thread_local SynthTarget* tTarget = nullptr;

// Called by espeak-ng with one piece of the sound at a time; returning 0 goes on and 1 stops. The
// generation is compared on every call, so a flush takes effect in the middle of a long text. A
// null `wav` carries no samples and is passed over.
int OnSynth(short* wav, int count, espeak_EVENT*) {
    SynthTarget* target = tTarget;
    if (!target) return 1;
    if (target->generation->load() != target->jobGeneration) {
        target->cancelled = true;
        return 1;  // the utterance was stopped: end synthesis early
    }
    if (wav && count > 0) target->samples->insert(target->samples->end(), wav, wav + count);
    return 0;
}

std::string StatusText(espeak_ng_STATUS status) {
    char text[256] = {};
    espeak_ng_GetStatusCodeMessage(status, text, sizeof text);
    return text;
}

// Lowest byte first, whatever the machine's own order: 0x01020304 is written as 04 03 02 01.
void PutLe32(host::Bytes& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PutLe16(host::Bytes& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

}  // namespace

EspeakSpeech::EspeakSpeech(host::Audio& audio) : EspeakSpeech(audio, Options{}) {}

EspeakSpeech::EspeakSpeech(host::Audio& audio, Options options)
    : audio_(audio), options_(std::move(options)) {}

EspeakSpeech::~EspeakSpeech() { Shutdown(); }

// Builds a mono 16-bit WAV file in memory. Three samples give 6 data bytes, a RIFF size of 36 + 6
// = 42 and 50 bytes in all, since the RIFF size leaves out its own 8-byte chunk header.
host::Bytes EspeakSpeech::ToWav(const std::vector<int16_t>& samples, int sampleRate) {
    uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    host::Bytes out;
    out.reserve(44 + dataBytes);
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    PutLe32(out, 36 + dataBytes);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    // The length of the format fields that follow, up to the "data" mark.
    PutLe32(out, 16);
    PutLe16(out, 1);  // PCM
    PutLe16(out, 1);  // mono
    PutLe32(out, static_cast<uint32_t>(sampleRate));
    // Bytes per second: one channel of 2 bytes a sample, so a rate of 22050 gives 44100. The next
    // two fields are the bytes per sample frame and the bits per sample.
    PutLe32(out, static_cast<uint32_t>(sampleRate) * 2);
    PutLe16(out, 2);
    PutLe16(out, 16);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    PutLe32(out, dataBytes);
    for (int16_t s : samples) PutLe16(out, static_cast<uint16_t>(s));
    return out;
}

// Returns before the outcome is known; the callback runs from a later Poll, on failure too. A
// second call while running replaces the callback, so a start still under way is reported to the
// new one.
void EspeakSpeech::Initialize(InitCallback onInit) {
    onInit_ = std::move(onInit);
    if (running_) {
        // Started already: the result is reported again (or once it is known).
        if (initReported_) {
            Result again;
            again.init = true;
            again.ok = initOk_;
            again.locales = locales_;
            std::lock_guard<std::mutex> lock(mutex_);
            results_.push_back(std::move(again));
        }
        return;
    }
    running_ = true;
    initReported_ = false;
    initOk_ = false;
    // exchange tests and claims in one step, so two engines starting together cannot both get
    // through. The failure goes through results_ like any other outcome, and with running_ false
    // again Initialize can be retried later.
    if (gEngineInUse.exchange(true)) {
        host::Log::Error(kTag, "espeak-ng is already in use by another speech engine");
        running_ = false;
        Result failed;
        failed.init = true;
        std::lock_guard<std::mutex> lock(mutex_);
        results_.push_back(std::move(failed));
        return;
    }
    ownsEngine_ = true;
    // Shutdown leaves the source in place, so a restart reuses it.
    if (!source_) source_ = audio_.CreateSource();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A previous Shutdown left this true, and a new worker would leave its loop at once. It
        // must be cleared before the thread starts.
        quit_ = false;
    }
    // std::thread copies the strings, so the worker's reference parameters refer to its own copies
    // and not to options_.
    worker_ = std::thread(&EspeakSpeech::Worker, this, options_.voice, options_.dataPath,
                          options_.recordFolder);
}

// Runs on the worker thread. The first call in the process initializes the library and stores the
// outcome in gEngine; later calls reuse it and set just the callback and the voice.
bool EspeakSpeech::StartEngine(const std::string& voice, const std::string& dataPath,
                               Result& result) {
    // espeak-ng falls back to its installed data when a given folder has none; a folder
    // that was asked for and is not usable is a failure of its own.
    if (!dataPath.empty() && !HasEspeakData(dataPath)) {
        result.error = "espeak-ng cannot start: no espeak-ng data in " + dataPath;
        return false;
    }
    std::lock_guard<std::mutex> lock(gEngine.mutex);
    if (!gEngine.tried) {
        gEngine.tried = true;
        gEngine.dataPath = dataPath;
        // The path has to be set before espeak_ng_Initialize, which loads the data; null selects
        // the installed data.
        espeak_ng_InitializePath(dataPath.empty() ? nullptr : dataPath.c_str());
        espeak_ng_ERROR_CONTEXT context = nullptr;
        espeak_ng_STATUS status = espeak_ng_Initialize(&context);
        espeak_ng_ClearErrorContext(&context);
        // In synchronous mode espeak_ng_Synthesize returns after the callbacks have delivered all
        // the sound, which is why Worker can treat the samples as complete.
        if (status == ENS_OK)
            status = espeak_ng_InitializeOutput(ENOUTPUT_MODE_SYNCHRONOUS, 0, nullptr);
        if (status != ENS_OK) {
            gEngine.error = "espeak-ng cannot start: " + StatusText(status);
        } else {
            gEngine.started = true;
            gEngine.sampleRate = espeak_ng_GetSampleRate();
            gEngine.locales = ListLocales();
        }
    } else if (gEngine.started && dataPath != gEngine.dataPath) {
        host::Log::Warning(kTag,
                           "espeak-ng already runs with the data it started with; " +
                               (dataPath.empty() ? std::string("the installed data") : dataPath) +
                               " is not used");
    }
    if (!gEngine.started) {
        result.error = gEngine.error;
        return false;
    }
    espeak_SetSynthCallback(&OnSynth);
    // Atomic because Poll reads it from the caller's thread.
    workerSampleRate_ = gEngine.sampleRate;
    result.locales = gEngine.locales;
    if (!voice.empty()) {
        espeak_ng_STATUS status = espeak_ng_SetVoiceByName(voice.c_str());
        if (status != ENS_OK) {
            host::Log::Warning(kTag, "voice " + voice + " is not available (" + StatusText(status) +
                                         "); the default voice speaks");
            // The engine outlives a single EspeakSpeech, so without this the voice set by an
            // earlier one could go on speaking.
            espeak_ng_SetVoiceByName("en");
        }
    }
    return true;
}

// The start result is posted ahead of all others, so Poll knows the sample rate before it handles
// an utterance. After a failed start the loop keeps running and answers each current job with an
// error, so that queue_ does not fill with utterances that wait for ever.
void EspeakSpeech::Worker(const std::string& voice, const std::string& dataPath,
                          const std::string& recordFolder) {
    Result init;
    init.init = true;
    bool started = StartEngine(voice, dataPath, init);
    init.ok = started;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        results_.push_back(std::move(init));
    }
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            // The predicate covers a notify that came before the wait. quit_ is tested before a
            // job is taken, so jobs still waiting at shutdown are dropped.
            wake_.wait(lock, [this] { return quit_ || !jobs_.empty(); });
            if (quit_) break;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // Flushed while it waited. No result is needed, as Flush has emptied queue_ too.
        if (job.generation != generation_.load()) continue;
        Result result;
        result.seq = job.seq;
        result.generation = job.generation;
        if (!started) {
            result.error = "espeak-ng did not start";
        } else {
            SynthTarget target;
            target.samples = &result.samples;
            target.generation = &generation_;
            target.jobGeneration = job.generation;
            tTarget = &target;
            unsigned int id = 0;
            // The size passed includes the text's ending zero.
            espeak_ng_STATUS status =
                espeak_ng_Synthesize(job.text.c_str(), job.text.size() + 1, 0, POS_CHARACTER, 0,
                                     espeakCHARS_UTF8, &id, nullptr);
            tTarget = nullptr;
            // Stopped part way: the samples are incomplete, so nothing is recorded or posted.
            if (target.cancelled) continue;
            if (status != ENS_OK) {
                result.error = StatusText(status);
            } else {
                result.ok = true;
                // A recording that fails is kept apart in recordError: the utterance stays ok and
                // is still played, and Poll logs the message.
                if (!recordFolder.empty()) {
                    const host::Bytes wav = ToWav(result.samples, workerSampleRate_.load());
                    AtomicFile::Failure failure;
                    const std::string path = recordFolder + "/" + job.id + ".wav";
                    std::error_code ec;
                    std::filesystem::create_directories(recordFolder, ec);
                    if (!AtomicFile::Write(path, wav, 0644, &failure))
                        result.recordError = "cannot write " + path + ": " + failure.reason;
                }
            }
        }
        std::lock_guard<std::mutex> lock(mutex_);
        results_.push_back(std::move(result));
    }
    // The engine is not terminated: espeak-ng 1.51 can deadlock in espeak_ng_Terminate
    // against its own internal thread, and does not start reliably a second time. It stays
    // loaded for the life of the process and the next start reuses it.
}

// Queues one utterance twice under the same seq: a Queued with the callback for Poll, and a Job
// with the text for the worker. Poll joins them again when the result arrives.
void EspeakSpeech::Speak(Utterance utterance) {
    if (!running_) {
        host::Log::Warning(kTag, "not started: utterance " + utterance.utteranceId + " is dropped");
        return;
    }
    // Must come before generation_ is read below. If the flush raises it from 4 to 5, the new job
    // carries 5 and is kept, while those marked 4 are dropped.
    if (!utterance.addToQueue) Flush();
    Queued queued;
    queued.seq = nextSeq_++;
    queued.id = std::move(utterance.utteranceId);
    queued.volume = utterance.volume;
    queued.onCompleted = std::move(utterance.onCompleted);
    Job job;
    job.seq = queued.seq;
    job.generation = generation_.load();
    job.text = std::move(utterance.text);
    job.id = queued.id;
    queue_.push_back(std::move(queued));
    {
        std::lock_guard<std::mutex> lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

// Drops everything waiting, in synthesis or playing. The raised generation ends a running
// synthesis at its next callback and makes Poll ignore results already posted. The completion
// callbacks of dropped utterances are not called.
void EspeakSpeech::Flush() {
    ++generation_;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        jobs_.clear();
    }
    queue_.clear();
    if (source_) source_->Stop();
}

void EspeakSpeech::Stop() { Flush(); }

// The order matters: the flush cuts the current synthesis short, quit_ and the notify end the
// worker's loop, and the join makes sure it has let go of the library before gEngineInUse is
// released. Results not yet polled are discarded, a start report among them. Does nothing when not
// running.
void EspeakSpeech::Shutdown() {
    if (!running_) return;
    Flush();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
    }
    wake_.notify_one();
    if (worker_.joinable()) worker_.join();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        results_.clear();
        jobs_.clear();
    }
    if (ownsEngine_) gEngineInUse = false;
    ownsEngine_ = false;
    running_ = false;
    available_ = false;
    initReported_ = false;
    locales_.clear();
}

// Takes the results first, then runs the callbacks for starts, then moves playback on and reports
// finished utterances. Speech does not advance between calls: the next utterance starts in the
// first Poll after the previous one ended.
void EspeakSpeech::Poll() {
    std::vector<Result> results;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Swapping keeps the lock short, and the callbacks below run without it, so they can call
        // Speak, which takes the same mutex.
        results.swap(results_);
    }
    std::vector<InitCallback> inits;
    std::string initMessage;
    for (Result& r : results) {
        if (r.init) {
            initReported_ = true;
            initOk_ = r.ok;
            available_ = r.ok;
            locales_ = std::move(r.locales);
            if (r.ok) {
                sampleRate_ = workerSampleRate_.load() > 0 ? workerSampleRate_.load() : sampleRate_;
                host::Log::Info(kTag, "espeak-ng started with " + std::to_string(locales_.size()) +
                                          " locales, speaking with the voice " + options_.voice);
            } else if (!r.error.empty()) {
                host::Log::Error(kTag, r.error);
            }
            initMessage = r.ok ? "0" : "-1";
            // Collected and called after the loop, since a callback may speak or flush and so
            // change queue_ while results are still being matched to it.
            if (onInit_) inits.push_back(onInit_);
            continue;
        }
        if (!r.recordError.empty()) host::Log::Error(kTag, r.recordError);
        // The generation is checked again here because a flush can come after the worker's own
        // check. The recording error above is logged even for a stale result.
        if (r.generation != generation_.load()) continue;
        auto it = std::find_if(queue_.begin(), queue_.end(),
                               [&](const Queued& q) { return q.seq == r.seq; });
        if (it == queue_.end()) continue;
        if (!r.ok) {
            host::Log::Error(kTag, "utterance " + it->id + " cannot be spoken: " + r.error);
            // A failed utterance leaves the queue without its completion callback, so that it does
            // not hold up those behind it.
            queue_.erase(it);
            continue;
        }
        // Text without any sound gives no samples and no clip. It is still marked ready, and is
        // reported as completed when its turn comes.
        if (!r.samples.empty()) {
            it->clip = audio_.LoadClip(it->id, ToWav(r.samples, sampleRate_));
            if (!it->clip) {
                host::Log::Error(kTag, "utterance " + it->id + " cannot be played");
                queue_.erase(it);
                continue;
            }
        }
        it->ready = true;
    }
    for (auto& init : inits) init(initMessage);

    // One utterance plays at a time, in order; finished ones are reported after the queue
    // has moved on, so a callback may speak again.
    std::vector<std::pair<CompletionCallback, std::string>> done;
    while (!queue_.empty()) {
        Queued& head = queue_.front();
        if (head.playing) {
            if (source_ && source_->IsPlaying()) break;
        } else {
            // The head is still being synthesized. Later entries wait even if they are ready,
            // which keeps the order.
            if (!head.ready) break;
            if (head.clip && source_) {
                source_->SetClip(head.clip);
                source_->SetLoop(false);
                source_->SetVolume(head.volume);
                source_->Play();
                head.playing = true;
                // If the source is not playing right after Play, the utterance counts as finished
                // and the loop goes on to the next.
                if (source_->IsPlaying()) break;
            }
        }
        // Lets go of the finished clip, but leaves the source alone if it holds another one by
        // now.
        if (head.clip && source_ && source_->Clip() == head.clip) source_->SetClip(nullptr);
        done.emplace_back(std::move(head.onCompleted), std::move(head.id));
        queue_.pop_front();
    }
    // With A finished and B ready, B is already playing when A's callback runs. The list is local,
    // so a callback that flushes or speaks does not disturb this loop.
    for (auto& [callback, id] : done)
        if (callback) callback(id);
}

}  // namespace desktop
