/*
 * Speak() logs an utterance for good and also puts it in a pending queue, which it leaves by being
 * completed or dropped. Initialize() only arms the start-up; Poll() carries it out, and until then
 * no languages are listed.
 */
#include "platform/testing/FakeSpeech.h"

#include <algorithm>

namespace testing {

void FakeSpeech::Initialize(InitCallback onInit) {
    ++initializeCount_;
    onInit_ = std::move(onInit);
    initPending_ = true;
}

std::vector<host::SpeechLocale> FakeSpeech::AvailableLanguages() const {
    std::vector<host::SpeechLocale> locales;
    if (!available_) return locales;
    for (const std::string& name : localeNames_) locales.push_back({name});
    return locales;
}

void FakeSpeech::Speak(Utterance utterance) {
    sent_.push_back({utterance.text, utterance.addToQueue, utterance.stream, utterance.volume,
                     utterance.pan, utterance.utteranceId});
    if (!utterance.addToQueue) pending_.clear();
    pending_.push_back(std::move(utterance));
}

void FakeSpeech::Stop() {
    ++stopCount_;
    pending_.clear();
}

void FakeSpeech::Shutdown() {
    ++shutdownCount_;
    pending_.clear();
    initPending_ = false;
    started_ = false;
    available_ = false;
}

bool FakeSpeech::Complete(const std::string& id) {
    auto it = std::find_if(pending_.begin(), pending_.end(),
                           [&](const Utterance& u) { return u.utteranceId == id; });
    if (it == pending_.end()) return false;
    // Moved out and erased before the callback, which may call Speak() or Stop() and change the
    // queue.
    Utterance done = std::move(*it);
    pending_.erase(it);
    completed_.push_back(done.utteranceId);
    if (done.onCompleted) done.onCompleted(done.utteranceId);
    return true;
}

// Also completes utterances that callbacks add meanwhile, so it ends only once they stop adding
// more.
void FakeSpeech::CompleteAll() {
    while (!pending_.empty()) Complete(pending_.front().utteranceId);
}

std::vector<std::string> FakeSpeech::PendingIds() const {
    std::vector<std::string> ids;
    for (const Utterance& u : pending_) ids.push_back(u.utteranceId);
    return ids;
}

void FakeSpeech::Poll() {
    if (initPending_) {
        initPending_ = false;
        // Only the message "0" counts as a successful start. The flags are set before the callback
        // so that it sees the new availability.
        started_ = initMessage_ == "0";
        available_ = started_;
        if (onInit_) onInit_(initMessage_);
    }
    if (autoComplete_ && !pending_.empty()) Complete(pending_.front().utteranceId);
}

}  // namespace testing
