/*
 * Plays the quiz's music and effects on four audio sources, so that stopping one group leaves the
 * others sounding. The public calls first log themselves through Record, then do nothing audible
 * while soundOn is false. Music goes through PlayBed, which picks a looping clip by question
 * number; question 1 instead gets a jingle, and a coroutine swaps in the first bed when it ends.
 * Effects go through OneShot. Awake must run before anything can sound, and Start then reads the
 * saved sound setting.
 */
#include "audio/SoundControl.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "host/host.h"
#include "host/prefs.h"

namespace {
const char* Bool(bool value) { return value ? "true" : "false"; }
}  // namespace

// Ties each clip's entry name to the member that holds it, so WriteState can walk the clips in a
// loop. Keep the array size in step with the rows.
const std::array<SoundControl::ClipField, 20>& SoundControl::ClipFields() {
    static const std::array<ClipField, 20> fields = {{
        {"pods", &SoundControl::clickClip},
        {"claps", &SoundControl::clapSound},
        {"TouchSound", &SoundControl::hintSound},
        {"GameStart", &SoundControl::gameStart},
        {"Question1_5", &SoundControl::question1_5},
        {"Question6_10", &SoundControl::question6_10},
        {"Question11", &SoundControl::question11_15},
        {"Question15", &SoundControl::question15},
        {"RightAnswer", &SoundControl::rightSound},
        {"WrongAnswer", &SoundControl::wrongSound},
        {"50x50", &SoundControl::hint50x50Sound},
        {"CallFriend", &SoundControl::hintCallSound},
        {"ZalHelp", &SoundControl::hintZalSound},
        {"SecondChance", &SoundControl::secondChanceSound},
        {"AnswerAccepted", &SoundControl::chooseAnswerSound},
        {"chooseAnswer", &SoundControl::chooseAnswerInitial},
        {"time_up", &SoundControl::outTimeSound},
        {"win", &SoundControl::winSound},
        {"wonSafeMoney", &SoundControl::wonSafeMoney},
        {"finalWin", &SoundControl::finalWin},
    }};
    return fields;
}

// Sources already supplied are kept; only the empty ones are created.
void SoundControl::Awake() {
    host::Audio& audio = *GetHost().audio;
    for (auto* source : {&clickSource, &gameSource, &checkAnswerSource, &hintSource})
        if (!*source) *source = audio.CreateSource();
}

// Any stored value other than "off" counts as on.
void SoundControl::Start() { soundOn = GetHost().prefs->GetString("sound") != "off"; }

void SoundControl::OnDestroy() {
    // The coroutine goes first, so it cannot start a bed after the sources are stopped.
    startSoundRoutine.Stop();
    for (auto* source : {&clickSource, &gameSource, &checkAnswerSource, &hintSource})
        if (*source) (*source)->Stop();
}

// Drops the oldest entries beyond kKeptCalls, so the log stays bounded in a long session.
void SoundControl::Record(std::string call) {
    calls.push_back(std::move(call));
    while (calls.size() > kKeptCalls) calls.pop_front();
}

// Matches the whole logged text, arguments included, as in "PlayQuestionTick(5,false,true)", and
// sees only calls still kept in the log.
int SoundControl::Count(std::string_view call) const {
    return static_cast<int>(std::count(calls.begin(), calls.end(), call));
}

// With stopFirst the source is silenced even when the clip is empty; without it the clip sounds
// over what is already playing there.
void SoundControl::OneShot(host::AudioSource* source, const host::ClipPtr& clip, bool stopFirst) {
    if (!source) return;
    if (stopFirst) source->Stop();
    if (clip) source->PlayOneShot(clip);
}

// Turning sound back on restarts nothing: music stays silent until the next call that plays it.
void SoundControl::SetSound(bool soundActivated) {
    Record(std::string("SetSound(") + Bool(soundActivated) + ")");
    soundOn = soundActivated;
    // Off means silence now, not only from the next sound on.
    if (!soundOn) {
        // A pending switch is dropped too, or turning sound on again before the jingle's time was
        // up would let the bed start by itself.
        startSoundRoutine.Stop();
        for (auto* source : {&clickSource, &gameSource, &checkAnswerSource, &hintSource})
            if (*source) (*source)->Stop();
    }
    // The flag is inverted: SetSound(false) sends SetAdMuted(true). adSound is used unchecked, so
    // it must always point to a switch, None() at the least.
    adSound->SetAdMuted(!soundActivated);
}

