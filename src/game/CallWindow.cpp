/*
 * Holds the texts of the friend's call and drives the window's animator, button and sparkles. Open
 * stores the question, the friend's words and the letter, and Refresh later copies them to the
 * labels, so the labels follow the strings and not the other way round. Hide and Hidden both clear
 * the shown flag but fire different animations.
 */
#include "game/CallWindow.h"

#include <nlohmann/json.hpp>

#include "game/ViewWrites.h"
#include "host/layout.h"

using view_writes::SetShown;
using view_writes::SetText;
using view_writes::Trigger;
using view_writes::Window;

void CallWindow::Bind(host::Binder& b) {
    elements.callWindow = b.BindAnimator("callWindow");
    elements.callQuestText = b.Bind<host::Label>("callQuestText");
    elements.callText = b.Bind<host::Label>("callText");
    elements.callAnswerText = b.Bind<host::Label>("callAnswerText");
    elements.callOkButton = b.Bind<host::Button>("callOkButton");
    elements.callParticles = b.Bind<host::ParticleEffect>("callParticles");
}

void CallWindow::Open(int correctAnswer, const std::string& question) {
    shown = true;
    questText = question;
    // With no localisation loaded the friend's words are empty and the window still opens.
    text = Localisation::_instance ? Localisation::_instance->GetCallText() : std::string();
    static constexpr const char* kLetters[] = {"A", "B", "C", "D"};
    // Answers count from 1 and the letters from 0, so answer 3 reads index 2 and gives "C".
    answerText = correctAnswer >= 1 && correctAnswer <= 4 ? kLetters[correctAnswer - 1] : "A";
    SetShown(elements.callOkButton, true);
    SetShown(elements.callParticles, true);
    if (elements.callParticles) elements.callParticles->Play();
    Window(elements.callWindow, true);
}

void CallWindow::Hide() {
    shown = false;
    Window(elements.callWindow, false);
    if (elements.callParticles) elements.callParticles->Stop();
}

void CallWindow::Hidden() {
    shown = false;
    Trigger(elements.callWindow, "Hidden");
}

void CallWindow::Refresh() {
    SetText(elements.callQuestText, questText);
    SetText(elements.callText, text);
    SetText(elements.callAnswerText, answerText);
}

void CallWindow::WriteState(nlohmann::json& out) const {
    out["callWindowShown"] = shown;
    out["callAnswerText"] = answerText;
}
