#pragma once
// The main menu presenter: the bank and level lines, the settings labels, the daily
// attempts, the language list, the forms and the windows. It also keeps the last texts
// it was asked to show, so the game flow and the ads can be checked without a screen.

#include <initializer_list>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "game/MenuScreen.h"
#include "host/component.h"
#include "host/routines.h"
#include "host/screen.h"
#include "online/ProfileRestored.h"

namespace host {
class Animator;
class Binder;
class Engine;
}  // namespace host
class MainMenu;
class SoundControl;

class MenuUI : public host::Component, public MenuScreen, public ProfileRestored {
 public:
    // What the bank shows when the store could not be read.
    static constexpr const char* kUnknownAmount = "?";

    MainMenu* menuScript = nullptr;
    // Bank and level
    host::Label* highScoreText = nullptr;
    host::Label* levelText = nullptr;
    host::Image* xpBar = nullptr;
    // Language
    host::Animator* langAnimator = nullptr;
    host::Image* langFlag = nullptr;
    host::Image* langFlagSmall = nullptr;
    // The money effect and the look of its notes per currency: the note colours of each
    // country's paper money, so the shower reads as that money at a glance.
    struct MoneyMaterial {
        std::string name;
        std::vector<host::Color> palette;
    };
    host::ParticleEffect* moneyParticles = nullptr;
    MoneyMaterial dollarMat{"dollar", {{133, 187, 101, 255}, {196, 222, 170, 255}}};
    MoneyMaterial rublesMat{"rubles", {{74, 134, 184, 255}, {214, 96, 77, 255}}};
    MoneyMaterial euroMat{"euro", {{120, 170, 220, 255}, {238, 170, 84, 255}}};
    MoneyMaterial poundMat{"pound", {{146, 84, 168, 255}, {222, 110, 90, 255}}};
    MoneyMaterial liraMat{"lira", {{224, 122, 154, 255}, {120, 184, 120, 255}}};
    MoneyMaterial bdollarMat{"bdollar", {{92, 168, 190, 255}, {230, 196, 92, 255}}};
    MoneyMaterial zlotyMat{"zloty", {{176, 120, 90, 255}, {110, 150, 200, 255}}};
    MoneyMaterial leiMat{"lei", {{214, 120, 170, 255}, {140, 120, 210, 255}}};
    MoneyMaterial florintMat{"florint", {{206, 100, 84, 255}, {120, 170, 110, 255}}};
    MoneyMaterial vieMat{"vie", {{94, 170, 170, 255}, {228, 140, 160, 255}}};
    MoneyMaterial czMat{"cz", {{200, 140, 80, 255}, {120, 120, 200, 255}}};
    host::Button* quitButton = nullptr;
    // Setting labels
    host::Label* soundStateText = nullptr;
    host::Label* sleepScreenText = nullptr;
    host::Label* insuranceText = nullptr;
    host::Label* timeModeText = nullptr;
    host::Label* progressAnimationText = nullptr;
    host::Label* animationVariantText = nullptr;
    // The wrong-translation window
    host::Animator* badLocaleWindowAnimator = nullptr;
    host::InputField* wasField = nullptr;
    host::InputField* shouldBeField = nullptr;
    // The daily challenge
    host::Label* challengeLifesLabel = nullptr;
    host::Animator* noAttemptsWindow = nullptr;
    host::Button* adAttemptsButton = nullptr;
    host::Label* noAttemptsText = nullptr;
    host::Label* closeText = nullptr;
    // The suggest form
    host::Animator* suggestQuestWindowAnimator = nullptr;
    host::InputField* questField = nullptr;
    host::InputField* rightAnswerField = nullptr;
    host::InputField* wrongAnswer1Field = nullptr;
    host::InputField* wrongAnswer2Field = nullptr;
    host::InputField* wrongAnswer3Field = nullptr;
    // What the forms say: a field left empty, the suggestion on its way, sent or not.
    host::Label* suggestStatus = nullptr;
    host::Button* suggestSend = nullptr;
    host::Label* badLocaleStatus = nullptr;
    // Windows
    host::Animator* settingsWindowAnimator = nullptr;
    host::Animator* gameModsWindowAnimator = nullptr;
    SoundControl* soundScript = nullptr;

    // What was last shown, also without a screen.
    std::string challengeLifesText;
    std::string moneyMaterial;
    std::string suggestStatusText;
    std::string badLocaleStatusText;
    bool suggestSending = false;
    int loadLangValueCalls = 0;
    int showHighscoreCalls = 0;
    int showLevelCalls = 0;

    struct SuggestTexts {
        std::string quest, rightAnswer, wrong1, wrong2, wrong3;
    };

    void Start() override;
    // The watch-a-video button of the no-attempts window follows whether a video is loaded.
    void Update() override;
    void OnEnable() override;
    void OnDisable() override;
    void WriteState(nlohmann::json& out) const override;

    // Fetches the menu's elements by name; a missing one fails the scene build.
    void Bind(host::Binder& bind);
    void RegisterActions(host::Engine& engine);

    // Refreshes every text and value of the menu (language notice, return from a game).
    void LoadLangValue() override;
    void LoadSound();
    void LoadScreenSleepSetting();
    void LoadInsurance();
    void LoadTimeMode();
    void LoadProgressAnimation();
    void SetAnimationVariantText();
    void SwitchAnimationVariant();
    void ShowHighscore();
    void ShowLevel();
    void SetChallengeLifesText(int lifesNumber);
    void ShowNoAttemptsWindow(bool show);
    void WatchAdToGetAttempt();
    void ShowLangMenu();
    void HideLangMenu();
    void ShowSettingsWindow(bool show);
    void ShowGameModsWindow(bool show);
    void ShowSuggestQuestion(bool show);
    void ShowBadLocaleAlert(bool show);
    void ExitGame();
    // The forms' answers. A form with an empty field names it: the empty fields are ringed
    // in red and the status says to fill them in.
    void ShowSuggestMissing();
    void ShowSuggestSending();
    void ShowSuggestResult(bool sent);
    // How long the suggest form shows its thanks before it closes.
    static constexpr float kThanksSeconds = 1.5f;
    void ShowBadLocaleMissing();

    // The stored "screenSleep" choice, applied to the real screen.
    void ApplyScreenSleep();
    SuggestTexts SuggestFormTexts() const;
    bool BadLocaleFilled() const;
    // The look of the money effect's notes for an edition code.
    const MoneyMaterial& MaterialFor(const std::string& code) const;

 private:
    // The edition's text for a key (empty with no dictionary).
    std::string L(const char* key) const;
    // A switch label: its text and the edition's font rule.
    void SetSwitchLabel(host::Label* label, const std::string& text);
    void SetLabel(host::Label* label, const std::string& text);
    void ShowDictionaryError();
    host::Routine CloseSuggestAfterThanks();
    void SetStatus(host::Label* label, std::string& record, const std::string& text);
    // Rings the empty fields in red and the filled ones as the layout drew them.
    static void MarkEmpty(std::initializer_list<host::InputField*> fields);
};
