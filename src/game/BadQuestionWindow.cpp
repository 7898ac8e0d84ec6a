/*
 * Keeps the player's comment in a string of its own and ties it to an input field on the screen.
 * Typing flows from the field to the string through the callback set in Bind, and Refresh carries
 * changes made in code, such as the clearing in Show, back to the field.
 */
#include "game/BadQuestionWindow.h"

#include "game/ViewWrites.h"
#include "host/layout.h"

void BadQuestionWindow::Bind(host::Binder& b) {
    elements.badQuestWindowAnimator = b.BindAnimator("badQuestWindow");
    elements.commentField = b.Bind<host::InputField>("commentField");
    if (elements.commentField) {
        // The callback holds this, so the window must stay at its address while the field can
        // still call it.
        elements.commentField->onValueChanged = [this](const std::string& text) {
            commentField = text;
        };
    }
}

void BadQuestionWindow::Show(bool show) {
    if (show) commentField.clear();
    shown = show;
    view_writes::Window(elements.badQuestWindowAnimator, show);
}

void BadQuestionWindow::LoadLangValues(const Localisation& loc, bool lato) {
    if (!elements.commentField) return;
    std::string hint = loc.GetLocalisedValue("comment");
    // An empty translation leaves the placeholder the field already has.
    if (!hint.empty()) elements.commentField->placeholder = hint;
    elements.commentField->font = lato ? host::Font::LatoRegular : host::Font::MontserratMedium;
}

void BadQuestionWindow::Refresh() {
    // Text the player typed is already in the string, so the field is written just when the two
    // differ.
    if (elements.commentField && elements.commentField->Text() != commentField)
        elements.commentField->SetText(commentField);
}
