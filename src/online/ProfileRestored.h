#pragma once
// A restored backup reaches the menu through this: the menu refreshes its labels (the bank
// and the level). The menu implements it; with no menu wired, None() does nothing.

class ProfileRestored {
 public:
    virtual ~ProfileRestored() = default;
    virtual void LoadLangValue() = 0;

    static ProfileRestored& None();
};
