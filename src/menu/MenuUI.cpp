/*
 * Draws the main menu from the preferences, the encrypted bank total, GameStats and the edition's
 * texts. Bind takes the widgets from the layout, Start fills in missing preferences and draws the
 * first rows, and each language change while the component is enabled redraws the rest through
 * LoadLangValue. The Load methods read the stored value back rather than taking it as an argument,
 * so a caller must write the preference first. Widgets that are null are skipped. Form messages
 * and the attempts count are also kept as strings, which WriteState reports with or without a
 * layout.
 */
#include "menu/MenuUI.h"

#include <nlohmann/json.hpp>

#include "engagement/AdsSingleton.h"
#include "host/animator.h"
#include "host/app.h"
#include "host/engine.h"
#include "host/host.h"
#include "host/layout.h"
#include "host/log.h"
#include "host/prefs.h"
#include "host/routines.h"
#include "host/scene.h"
#include "host/screen.h"
#include "host/secure_prefs.h"
#include "localisation/Localisation.h"
#include "menu/MainMenu.h"
#include "money/MoneyFormatter.h"
#include "progression/GameStats.h"

namespace {
constexpr const char* kTag = "MenuUI";
// The form fields' rim as the layout draws it, and the rim of a field left empty.
constexpr host::Color kFieldRim{156, 134, 255, 170};
constexpr host::Color kMissingRim{255, 92, 92, 255};

// The two trigger names are the ones the window animators share. A null animator is ignored, so
// the window methods can be called without a layout.
void Trigger(host::Animator* animator, bool show) {
    if (animator) animator->SetTrigger(show ? "Show" : "Hide");
}

// A field that was not bound reads as empty, so the form checks treat it as not filled in.
std::string FieldText(const host::InputField* field) {
    return field ? field->Text() : std::string();
}

void Clear(host::InputField* field) {
    if (field) field->SetText("");
}

// Montserrat has no Greek: in the editions whose labels use Lato, every text the menu writes
// takes the Lato face of the same weight, or it would show empty boxes.
host::Font EditionFont(host::Font designed) {
    // Medium becomes Lato Regular and every other Montserrat face Lato Bold. The Lato faces map to
    // themselves, so passing a label through again on each redraw changes nothing more.
    if (!Localisation::_instance ||
        Localisation::_instance->GetLabelFont() == host::Font::MontserratSemiBold)
        return designed;
    return designed == host::Font::MontserratMedium || designed == host::Font::LatoRegular
               ? host::Font::LatoRegular
               : host::Font::LatoBold;
}

// A switch row's on and off marks sit beside its label, named after it, so the state reads
// from a shape as well as from the words and colours.
void ShowSwitchMark(host::Label* label, bool on) {
    // For a label named "soundStateText" the marks are "soundStateTextOn" and "soundStateTextOff",
    // looked up under the same parent. Exactly one of the pair is active; a row that lacks a mark
    // goes without it.
    if (!label || !label->Parent()) return;
    if (host::Element* mark = label->Parent()->Find(label->Name() + "On")) mark->SetActive(on);
    if (host::Element* mark = label->Parent()->Find(label->Name() + "Off")) mark->SetActive(!on);
}

// Empty without a Localisation: LoadLangValue then leaves the flags as they are, and MaterialFor
// falls back to euroMat.
std::string CurrentCode() {
    return Localisation::_instance ? Localisation::_instance->curLang : std::string();
}
}  // namespace

void MenuUI::Start() {
    auto& host = GetHost();
    // A phone app closes from its back key or the system; the iPhone has no quitting at all.
    if (quitButton) quitButton->SetActive(host.app->GetPlatform() != host::Platform::IPhone);
    host::Prefs& prefs = *host.prefs;
    // Only absent keys get a default, so choices from earlier sessions stay. The other preferences
    // read here are not written; their readers supply the default themselves.
    if (!prefs.HasKey("sound")) prefs.SetString("sound", "on");
    if (!prefs.HasKey("timeMode")) prefs.SetString("timeMode", "unlimited");
    if (!prefs.HasKey("insurance")) prefs.SetInt("insurance", 0);
    prefs.Save();
    // The sleep timeout is handed to the app again at each start, since the preference records
    // only the choice.
    ApplyScreenSleep();
    LoadSound();
    LoadScreenSleepSetting();
    // The insurance, time mode, progress animation, bank and level are not drawn here;
    // LoadLangValue does that.
    SetAnimationVariantText();
    ShowDictionaryError();
}

