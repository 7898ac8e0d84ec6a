/*
 * Keeps the rules texts in pages of three and writes the page on show into the elements that Bind
 * looked up. The other methods change `rules`, `page` or `shown`; Refresh carries the first two to
 * the labels and buttons, while Draw and Show pass the last to the window's animator as a trigger.
 * Until Bind has run the elements are null and the view_writes helpers skip them.
 */
#include "game/TutorialWindow.h"

#include <algorithm>

#include "game/ViewWrites.h"
#include "host/layout.h"
#include "host/prefs.h"
#include "host/screen.h"
#include "localisation/Localisation.h"

void TutorialWindow::Bind(host::Binder& b) {
    elements.tutorialWindow = b.BindAnimator("tutorialWindow");
    for (size_t i = 0; i < kRulesPerPage; ++i) {
        const std::string n = std::to_string(i + 1);
        elements.rules[i] = b.Bind<host::Label>("tutorialRulesText" + n);
        elements.bullets[i] = b.Bind<host::Element>("tutorialBullet" + n);
    }
    elements.pageText = b.Bind<host::Label>("tutorialPageText");
    elements.previous = b.Bind<host::Button>("tutorialPrevious");
    elements.next = b.Bind<host::Button>("tutorialNext");
}

void TutorialWindow::LoadRules(const Localisation& localisation) {
    rules.clear();
    for (int n = 1; Localisation::IsKey("rulesText" + std::to_string(n)); ++n) {
        std::string text = localisation.GetLocalisedValue("rulesText" + std::to_string(n));
        // An empty text is left out without ending the loop; only the first missing key ends it,
        // so rulesText5 is not reached when rulesText4 is no key.
        if (!text.empty()) rules.push_back(std::move(text));
    }
    page = std::clamp(page, 0, Pages() - 1);
    Refresh();
}

void TutorialWindow::ChooseForGame(host::Prefs& prefs) {
    if (prefs.HasKey("tutorialShown")) {
        shown = false;
    } else {
        prefs.SetInt("tutorialShown", 1);
        firstTimeTutorial = true;
        shown = true;
        page = 0;
        Refresh();
    }
}

bool TutorialWindow::Show(bool show) {
    shown = show;
    if (show) {
        page = 0;
        Refresh();
    }
    view_writes::Window(elements.tutorialWindow, show);
    // The flag is cleared by the first close, so closing again returns false and the caller is
    // told just once.
    if (show || !firstTimeTutorial) return false;
    firstTimeTutorial = false;
    return true;
}

int TutorialWindow::Pages() const {
    // Rounds up: 7 rules give (7 + 2) / 3 = 3 pages. No rules still give 1, so the clamps on
    // `page` never get an upper bound below 0.
    return std::max(1, static_cast<int>((rules.size() + kRulesPerPage - 1) / kRulesPerPage));
}

void TutorialWindow::Turn(int pages) {
    page = std::clamp(page + pages, 0, Pages() - 1);
    Refresh();
}

void TutorialWindow::Draw() { view_writes::Window(elements.tutorialWindow, shown); }

void TutorialWindow::Refresh() {
    for (size_t i = 0; i < kRulesPerPage; ++i) {
        const size_t at = static_cast<size_t>(page) * kRulesPerPage + i;
        const bool used = at < rules.size();
        view_writes::SetText(elements.rules[i], used ? rules[at] : std::string());
        view_writes::SetShown(elements.bullets[i], used);
    }
    const int pages = Pages();
    view_writes::SetText(elements.pageText,
                         std::to_string(page + 1) + " / " + std::to_string(pages));
    view_writes::SetShown(elements.pageText, pages > 1);
    view_writes::SetShown(elements.previous, page > 0);
    view_writes::SetShown(elements.next, page + 1 < pages);
}
