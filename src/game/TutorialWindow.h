#pragma once
// The how-to-play window. It opens by itself in the first game of an installation, whose
// question timer then waits until the window is closed; GameUI owns it and starts that timer.

namespace host {
class Animator;
class Binder;
class Prefs;
}  // namespace host

class TutorialWindow {
 public:
    struct Elements {
        host::Animator* tutorialWindow = nullptr;
    };
    Elements elements;

    bool shown = false;
    // Set while the installation's first game waits for the tutorial to be closed.
    bool firstTimeTutorial = false;

    void Bind(host::Binder& binder);
    // Whether a game that is not the daily challenge opens with the tutorial: only the first
    // one of an installation, which the plain preference "tutorialShown" then remembers.
    void ChooseForGame(host::Prefs& prefs);
    // Shows or hides it; true when this closed the first game's tutorial, whose timer is due.
    bool Show(bool show);
    // Plays the window's trigger for what `shown` says.
    void Draw();
};