void MenuUI::OnEnable() {
    // The subscription is keyed by this, which is how OnDisable finds it again. Without that
    // removal the event could call into a menu that no longer exists.
    Localisation::LangChange.Subscribe(this, [this] { LoadLangValue(); });
}

void MenuUI::OnDisable() { Localisation::LangChange.Unsubscribe(this); }

// With no Localisation every key gives an empty string, so callers need no check of their own, but
// their labels go blank.
std::string MenuUI::L(const char* key) const {
    return Localisation::_instance ? Localisation::_instance->GetLocalisedValue(key)
                                   : std::string();
}

// Keeps the weight the label was designed with and changes only the family where the edition needs
// it.
void MenuUI::SetLabel(host::Label* label, const std::string& text) {
    if (!label) return;
    label->SetText(text);
    label->font = EditionFont(label->font);
}

// Unlike SetLabel, this replaces the designed face with the edition's label font, whatever its
// weight, and asks for a redraw.
void MenuUI::SetSwitchLabel(host::Label* label, const std::string& text) {
    if (!label) return;
    label->SetText(text);
    label->font = Localisation::_instance ? Localisation::_instance->GetLabelFont()
                                          : host::Font::MontserratSemiBold;
    host::MarkDrawDirty();
}

// Runs on every LangChange. Whatever shows a translated word must be redrawn from here, or it
// keeps the previous language until its own setting changes.
void MenuUI::LoadLangValue() {
    ++loadLangValueCalls;
    const std::string code = CurrentCode();
    if (!code.empty()) {
        const std::string flag = "FlagIcons/" + code;
        if (langFlag) langFlag->SetSprite(flag);
        if (langFlagSmall) langFlagSmall->SetSprite(flag);
    }
    LoadSound();
    LoadScreenSleepSetting();
    SetAnimationVariantText();
    LoadInsurance();
    LoadProgressAnimation();
    LoadTimeMode();
    ShowHighscore();
    ShowLevel();
    // Placeholders are set on the field directly, so they need the font swap that SetLabel does
    // for labels. The three wrong answers share one key.
    auto placeholder = [this](host::InputField* field, const char* key) {
        if (!field) return;
        field->placeholder = L(key);
        field->font = EditionFont(field->font);
    };
    placeholder(questField, "questionWord");
    placeholder(rightAnswerField, "rightAnswerWord");
    placeholder(wrongAnswer1Field, "wrongAnswerWord");
    placeholder(wrongAnswer2Field, "wrongAnswerWord");
    placeholder(wrongAnswer3Field, "wrongAnswerWord");
    placeholder(wasField, "whatsWrong");
    placeholder(shouldBeField, "shouldBe");
    const MoneyMaterial& material = MaterialFor(code);
    // The name is recorded for WriteState; the effect itself receives the palette, with its sprite
    // name cleared.
    moneyMaterial = material.name;
    if (moneyParticles) {
        moneyParticles->sprite.clear();
        moneyParticles->palette = material.palette;
    }
}

const MenuUI::MoneyMaterial& MenuUI::MaterialFor(const std::string& code) const {
    // The rows hold pointers to members, so the lookup returns this menu's own material and not a
    // copy. The reference is good for as long as the menu lives.
    const struct {
        const char* code;
        const MoneyMaterial MenuUI::*mat;
    } table[] = {{"RU", &MenuUI::rublesMat},  {"GB", &MenuUI::poundMat}, {"TRI", &MenuUI::liraMat},
                 {"BR", &MenuUI::bdollarMat}, {"PL", &MenuUI::zlotyMat}, {"RO", &MenuUI::leiMat},
                 {"HU", &MenuUI::florintMat}, {"VIE", &MenuUI::vieMat},  {"CZ", &MenuUI::czMat},
                 {"CO", &MenuUI::dollarMat},  {"EN", &MenuUI::dollarMat}};
    // "CO" and "EN" both give dollarMat. A code not in the table, the empty one included, ends at
    // euroMat, so a new edition needs a row only if it uses something else.
    for (const auto& row : table)
        if (code == row.code) return this->*row.mat;
    return euroMat;
}

void MenuUI::LoadSound() {
    // Only "off" silences: a missing or unfamiliar value counts as on.
    const bool on = GetHost().prefs->GetString("sound", "on") != "off";
    SetLabel(soundStateText, L(on ? "soundOn" : "soundOff"));
    ShowSwitchMark(soundStateText, on);
}

