#pragma once
// The call-a-friend window: the question, the friend's words and the letter they name,
// with the friend's sparkles while it is open. GameUI owns it; the friend's figure on the
// named answer is GameUI's, since it sits on the answer button.

#include <nlohmann/json_fwd.hpp>
#include <string>

namespace host {
class Animator;
class Binder;
class Button;
class Label;
class ParticleEffect;
}  // namespace host

class CallWindow {
 public:
    struct Elements {
        host::Animator* callWindow = nullptr;
        host::Label* callQuestText = nullptr;
        host::Label* callText = nullptr;
        host::Label* callAnswerText = nullptr;
        host::Button* callOkButton = nullptr;
        host::ParticleEffect* callParticles = nullptr;
    };
    Elements elements;

    bool shown = false;
    std::string questText;
    std::string text;
    std::string answerText;

    void Bind(host::Binder& binder);
    // Opens the window with the friend naming answer `correctAnswer` (1 to 4; "A" otherwise).
    void Open(int correctAnswer, const std::string& question);
    // Plays "Hide" and stops the sparkles.
    void Hide();
    // Closes at once.
    void Hidden();
    void Refresh();
    void WriteState(nlohmann::json& out) const;
};
