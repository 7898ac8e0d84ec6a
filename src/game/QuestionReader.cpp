/*
 * Keeps the question on screen and drives the speech reader from it, by a press of the button or
 * by itself when the preference is on. Three flags carry the state: available follows the reader's
 * start-up, questionOnScreen follows the game, and speaking spans the time from Read to Stop or
 * the matching completion. Refresh turns these flags into what the controls show, so it runs after
 * they change. Connect installs callbacks that hold this object, and Disconnect has to take them
 * away before the object goes.
 */
#include "game/QuestionReader.h"

#include "audio/SpeechReader.h"
#include "host/engine.h"
#include "host/host.h"
#include "host/layout.h"
#include "host/log.h"
#include "host/prefs.h"
#include "host/screen.h"
#include "host/speech.h"
#include "localisation/Localisation.h"

namespace {
constexpr const char* kTag = "QuestionReader";
constexpr std::array<const char*, 4> kLetters = {"A: ", "B: ", "C: ", "D: "};
}  // namespace

void QuestionReader::Bind(host::Binder& bind) {
    elements.speakerButton = bind.Bind<host::Button>("readQuestionButton");
    elements.waves = bind.Bind<host::Element>("readQuestionWaves");
    elements.stopMark = bind.Bind<host::Element>("readQuestionStop");
    Refresh();
}

void QuestionReader::BindMenu(host::Binder& bind) {
    elements.settingButton = bind.Bind<host::Button>("readAloudSettingButton");
    elements.settingText = bind.Bind<host::Label>("readAloudSettingText");
    LoadLangValues();
    Refresh();
}

void QuestionReader::RegisterActions(host::Engine& engine) {
    // Clears earlier registrations under the prefix first, so binding the actions again does not
    // leave old handlers that hold another object.
    engine.UnregisterActionsWithPrefix("QuestionReader.");
    engine.RegisterAction("QuestionReader.ReadQuestionAloud",
                          [this](const std::vector<std::string>&) { ReadQuestionAloud(); });
    engine.RegisterAction("QuestionReader.SwitchAutoRead",
                          [this](const std::vector<std::string>&) { SwitchAutoRead(); });
}

void QuestionReader::Connect(const host::Host& host, SpeechReader* reader) {
    host_ = &host;
    // The settings' switch is on the menu, which the game screen's own texts do not follow.
    Localisation::LangChange.Subscribe(this, [this] { LoadLangValues(); });
    // Without a reader no start-up callback is installed, so nothing here turns available on and
    // the controls stay hidden.
    if (!reader) return;
    reader->started = [this](bool ok) {
        available = ok;
        if (!ok) speaking = false;
        Refresh();
        // A question already on screen when the voice comes up is read as a new one would be.
        if (ok && questionOnScreen && AutoRead() && !speaking) Read();
    };
    reader->completed = [this](const std::string& id) {
        // A completion can arrive for an utterance that was already stopped or replaced. Only the
        // latest id may end the speaking state, otherwise the stop mark would vanish while the new
        // text is still being read.
        if (id != lastId_) return;
        speaking = false;
        Refresh();
    };
}

void QuestionReader::Disconnect() {
    Localisation::LangChange.Unsubscribe(this);
    if (SpeechReader* reader = SpeechReader::_instance) {
        reader->started = nullptr;
        reader->completed = nullptr;
    }
}

// Off when the preference was never stored, and also before Connect has supplied the host.
bool QuestionReader::AutoRead() const { return host_ && host_->prefs->GetInt(kAutoKey, 0) != 0; }

std::string QuestionReader::TextOf(const std::string& q,
                                   const std::array<std::string, 4>& answers) {
    std::string text = q;
    for (size_t i = 0; i < answers.size(); ++i) {
        // Letters go by position, not by count: with the second answer removed the text still
        // reads A, C and D, matching the screen.
        if (answers[i].empty()) continue;
        if (!text.empty()) text += "\n";
        text += kLetters[i] + answers[i];
    }
    return text;
}

void QuestionReader::QuestionShown(const std::string& q,
                                   const std::array<std::string, 4>& shownAnswers) {
    // Has to come before Read below, which starts a new utterance and marks it as speaking;
    // stopping afterwards would silence the new question.
    Stop();
    question = q;
    answers = shownAnswers;
    questionOnScreen = true;
    if (available && AutoRead()) Read();
    Refresh();
}

void QuestionReader::Answered() {
    questionOnScreen = false;
    Stop();
    Refresh();
}

void QuestionReader::Left() { Answered(); }

// Speaking is tested first, so a second press stops the reading whatever the other flags say.
void QuestionReader::ReadQuestionAloud() {
    if (speaking) {
        Stop();
    } else if (!available) {
        host::Log::Warning(kTag, "the device's voice is not available");
    } else if (!questionOnScreen) {
        host::Log::Warning(kTag, "no question on screen to read");
    } else {
        Read();
    }
    Refresh();
}

void QuestionReader::Read() {
    SpeechReader* reader = SpeechReader::_instance;
    if (!reader) return;
    readText = TextOf(question, answers);
    // The engine synthesises apart from the frames: the frame that asks goes on at once.
    reader->Speak(readText);
    // The id is taken after Speak, so that it belongs to the utterance just asked for. The
    // completion callback compares against this same "speech_" form.
    lastId_ = "speech_" + std::to_string(reader->_speechId);
    speaking = true;
}

void QuestionReader::Stop() {
    // Leaves the reader alone when nothing is being read, so callers may stop without checking
    // first.
    if (!speaking) return;
    speaking = false;
    if (SpeechReader::_instance) SpeechReader::_instance->StopSpeak();
}

void QuestionReader::SwitchAutoRead() {
    if (!host_) return;
    host::Prefs& prefs = *host_->prefs;
    const bool on = !AutoRead();
    prefs.SetInt(kAutoKey, on ? 1 : 0);
    prefs.Save();
    // The switch's label depends on the preference just stored, so it is written again at once.
    LoadLangValues();
}

void QuestionReader::LoadLangValues() {
    if (!elements.settingText || !Localisation::_instance) return;
    elements.settingText->SetText(
        Localisation::_instance->GetLocalisedValue(AutoRead() ? "readAloudOn" : "readAloudOff"));
    // The font is set along with the text because a change of language may need another one.
    elements.settingText->font = Localisation::_instance->GetLabelFont();
}

void QuestionReader::Refresh() {
    if (elements.speakerButton) {
        // Shown only while it has a question to read: once answered there is none.
        elements.speakerButton->SetActive(available && questionOnScreen);
        elements.speakerButton->SetInteractable(available && questionOnScreen);
    }
    if (elements.waves) elements.waves->SetActive(!speaking);
    if (elements.stopMark) elements.stopMark->SetActive(speaking);
    if (elements.settingButton) elements.settingButton->SetActive(available);
}