void MenuUI::LoadScreenSleepSetting() {
    // The stored "off" stands for the system's timeout, so the row's on mark is lit for the
    // opposite case, a screen that never sleeps.
    const bool system = GetHost().prefs->GetString("screenSleep", "off") == "off";
    SetLabel(sleepScreenText, L("screenSleepTimeout") + ": " + L(system ? "systemSet" : "never"));
    ShowSwitchMark(sleepScreenText, !system);
}

void MenuUI::ApplyScreenSleep() {
    const bool never = GetHost().prefs->GetString("screenSleep", "off") == "on";
    // -1 goes with the row's "never" and -2 with its "systemSet"; the two methods have to agree on
    // which stored value means which.
    GetHost().app->SetSleepTimeout(never ? -1 : -2);
}

void MenuUI::LoadInsurance() {
    // Stored as a number: 0 or nothing is off, anything else is on.
    const bool on = GetHost().prefs->GetInt("insurance", 0) != 0;
    SetSwitchLabel(insuranceText, L(on ? "insuranceOn" : "insuranceOff"));
    ShowSwitchMark(insuranceText, on);
}

void MenuUI::LoadTimeMode() {
    const bool unlimited = GetHost().prefs->GetString("timeMode", "unlimited") == "unlimited";
    SetSwitchLabel(timeModeText, L(unlimited ? "timeModeUnlimited" : "timeModeLimited"));
    // The on mark stands for the limit, so it is lit for "limited" and dark for the default,
    // "unlimited".
    ShowSwitchMark(timeModeText, !unlimited);
}

void MenuUI::LoadProgressAnimation() {
    // The default is 1 here, so a player who never touched the switch sees it as on.
    const bool on = GetHost().prefs->GetInt("progressAnimation", 1) != 0;
    SetSwitchLabel(progressAnimationText, L(on ? "progressAnimationOn" : "progressAnimationOff"));
    ShowSwitchMark(progressAnimationText, on);
}

void MenuUI::SetAnimationVariantText() {
    const std::string variant = GetHost().prefs->GetString("animation", "none");
    // A variant that is neither "snow" nor "confetti" is shown as none, with the off mark lit.
    const char* key = variant == "snow"       ? "snowAnimation"
                      : variant == "confetti" ? "confettiAnimation"
                                              : "noneAnimation";
    SetLabel(animationVariantText, L("animationWord") + ": " + L(key));
    ShowSwitchMark(animationVariantText, variant == "snow" || variant == "confetti");
}

void MenuUI::SwitchAnimationVariant() {
    host::Prefs& prefs = *GetHost().prefs;
    const std::string variant = prefs.GetString("animation", "none");
    // Goes round none, snow, confetti and back to none. An unfamiliar value also lands on none,
    // which brings it back into the cycle.
    prefs.SetString("animation", variant == "none"   ? "snow"
                                 : variant == "snow" ? "confetti"
                                                     : "none");
    prefs.Save();
    SetAnimationVariantText();
}

void MenuUI::ShowHighscore() {
    // Counted before any early return, so the number tells how often a redraw was asked for and
    // not how often an amount was shown.
    ++showHighscoreCalls;
    const host::SecurePrefs& secure = *GetHost().securePrefs;
    // A bank that could not be read is not 0: the notice above says why.
    if (!secure.Health().readable) {
        SetLabel(highScoreText, L("bank") + " " + kUnknownAmount);
        return;
    }
    // A readable store without the key is a bank that has earned nothing yet, so it is shown as a
    // formatted "0". The total stays text all the way to the formatter.
    const std::string bank = secure.GetString("newHighscore", "0");
    SetLabel(highScoreText, L("bank") + " " + MoneyFormatter::GetMoneyStringFromString(bank));
}

void MenuUI::ShowLevel() {
    ++showLevelCalls;
    GameStats* stats = GameStats::_instance;
    // Without statistics the level label and the bar keep what they showed before.
    if (!stats) return;
    SetLabel(levelText, L("level") + ": " + std::to_string(stats->GetCurrentLevel()));
    if (xpBar) xpBar->SetFillAmount(stats->GetXPPartValue());
}

void MenuUI::SetChallengeLifesText(int lifesNumber) {
    // The string is kept apart from the label, so WriteState can report the count even where no
    // label is bound.
    challengeLifesText = std::to_string(lifesNumber);
    SetLabel(challengeLifesLabel, challengeLifesText);
}

