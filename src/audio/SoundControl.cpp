#include "audio/SoundControl.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engagement/AdsSingleton.h"
#include "host/host.h"
#include "host/prefs.h"

namespace {
const char* Bool(bool value) { return value ? "true" : "false"; }
}  // namespace

void SoundControl::Start() {
    const host::Prefs* prefs = GetHost().prefs;
    soundOn = !prefs || prefs->GetString("sound") != "off";
}

void SoundControl::Record(std::string call) {
    calls.push_back(std::move(call));
    while (calls.size() > kKeptCalls) calls.pop_front();
}

int SoundControl::Count(std::string_view call) const {
    return static_cast<int>(std::count(calls.begin(), calls.end(), call));
}

void SoundControl::SetSound(bool soundActivated) {
    soundOn = soundActivated;
    if (AdsSingleton::_instance) AdsSingleton::_instance->SetAdMuted(!soundActivated);
    Record(std::string("SetSound(") + Bool(soundActivated) + ")");
}

void SoundControl::PlayGameStart() { Record("PlayGameStart"); }

void SoundControl::PlayQuestionTick(int questNo, bool secondChance, bool originalMode) {
    Record("PlayQuestionTick(" + std::to_string(questNo) + "," + Bool(secondChance) + "," +
           Bool(originalMode) + ")");
}

void SoundControl::StopSoundTick() { Record("StopSoundTick"); }
void SoundControl::PlayChooseQuest(int questionNo) {
    Record("PlayChooseQuest(" + std::to_string(questionNo) + ")");
}
void SoundControl::PlayRight() { Record("PlayRight"); }
void SoundControl::PlaySafeMoney() { Record("PlaySafeMoney"); }
void SoundControl::PlayFinalWin() { Record("PlayFinalWin"); }
void SoundControl::PlayWrong() { Record("PlayWrong"); }
void SoundControl::PlayOutOfTime() { Record("PlayOutOfTime"); }
void SoundControl::PlayHint() { Record("PlayHint"); }
void SoundControl::PlayHint50x50() { Record("PlayHint50x50"); }
void SoundControl::PlayHintZal() { Record("PlayHintZal"); }
void SoundControl::PlayHintCall() { Record("PlayHintCall"); }
void SoundControl::PlayWin() { Record("PlayWin"); }
void SoundControl::PlayClap() { Record("PlayClap"); }
void SoundControl::StopGameSounds() { Record("StopGameSounds"); }
void SoundControl::PlayNewQuestSound(int questNo) {
    Record("PlayNewQuestSound(" + std::to_string(questNo) + ")");
}

void SoundControl::WriteState(nlohmann::json& out) const {
    out["soundOn"] = soundOn;
    out["calls"] = calls;
}
