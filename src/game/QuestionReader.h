#pragma once
// Reading the question aloud: the game screen's speaker button reads the question and its
// answers with their letters ("A: ...") in the edition's voice through the reader, and a
// second press stops it; the plain preference "readAloud" (the settings' switch) reads every
// new question by itself. Reading stops when the player answers, the question changes or the
// game is left. The controls show only while the device's voice works. GameUI owns it and
// tells it what the screen shows.

#include <array>
#include <functional>
#include <string>

namespace host {
class Binder;
class Button;
class Element;
class Engine;
class Label;
class Prefs;
struct Host;
}  // namespace host

class SpeechReader;

class QuestionReader {
 public:
    static constexpr const char* kAutoKey = "readAloud";

    struct Elements {
        host::Button* speakerButton = nullptr;
        host::Element* waves = nullptr;     // the speaker's look at rest
        host::Element* stopMark = nullptr;  // its look while it reads
        host::Button* settingButton = nullptr;
        host::Label* settingText = nullptr;
    };
    Elements elements;

    // What is being read (the last text handed on), and whether it still is.
    bool speaking = false;
    std::string readText;
    // The question on screen and its answers (empty when removed), with their letters.
    std::string question;
    std::array<std::string, 4> answers;
    bool questionOnScreen = false;
    // The controls show only while the device's voice works.
    bool available = false;

    // The game screen's speaker button, and the settings' switch of the menu.
    void Bind(host::Binder& bind);
    void BindMenu(host::Binder& bind);
    void RegisterActions(host::Engine& engine);
    // Follows the reader's start-up and its finished utterances, until Disconnect.
    void Connect(const host::Host& host, SpeechReader* reader);
    void Disconnect();

    // A new question on screen: what was read stops; with "readAloud" on it is read now.
    void QuestionShown(const std::string& q, const std::array<std::string, 4>& shownAnswers);
    // An answer taken, the clock run out, the game left: reading stops.
    void Answered();
    void Left();
    // The speaker button: reads the question on screen, or stops reading it.
    void ReadQuestionAloud();
    // The settings' switch of "readAloud".
    void SwitchAutoRead();
    bool AutoRead() const;

    // The text as it is read: the question, then each answer shown with its letter.
    static std::string TextOf(const std::string& q, const std::array<std::string, 4>& answers);

    // The language's texts of the switch.
    void LoadLangValues();
    void Refresh();

 private:
    void Read();
    void Stop();

    const host::Host* host_ = nullptr;
    std::string lastId_;
};