void MenuUI::Update() {
    // Whether a rewarded ad can be shown may change at any moment, so it is polled each frame.
    // SetActive is called only when the answer differs from the button's present state.
    const bool ready = AdsSingleton::_instance && AdsSingleton::_instance->CanShowRewardedAd();
    if (adAttemptsButton && adAttemptsButton->Active() != ready) adAttemptsButton->SetActive(ready);
}

void MenuUI::ShowNoAttemptsWindow(bool show) {
    // Set here as well as in Update, so the window does not open with the button in a stale state
    // for its first frame. The texts are rewritten on hiding too.
    if (adAttemptsButton)
        adAttemptsButton->SetActive(AdsSingleton::_instance &&
                                    AdsSingleton::_instance->CanShowRewardedAd());
    SetLabel(noAttemptsText, L("noAttemptsLeft"));
    SetLabel(closeText, L("closeLabel"));
    Trigger(noAttemptsWindow, show);
}

void MenuUI::WatchAdToGetAttempt() {
    // The window is put away first, whether or not there is an ad manager to play the video.
    ShowNoAttemptsWindow(false);
    if (AdsSingleton::_instance)
        AdsSingleton::_instance->ShowRewardedAdForAttempt();
    else
        host::Log::Error(kTag, "no ad manager for an attempt video");
}

void MenuUI::ShowLangMenu() {
    // Opening is refused once a game start has cleared canPress. HideLangMenu has no such check,
    // so an open list can be closed at any time.
    if (menuScript && !menuScript->canPress) return;
    Trigger(langAnimator, true);
}

void MenuUI::HideLangMenu() { Trigger(langAnimator, false); }

void MenuUI::ShowSettingsWindow(bool show) { Trigger(settingsWindowAnimator, show); }

void MenuUI::ShowGameModsWindow(bool show) { Trigger(gameModsWindowAnimator, show); }

void MenuUI::ShowSuggestQuestion(bool show) {
    // The form is emptied on opening, not on closing, so the texts do not vanish while the window
    // animates away. Rims and message are reset too, or the last attempt's marks would greet the
    // player.
    if (show) {
        for (host::InputField* f : {questField, rightAnswerField, wrongAnswer1Field,
                                    wrongAnswer2Field, wrongAnswer3Field})
            Clear(f);
        for (host::InputField* f : {questField, rightAnswerField, wrongAnswer1Field,
                                    wrongAnswer2Field, wrongAnswer3Field})
            if (f) f->outlineColor = kFieldRim;
        SetStatus(suggestStatus, suggestStatusText, "");
    }
    Trigger(suggestQuestWindowAnimator, show);
}

void MenuUI::ShowBadLocaleAlert(bool show) {
    if (show) {
        Clear(wasField);
        Clear(shouldBeField);
        for (host::InputField* f : {wasField, shouldBeField})
            if (f) f->outlineColor = kFieldRim;
        SetStatus(badLocaleStatus, badLocaleStatusText, "");
    }
    Trigger(badLocaleWindowAnimator, show);
}

// The record is the member string WriteState reports. It is written even when the label is null,
// and this is the one place that keeps the two in step.
void MenuUI::SetStatus(host::Label* label, std::string& record, const std::string& text) {
    record = text;
    SetLabel(label, text);
    host::MarkDrawDirty();
}

void MenuUI::MarkEmpty(std::initializer_list<host::InputField*> fields) {
    // Each rim is set either way, so a field filled in since the last attempt loses its red rim as
    // others gain theirs.
    for (host::InputField* f : fields)
        if (f) f->outlineColor = f->Text().empty() ? kMissingRim : kFieldRim;
    host::MarkDrawDirty();
}

void MenuUI::ShowSuggestMissing() {
    MarkEmpty(
        {questField, rightAnswerField, wrongAnswer1Field, wrongAnswer2Field, wrongAnswer3Field});
    SetStatus(suggestStatus, suggestStatusText, L("formMissing"));
}

void MenuUI::ShowSuggestSending() {
    suggestSending = true;
    // SubmitNewQuestion has already found every field filled, so this puts back the normal rims
    // after an earlier incomplete try.
    MarkEmpty(
        {questField, rightAnswerField, wrongAnswer1Field, wrongAnswer2Field, wrongAnswer3Field});
    // The button is disabled for the eye and the finger; the suggestSending flag is what stops the
    // action when it is called by name.
    if (suggestSend) suggestSend->SetInteractable(false);
    SetStatus(suggestStatus, suggestStatusText, L("sendingLabel"));
}

