#pragma once
// The audience poll's window: the question and four bars that climb one percent a frame to
// the shares GameLogic drew, with the window's OK button appearing once they have all
// arrived. GameUI owns it, opens it with the shares and runs its climb each frame.

#include <array>
#include <nlohmann/json_fwd.hpp>
#include <string>

namespace host {
class Animator;
class Binder;
class Button;
class Image;
class Label;
}  // namespace host

class PollWindow {
 public:
    struct Elements {
        host::Animator* zalWindow = nullptr;
        std::array<host::Image*, 4> zalBars{};
        std::array<host::Label*, 4> zalLabels{};
        host::Label* questionZalText = nullptr;
        host::Button* zalOkButton = nullptr;
    };
    Elements elements;

    bool shown = false;
    std::array<int, 4> shares{};
    std::string questionText;

    void Bind(host::Binder& binder);
    // Opens the window with its bars at 0, to climb to `newShares`.
    void Open(const std::array<int, 4>& newShares);
    // Plays "Hide".
    void Hide();
    // Closes at once and stops any climb.
    void Hidden();
    // One frame of the climb, while one runs.
    void Climb();
    // The answers' percentage badges wait until the bars have arrived.
    bool BadgesShown() const { return done_ || counter_ < 0; }
    void Refresh();
    void WriteState(nlohmann::json& out) const;

 private:
    // The bars' current percentage; -1 when no poll climbs.
    int counter_ = -1;
    bool done_ = false;
};