void SoundControl::PlayGameStart() {
    Record("PlayGameStart");
    StartJingle();
}

void SoundControl::StartJingle() {
    if (!soundOn || !gameSource) return;
    // The source may still be set to loop from an earlier bed.
    gameSource->SetLoop(false);
    gameSource->SetClip(gameStart);
    if (gameStart) gameSource->Play();
    // A second jingle replaces the first one's pending switch, so just one is ever waiting. With
    // no jingle clip the wait is 0 seconds.
    startSoundRoutine.Stop();
    startSoundRoutine =
        StartCoroutine(SwitchToFirstBed(gameStart ? gameStart->LengthSeconds() : 0.0f));
}

host::Routine SoundControl::SwitchToFirstBed(float seconds) {
    co_await host::WaitSeconds{seconds};
    // Question 2 stands for the first bed here; passing 1 would start the jingle again. PlayBed
    // checks soundOn afresh after the wait.
    PlayBed(2, false, false);
}

void SoundControl::PlayQuestionTick(int questNo, bool secondChance, bool originalMode) {
    Record("PlayQuestionTick(" + std::to_string(questNo) + "," + Bool(secondChance) + "," +
           Bool(originalMode) + ")");
    PlayBed(questNo, secondChance, originalMode);
}

// Returns which member holds the bed, or null when the number has none, such as 0, 16, or 13 in
// the original mode. Second chance wins over any number. Question 12 gives question15 in the
// original mode and question11_15 otherwise.
host::ClipPtr SoundControl::*SoundControl::BedFor(int questNo, bool secondChance,
                                                  bool originalMode) {
    if (secondChance) return &SoundControl::secondChanceSound;
    if (questNo >= 2 && questNo <= 5) return &SoundControl::question1_5;
    if (questNo >= 6 && questNo <= 10) return &SoundControl::question6_10;
    if (questNo == 11) return &SoundControl::question11_15;
    // The original mode's ladder has twelve rungs: its last question gets the last bed.
    if (questNo == 12)
        return originalMode ? &SoundControl::question15 : &SoundControl::question11_15;
    if (originalMode) return nullptr;
    if (questNo == 13 || questNo == 14) return &SoundControl::question11_15;
    if (questNo == 15) return &SoundControl::question15;
    return nullptr;
}

void SoundControl::PlayBed(int questNo, bool secondChance, bool originalMode) {
    if (!soundOn || !gameSource) return;
    // Calls StartJingle directly, so the log shows PlayQuestionTick(1,...) without an added
    // PlayGameStart.
    if (!secondChance && questNo == 1) {
        StartJingle();
        return;
    }
    host::ClipPtr SoundControl::*bed = BedFor(questNo, secondChance, originalMode);
    // A number without a bed leaves the current music alone, unlike a known bed whose clip is
    // empty, which stops it below.
    if (!bed) return;
    const host::ClipPtr& clip = this->*bed;
    gameSource->SetLoop(true);
    gameSource->SetClip(clip);
    // A bed missing from the package is silence, not the previous rung's bed going on.
    if (clip)
        gameSource->Play();
    else
        gameSource->Stop();
}

// Cancels only the pending switch from jingle to bed; what is playing goes on. PlayBed does not
// cancel it, so call this before choosing another bed during the jingle, or the first bed will
// later replace it.
void SoundControl::StopSoundTick() {
    Record("StopSoundTick");
    startSoundRoutine.Stop();
}

void SoundControl::PlayChooseQuest(int questionNo) {
    Record("PlayChooseQuest(" + std::to_string(questionNo) + ")");
    if (!soundOn) return;
    // Question 5 still gets chooseAnswerInitial, question 6 is the first with chooseAnswerSound.
    OneShot(checkAnswerSource.get(), questionNo < 6 ? chooseAnswerInitial : chooseAnswerSound,
            false);
}

void SoundControl::PlayRight() {
    Record("PlayRight");
    // Stopping first cuts off an answer-chosen sound still playing on the same source.
    if (soundOn) OneShot(checkAnswerSource.get(), rightSound, true);
}

