#pragma once
// The bad-question window: the player says what is wrong with the question in a comment
// field, which GameLogic sends with the report. GameUI owns it.

#include <string>

class Localisation;

namespace host {
class Animator;
class Binder;
class InputField;
}  // namespace host

class BadQuestionWindow {
 public:
    struct Elements {
        host::Animator* badQuestWindowAnimator = nullptr;
        host::InputField* commentField = nullptr;
    };
    Elements elements;

    bool shown = false;
    std::string commentField;  // what the player wrote

    void Bind(host::Binder& binder);
    // Opening empties the comment field.
    void Show(bool show);
    // The field's hint in the edition's words and its face in the edition's font family.
    void LoadLangValues(const Localisation& loc, bool lato);
    void Refresh();
};
