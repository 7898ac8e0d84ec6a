#pragma once
// The menu as the game screen sees it: when the game screen closes, the menu under it
// refreshes its labels (the bank, the level, the attempts). The menu implements this.

class MenuScreen {
 public:
    virtual ~MenuScreen() = default;
    virtual void LoadLangValue() = 0;

    // A menu that is not there.
    static MenuScreen& None();
};
