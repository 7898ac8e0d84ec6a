#pragma once
// The game's sound effects and the question bed, the looping music under a question that
// grows tenser up the money ladder. Four sources: clicks, the game (bed, start jingle, out
// of time, applause, win), the answer check (locked in, right, wrong, safe haven, final
// win) and the lifelines. The clips come from the sound package (LoadAssetBundles fills
// them); a clip the package lacked stays empty and its sound is simply not heard.
//
// With the "sound" preference "off" nothing plays: every operation but SetSound and
// StopSoundTick returns at once. The calls the game made are also kept, oldest first, for
// the automation console and the flow tests.

#include <array>
#include <deque>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

#include "audio/AdSoundSwitch.h"
#include "host/audio.h"
#include "host/component.h"
#include "host/routines.h"

class SoundControl : public host::Component {
 public:
    // Sound off mutes the ads as well.
    AdSoundSwitch* adSound = &AdSoundSwitch::None();

    static constexpr size_t kKeptCalls = 64;

    std::unique_ptr<host::AudioSource> clickSource;
    std::unique_ptr<host::AudioSource> gameSource;
    std::unique_ptr<host::AudioSource> checkAnswerSource;
    std::unique_ptr<host::AudioSource> hintSource;

    host::ClipPtr clickClip;
    host::ClipPtr clapSound;
    host::ClipPtr hintSound;
    host::ClipPtr gameStart;
    host::ClipPtr question1_5;
    host::ClipPtr question6_10;
    host::ClipPtr question11_15;
    host::ClipPtr question15;
    host::ClipPtr rightSound;
    host::ClipPtr wrongSound;
    host::ClipPtr hint50x50Sound;
    host::ClipPtr hintCallSound;
    host::ClipPtr hintZalSound;
    host::ClipPtr secondChanceSound;
    host::ClipPtr chooseAnswerSound;
    host::ClipPtr chooseAnswerInitial;
    host::ClipPtr outTimeSound;
    host::ClipPtr winSound;
    host::ClipPtr wonSafeMoney;
    host::ClipPtr finalWin;

    // The pending switch from the start jingle to the first bed.
    host::RoutineHandle startSoundRoutine;
    bool soundOn = true;

    // The latest calls, oldest first, as "PlayQuestionTick(3,false,false)".
    std::deque<std::string> calls;

    // The sound package's entry names and the clip field each fills, in package order.
    struct ClipField {
        std::string_view entry;
        host::ClipPtr SoundControl::*field;
    };
    static const std::array<ClipField, 20>& ClipFields();

    // Creates the four sources (when the scene has not given them already).
    void Awake() override;
    // Reads the sound switch from the "sound" preference.
    void Start() override;
    void OnDestroy() override;
    void WriteState(nlohmann::json& out) const override;

    // Turns sound on or off (stopping what plays when off) and mutes ads to match.
    void SetSound(bool soundActivated);
    void PlayGameStart();
    void PlayQuestionTick(int questNo, bool secondChance, bool originalMode);
    void StopSoundTick();
    void PlayChooseQuest(int questionNo);
    void PlayRight();
    void PlaySafeMoney();
    void PlayFinalWin();
    void PlayWrong();
    void PlayOutOfTime();
    // One tick of the answer clock's last seconds: the click clip, on its own source so the
    // question bed and the answer sounds play on under it.
    void PlayLastSeconds();
    void PlayHint();
    void PlayHint50x50();
    void PlayHintZal();
    void PlayHintCall();
    void StopHintZal();
    void StopHintCall();
    void PlayWin();
    void PlayClap();
    void PlayClick();
    void StopGameSounds();
    void StopCheckAnswerSounds();
    // Kept for the game's call at each new question; a new question has no sound of its own.
    void PlayNewQuestSound(int questNo);

    // The number of kept calls equal to `call`.
    int Count(std::string_view call) const;

 private:
    void Record(std::string call);
    void StartJingle();
    void PlayBed(int questNo, bool secondChance, bool originalMode);
    // The bed field for a question; nullptr when the bed stays as it is.
    static host::ClipPtr SoundControl::*BedFor(int questNo, bool secondChance, bool originalMode);
    host::Routine SwitchToFirstBed(float seconds);
    // Plays `clip` once over what `source` plays; `stopFirst` silences the source first.
    static void OneShot(host::AudioSource* source, const host::ClipPtr& clip, bool stopFirst);
};
