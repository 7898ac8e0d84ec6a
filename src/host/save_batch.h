#pragma once
// One durable commit for an action that changes several stored values (a game's end pays
// counters, experience and the prize): while a batch lives, Save() on its stores only notes
// that a flush is wanted, and the end of the outermost batch flushes once. A process killed
// before that end finds none of the action's changes on restart, never a part of them.
//
//   host::SaveBatch batch(GetHost());
//   stats.AddPlayedGame(...);               // its Save() calls wait for the batch
//   if (!batch.End()) host::Log::Error(kTag, "the game's end was not flushed");

namespace host {

struct Host;
class Prefs;
class SecurePrefs;

class SaveBatch {
 public:
    // Both stores of the host.
    explicit SaveBatch(const Host& host);
    explicit SaveBatch(Prefs& plain, SecurePrefs* secure = nullptr);
    // Ends the batch when End() was not called; a failed flush is then only logged by the store.
    ~SaveBatch();

    SaveBatch(const SaveBatch&) = delete;
    SaveBatch& operator=(const SaveBatch&) = delete;

    // Ends the batch now. False when the flush it did failed (the changes stay pending for the
    // next one); an inner batch flushes nothing and returns true. Later calls repeat the answer.
    bool End();

 private:
    Prefs* plain_;
    SecurePrefs* secure_;
    bool ended_ = false;
    bool flushed_ = true;
};

}  // namespace host