void SoundControl::PlaySafeMoney() {
    Record("PlaySafeMoney");
    if (soundOn) OneShot(checkAnswerSource.get(), wonSafeMoney, true);
}

void SoundControl::PlayFinalWin() {
    Record("PlayFinalWin");
    if (soundOn) OneShot(checkAnswerSource.get(), finalWin, true);
}

void SoundControl::PlayWrong() {
    Record("PlayWrong");
    if (soundOn) OneShot(checkAnswerSource.get(), wrongSound, true);
}

void SoundControl::PlayOutOfTime() {
    Record("PlayOutOfTime");
    // Plays on the music source with a stop first, so the question's bed ends as the time-up sound
    // begins.
    if (soundOn) OneShot(gameSource.get(), outTimeSound, true);
}

void SoundControl::PlayLastSeconds() {
    Record("PlayLastSeconds");
    // Shares both clip and source with PlayClick; only the log tells them apart.
    if (soundOn) OneShot(clickSource.get(), clickClip, false);
}

void SoundControl::PlayHint() {
    Record("PlayHint");
    if (soundOn) OneShot(hintSource.get(), hintSound, false);
}

void SoundControl::PlayHint50x50() {
    Record("PlayHint50x50");
    if (soundOn) OneShot(hintSource.get(), hint50x50Sound, false);
}

void SoundControl::PlayHintZal() {
    Record("PlayHintZal");
    if (soundOn) OneShot(hintSource.get(), hintZalSound, false);
}

void SoundControl::PlayHintCall() {
    Record("PlayHintCall");
    if (soundOn) OneShot(hintSource.get(), hintCallSound, false);
}

void SoundControl::StopHintZal() {
    Record("StopHintZal");
    // The hints share one source, so this silences whichever hint is playing, as StopHintCall
    // does. With sound off there is nothing to stop, since SetSound already did it.
    if (soundOn && hintSource) hintSource->Stop();
}

void SoundControl::StopHintCall() {
    Record("StopHintCall");
    if (soundOn && hintSource) hintSource->Stop();
}

void SoundControl::PlayWin() {
    Record("PlayWin");
    // No stop first: the win sound, like the clap, plays over the music on this source.
    if (soundOn) OneShot(gameSource.get(), winSound, false);
}

void SoundControl::PlayClap() {
    Record("PlayClap");
    if (soundOn) OneShot(gameSource.get(), clapSound, false);
}

void SoundControl::PlayClick() {
    Record("PlayClick");
    if (soundOn) OneShot(clickSource.get(), clickClip, false);
}

void SoundControl::StopGameSounds() {
    Record("StopGameSounds");
    if (soundOn && gameSource) gameSource->Stop();
}

void SoundControl::StopCheckAnswerSounds() {
    Record("StopCheckAnswerSounds");
    if (soundOn && checkAnswerSource) checkAnswerSource->Stop();
}

// Only logs the call; no clip is played.
void SoundControl::PlayNewQuestSound(int questNo) {
    Record("PlayNewQuestSound(" + std::to_string(questNo) + ")");
}

void SoundControl::WriteState(nlohmann::json& out) const {
    out["soundOn"] = soundOn;
    out["calls"] = calls;
    out["startSoundRoutine"] = startSoundRoutine.Running();
    nlohmann::json clips = nlohmann::json::object();
    for (const ClipField& f : ClipFields()) {
        const host::ClipPtr& clip = this->*f.field;
        // An empty clip is written as null, which keeps it distinct from a clip of length 0.
        clips[std::string(f.entry)] = clip ? nlohmann::json(clip->LengthSeconds()) : nullptr;
    }
    out["clips"] = clips;
    // A missing source becomes null, while a source with no clip is written with an empty clip
    // name.
    auto describe = [](const std::unique_ptr<host::AudioSource>& source) {
        if (!source) return nlohmann::json(nullptr);
        const host::ClipPtr clip = source->Clip();
        return nlohmann::json{{"clip", clip ? clip->Name() : ""},
                              {"loop", source->Loop()},
                              {"playing", source->IsPlaying()}};
    };
    out["gameSource"] = describe(gameSource);
    out["checkAnswerSource"] = describe(checkAnswerSource);
    out["hintSource"] = describe(hintSource);
}
