#pragma once
// The game's sound effects as the game calls them. Until the sound package's clips are
// played through audio sources, this keeps the sound switch and the most recent calls, in
// order, so the game flow's sound cues can be checked and shown by the console.

#include <deque>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "host/component.h"

class SoundControl : public host::Component {
 public:
    static constexpr size_t kKeptCalls = 64;

    bool soundOn = true;
    // The latest calls, oldest first, as "PlayQuestionTick(3,false,false)".
    std::deque<std::string> calls;

    void Start() override;
    void WriteState(nlohmann::json& out) const override;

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
    void PlayHint();
    void PlayHint50x50();
    void PlayHintZal();
    void PlayHintCall();
    void PlayWin();
    void PlayClap();
    void StopGameSounds();
    void PlayNewQuestSound(int questNo);

    // The number of kept calls equal to `call`.
    int Count(std::string_view call) const;

 private:
    void Record(std::string call);
};
