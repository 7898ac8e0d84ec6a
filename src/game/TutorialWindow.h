#pragma once
// The how-to-play window. It opens by itself in the first game of an installation, whose
// question timer then waits until the window is closed; GameUI owns it and starts that timer.
// It shows every rules text of the edition's dictionary (rulesText1, rulesText2, ... as far as
// the key list goes), a few to a page, with buttons to turn the pages.

#include <array>
#include <string>
#include <vector>

namespace host {
class Animator;
class Binder;
class Button;
class Element;
class Label;
class Prefs;
}  // namespace host

class Localisation;

class TutorialWindow {
 public:
    static constexpr size_t kRulesPerPage = 3;

    struct Elements {
        host::Animator* tutorialWindow = nullptr;
        std::array<host::Label*, kRulesPerPage> rules{};
        std::array<host::Element*, kRulesPerPage> bullets{};
        host::Label* pageText = nullptr;
        host::Button* previous = nullptr;
        host::Button* next = nullptr;
    };
    Elements elements;

    bool shown = false;
    // Set while the installation's first game waits for the tutorial to be closed.
    bool firstTimeTutorial = false;
    // The edition's rules texts in order, and the page on show (from 0).
    std::vector<std::string> rules;
    int page = 0;

    void Bind(host::Binder& binder);
    // Reads the rules texts of the edition's dictionary.
    void LoadRules(const Localisation& localisation);
    // Whether a game that is not the daily challenge opens with the tutorial: only the first
    // one of an installation, which the plain preference "tutorialShown" then remembers.
    void ChooseForGame(host::Prefs& prefs);
    // Shows or hides it, on its first page; true when this closed the first game's tutorial,
    // whose timer is due.
    bool Show(bool show);
    // Turns by `pages` (negative goes back), staying within the first and the last page.
    void Turn(int pages);
    int Pages() const;
    // Plays the window's trigger for what `shown` says.
    void Draw();
    // Writes the page on show into the window's labels and page buttons.
    void Refresh();
};
