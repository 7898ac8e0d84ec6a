#include "game/TutorialWindow.h"

#include "game/ViewWrites.h"
#include "host/layout.h"
#include "host/prefs.h"

void TutorialWindow::Bind(host::Binder& b) {
    elements.tutorialWindow = b.BindAnimator("tutorialWindow");
}

void TutorialWindow::ChooseForGame(host::Prefs& prefs) {
    if (prefs.HasKey("tutorialShown")) {
        shown = false;
    } else {
        prefs.SetInt("tutorialShown", 1);
        firstTimeTutorial = true;
        shown = true;
    }
}

bool TutorialWindow::Show(bool show) {
    shown = show;
    view_writes::Window(elements.tutorialWindow, show);
    if (show || !firstTimeTutorial) return false;
    firstTimeTutorial = false;
    return true;
}

void TutorialWindow::Draw() { view_writes::Window(elements.tutorialWindow, shown); }