void MenuUI::ShowSuggestResult(bool sent) {
    // Undoes both locks of ShowSuggestSending, for either outcome. It also runs alone when there
    // is no web service client, where the locks were not set and clearing them changes nothing.
    suggestSending = false;
    if (suggestSend) suggestSend->SetInteractable(true);
    SetStatus(suggestStatus, suggestStatusText, L(sent ? "suggestSent" : "suggestNotSent"));
    // Sent, the thanks stays long enough to read and the form closes; not sent, it stays
    // open with the texts, to try again.
    if (sent) StartCoroutine(CloseSuggestAfterThanks());
}

host::Routine MenuUI::CloseSuggestAfterThanks() {
    // Suspends this routine only; the menu keeps running while the thanks is on screen.
    co_await host::WaitSeconds{kThanksSeconds};
    ShowSuggestQuestion(false);
}

void MenuUI::ShowBadLocaleMissing() {
    MarkEmpty({wasField, shouldBeField});
    SetStatus(badLocaleStatus, badLocaleStatusText, L("formMissing"));
}

// Quits without asking. BackAndQuit::Quit calls it once the player has confirmed, and the
// "MenuUI.ExitGame" action reaches it directly.
void MenuUI::ExitGame() { GetHost().app->Quit(); }

MenuUI::SuggestTexts MenuUI::SuggestFormTexts() const {
    // The values are matched by position, so their order must follow the members of SuggestTexts:
    // question, right answer, then the three wrong ones.
    return {FieldText(questField), FieldText(rightAnswerField), FieldText(wrongAnswer1Field),
            FieldText(wrongAnswer2Field), FieldText(wrongAnswer3Field)};
}

bool MenuUI::BadLocaleFilled() const {
    return !FieldText(wasField).empty() && !FieldText(shouldBeField).empty();
}

// With no dictionary every label would be blank, so the menu is covered by the reason instead.
void MenuUI::ShowDictionaryError() {
    if (!Localisation::_instance || Localisation::_instance->DictionaryError().empty()) return;
    host::Element& root = GetScene().Root();
    // The panel is looked up by name, so a second call does not stack another one over it.
    if (root.Find("dictionaryError")) return;
    auto& panel = root.Add<host::Image>("dictionaryError");
    // Anchors from 0 to 1 on both axes stretch the panel over the whole root.
    panel.anchorMin = {0, 0};
    panel.anchorMax = {1, 1};
    panel.shape = host::Shape::VerticalGradient;
    panel.gradientFill = true;
    panel.SetColor({42, 15, 92, 255});
    panel.color2 = {11, 20, 51, 255};
    // Taps stop at the panel, so the blank controls beneath it cannot be pressed.
    panel.blocksInput = true;
    auto& title = panel.Add<host::Label>("dictionaryErrorTitle");
    title.anchorMin = {0, 0};
    title.anchorMax = {1, 0};
    title.pivot = {0.5f, 0};
    title.position = {0, 600};
    // The width is relative to the stretched anchors: 160 less than the panel, 80 at each side
    // with the centred pivot. The title takes 600 to 740 vertically and the text starts at 780.
    title.size = {-160, 140};
    title.fontSize = 64;
    title.color = {255, 212, 106, 255};
    title.font = host::Font::LatoBold;
    // Written out in the code because there is no dictionary to take a translation from.
    title.SetText("Texts missing");
    auto& text = panel.Add<host::Label>("dictionaryErrorText");
    text.anchorMin = {0, 0};
    text.anchorMax = {1, 0};
    text.pivot = {0.5f, 0};
    text.position = {0, 780};
    text.size = {-160, 500};
    text.fontSize = 44;
    text.font = host::Font::LatoBold;
    text.SetText(Localisation::_instance->DictionaryError());
}

// The strings are the layout's element names, so a rename there must be repeated here. The
// switches' on and off marks are not bound: ShowSwitchMark finds them from the label's name.
void MenuUI::Bind(host::Binder& bind) {
    highScoreText = bind.Bind<host::Label>("highScoreText");
    levelText = bind.Bind<host::Label>("levelText");
    xpBar = bind.Bind<host::Image>("xpBar");
    langAnimator = bind.BindAnimator("langWindow");
    langFlag = bind.Bind<host::Image>("langFlag");
    langFlagSmall = bind.Bind<host::Image>("langFlagSmall");
    moneyParticles = bind.Bind<host::ParticleEffect>("moneyParticles");
    quitButton = bind.Bind<host::Button>("quitButton");
    soundStateText = bind.Bind<host::Label>("soundStateText");
    sleepScreenText = bind.Bind<host::Label>("sleepScreenText");
    insuranceText = bind.Bind<host::Label>("insuranceText");
    timeModeText = bind.Bind<host::Label>("timeModeText");
    progressAnimationText = bind.Bind<host::Label>("progressAnimationText");
    animationVariantText = bind.Bind<host::Label>("animationVariantText");
    badLocaleWindowAnimator = bind.BindAnimator("badLocaleWindow");
    wasField = bind.Bind<host::InputField>("wasField");
    shouldBeField = bind.Bind<host::InputField>("shouldBeField");
    // The element's name differs from the member's, since challengeLifesText is already the
    // recorded string. The close label below is another such case.
    challengeLifesLabel = bind.Bind<host::Label>("challengeLifesText");
    noAttemptsWindow = bind.BindAnimator("noAttemptsWindow");
    adAttemptsButton = bind.Bind<host::Button>("adAttemptsButton");
    noAttemptsText = bind.Bind<host::Label>("noAttemptsText");
    closeText = bind.Bind<host::Label>("noAttemptsCloseText");
    suggestQuestWindowAnimator = bind.BindAnimator("suggestQuestWindow");
    questField = bind.Bind<host::InputField>("questField");
    rightAnswerField = bind.Bind<host::InputField>("rightAnswerField");
    wrongAnswer1Field = bind.Bind<host::InputField>("wrongAnswer1Field");
    wrongAnswer2Field = bind.Bind<host::InputField>("wrongAnswer2Field");
    wrongAnswer3Field = bind.Bind<host::InputField>("wrongAnswer3Field");
    suggestStatus = bind.Bind<host::Label>("suggestStatus");
    suggestSend = bind.Bind<host::Button>("suggestSend");
    badLocaleStatus = bind.Bind<host::Label>("badLocaleStatus");
    settingsWindowAnimator = bind.BindAnimator("settingsWindow");
    gameModsWindowAnimator = bind.BindAnimator("gameModsWindow");
}

void MenuUI::RegisterActions(host::Engine& engine) {
    // Removes handlers registered earlier under this prefix, which captured the this of the menu
    // that registered them.
    engine.UnregisterActionsWithPrefix("MenuUI.");
    auto plain = [&](const char* name, void (MenuUI::*op)()) {
        engine.RegisterAction(std::string("MenuUI.") + name,
                              [this, op](const std::vector<std::string>&) { (this->*op)(); });
    };
    // An action with no argument means show, "true" means show, and any other word hides.
    // "MenuUI.ShowSettingsWindow(false)", which BackAndQuit uses to close the window, therefore
    // passes false.
    auto flag = [&](const char* name, void (MenuUI::*op)(bool)) {
        engine.RegisterAction(std::string("MenuUI.") + name,
                              [this, op](const std::vector<std::string>& a) {
                                  (this->*op)(a.empty() || a[0] == "true");
                              });
    };
    plain("SwitchAnimationVariant", &MenuUI::SwitchAnimationVariant);
    plain("WatchAdToGetAttempt", &MenuUI::WatchAdToGetAttempt);
    plain("ShowLangMenu", &MenuUI::ShowLangMenu);
    plain("HideLangMenu", &MenuUI::HideLangMenu);
    plain("ExitGame", &MenuUI::ExitGame);
    flag("ShowSettingsWindow", &MenuUI::ShowSettingsWindow);
    flag("ShowGameModsWindow", &MenuUI::ShowGameModsWindow);
    flag("ShowSuggestQuestion", &MenuUI::ShowSuggestQuestion);
    flag("ShowBadLocaleAlert", &MenuUI::ShowBadLocaleAlert);
    flag("ShowNoAttemptsWindow", &MenuUI::ShowNoAttemptsWindow);
}

void MenuUI::WriteState(nlohmann::json& out) const {
    // Plain members only, with no store or widget read, so writing the state does not disturb the
    // call counters it reports.
    out["challengeLifesText"] = challengeLifesText;
    out["moneyMaterial"] = moneyMaterial;
    out["suggestStatus"] = suggestStatusText;
    out["suggestSending"] = suggestSending;
    out["badLocaleStatus"] = badLocaleStatusText;
    out["loadLangValueCalls"] = loadLangValueCalls;
    out["showHighscoreCalls"] = showHighscoreCalls;
    out["showLevelCalls"] = showLevelCalls;
}
