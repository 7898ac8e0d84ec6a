/*
 * Shows the achievement list with one row per entry, filled either from this device's counts or
 * from the games service. Reload chooses the source by the sign-in state: local counts fill the
 * rows at once, while the service answers through a callback that fills and draws them again.
 * FillTexts turns that state into strings and Draw copies the strings and flags to the bound
 * elements, so they run in that order after each change. Rows, icons, names and the statistics'
 * list share one index, and the window's state is kept even when no element is bound.
 */
#include "menu/AchievementsWindow.h"

#include <map>
#include <nlohmann/json.hpp>

#include "host/animator.h"
#include "host/engine.h"
#include "host/games_service.h"
#include "host/host.h"
#include "host/layout.h"
#include "host/log.h"
#include "host/screen.h"
#include "localisation/Localisation.h"
#include "money/MoneyFormatter.h"
#include "online/LeaderboardsGP.h"

namespace {
constexpr const char* kTag = "AchievementsWindow";

std::string L(const char* key) {
    return Localisation::_instance ? Localisation::_instance->GetLocalisedValue(key)
                                   : std::string();
}

// Replaces only the first "%d"; a text without one comes back unchanged. With the number 50,
// "Answer %d questions" becomes "Answer 50 questions".
std::string WithNumber(std::string text, const std::string& number) {
    const size_t at = text.find("%d");
    if (at != std::string::npos) text.replace(at, 2, number);
    return text;
}

constexpr host::Color kUnlockedIcon{255, 212, 106, 255};
constexpr host::Color kLockedIcon{201, 184, 255, 136};
constexpr host::Color kUnlockedText{244, 236, 255, 255};
constexpr host::Color kLockedText{220, 208, 255, 255};
}  // namespace

std::string AchievementsWindow::Describe(const GameStats::AchievementInfo& info) {
    using K = GameStats::AchievementKind;
    // The switch has no default: a kind without a case falls through to the empty text below.
    switch (info.kind) {
        case K::FirstAnswer:
            return L("achFirstAnswer");
        case K::WinGame:
            return L("achWinGame");
        case K::WinTwoGames:
            return L("achWinTwoGames");
        case K::RightAnswers:
            return WithNumber(L("achRightAnswers"), std::to_string(info.mark));
        case K::GamesPlayed:
            return WithNumber(L("achGamesPlayed"), std::to_string(info.mark));
        case K::LoseFiveOnStart:
            return L("achLoseFiveOnStart");
        case K::Bank:
            // The mark is an amount of money here, so it goes through the money formatter instead
            // of plain digits.
            return WithNumber(L("achBank"), MoneyFormatter::GetMoneyString(info.mark));
    }
    return {};
}

void AchievementsWindow::OnEnable() {
    // A language change rebuilds the words from the flags already held, without asking the games
    // service again.
    Localisation::LangChange.Subscribe(this, [this] {
        FillTexts();
        Draw();
    });
}

void AchievementsWindow::OnDisable() { Localisation::LangChange.Unsubscribe(this); }

void AchievementsWindow::Bind(host::Binder& bind) {
    elements.window = bind.BindAnimator("achievementsWindow");
    elements.summary = bind.Bind<host::Label>("achievementsSummary");
    elements.signInButton = bind.Bind<host::Button>("achievementsSignIn");
    elements.closeButton = bind.Bind<host::Button>("achievementsClose");
    for (size_t i = 0; i < kCount; ++i) {
        // Screen names count from 1 while the arrays count from 0, so index 0 binds "achIcon1" and
        // index 20 "achIcon21".
        elements.icons[i] = bind.Bind<host::Image>("achIcon" + std::to_string(i + 1));
        elements.names[i] = bind.Bind<host::Label>("achName" + std::to_string(i + 1));
    }
}

void AchievementsWindow::RegisterActions(host::Engine& engine) {
    engine.UnregisterActionsWithPrefix("AchievementsWindow.");
    engine.RegisterAction("AchievementsWindow.Show", [this](const std::vector<std::string>& a) {
        // Anything but "false" opens the window, a missing argument included.
        Show(a.empty() || a[0] != "false");
    });
    engine.RegisterAction("AchievementsWindow.SignIn",
                          [this](const std::vector<std::string>&) { SignIn(); });
}

// Reads signedIn and unlockedCount, so both must be settled before the call. The row names set
// here are also what the service callback uses to look up achievement ids.
void AchievementsWindow::FillTexts() {
    const auto& list = GameStats::AchievementList();
    for (size_t i = 0; i < kCount; ++i) {
        rows[i].name = std::string(list[i].name);
        rows[i].text = Describe(list[i]);
    }
    // With 3 unlocked the summary reads "3 / 21"; signed out, the invitation to sign in takes its
    // place.
    summaryText = signedIn ? std::to_string(unlockedCount) + " / " + std::to_string(kCount)
                           : L("achievementsSignIn");
}

void AchievementsWindow::Show(bool show) {
    shown = show;
    // Reloading before the trigger gives the window current content as it opens, and each opening
    // asks for the state anew.
    if (show) Reload();
    if (elements.window) elements.window->SetTrigger(show ? "Show" : "Hide");
}

void AchievementsWindow::SignIn() {
    if (!boards) {
        host::Log::Error(kTag, "no games-service bridge to sign in with");
        return;
    }
    boards->LogIn();
}

void AchievementsWindow::Reload() {
    host::GamesService& service = *GetHost().gamesService;
    signedIn = service.IsAuthenticated();
    // Results of the previous load are dropped first, so an old error or success is not taken for
    // this one's.
    loaded = false;
    loadError.clear();
    unlockedCount = 0;
    if (!signedIn) {
        const auto& list = GameStats::AchievementList();
        for (size_t i = 0; i < kCount; ++i) {
            // Without statistics every row counts as locked. Local counts give no partial progress
            // here, only 100 or 0.
            rows[i].unlocked = stats && stats->Reached(list[i]);
            rows[i].percent = rows[i].unlocked ? 100.0 : 0.0;
            if (rows[i].unlocked) ++unlockedCount;
        }
    }
    FillTexts();
    Draw();
    if (!signedIn) return;
    // The callback may run after this window is gone. It holds a weak pointer to alive_, which is
    // destroyed with the window, and must test it before touching any member.
    service.LoadAchievements(
        [this, alive = std::weak_ptr<bool>(alive_)](const host::AchievementsResult& result) {
            if (alive.expired()) return;
            if (!result.success) {
                loadError = result.error;
                host::Log::Warning(kTag, "the achievements could not be read: " + result.error);
                return;
            }
            std::map<std::string, double> progress;
            // The unlocked flag outranks the percentage: an entry marked unlocked at 40 percent is
            // stored as 100. If an id appears twice, the last entry wins.
            for (const host::AchievementProgress& a : result.achievements)
                progress[a.achievementId] = a.unlocked ? 100.0 : a.percent;
            // Counted afresh from the service's answer, so the total matches the rows set in this
            // loop.
            unlockedCount = 0;
            for (Row& row : rows) {
                const std::string& id = stats ? stats->AchievementId(row.name) : std::string();
                // An empty id skips the search, and an achievement absent from the answer gets 0
                // percent and stays locked.
                auto it = id.empty() ? progress.end() : progress.find(id);
                row.percent = it == progress.end() ? 0.0 : it->second;
                // Only full progress unlocks: 99.5 percent still shows as locked.
                row.unlocked = row.percent >= 100.0;
                if (row.unlocked) ++unlockedCount;
            }
            loaded = true;
            FillTexts();
            Draw();
        });
}

// Each element is tested for null on its own, so a screen that lacks some of them still draws the
// rest.
void AchievementsWindow::Draw() {
    for (size_t i = 0; i < kCount; ++i) {
        const bool on = rows[i].unlocked;
        if (host::Image* icon = elements.icons[i]) {
            // Shape as well as colour: a filled gold coin is won, a thin ring still to win.
            icon->shape = on ? host::Shape::Circle : host::Shape::Ring;
            icon->SetColor(on ? kUnlockedIcon : kLockedIcon);
        }
        if (host::Label* name = elements.names[i]) {
            name->SetText(rows[i].text);
            name->color = on ? kUnlockedText : kLockedText;
            if (Localisation::_instance) name->font = Localisation::_instance->GetLabelFont();
        }
    }
    if (elements.summary) {
        elements.summary->SetText(summaryText);
        if (Localisation::_instance)
            elements.summary->font = Localisation::_instance->GetLabelFont();
    }
    if (elements.signInButton) elements.signInButton->SetActive(!signedIn);
    // Alone, the close button takes the middle.
    if (elements.closeButton) {
        // The offset of 215 makes room for the sign-in button beside it; the position is written
        // only when it differs.
        const float x = signedIn ? 0.0f : 215.0f;
        if (elements.closeButton->position.x != x)
            elements.closeButton->SetPosition({x, elements.closeButton->position.y});
    }
    host::MarkDrawDirty();
}

void AchievementsWindow::WriteState(nlohmann::json& out) const {
    out["shown"] = shown;
    out["signedIn"] = signedIn;
    out["loaded"] = loaded;
    out["loadError"] = loadError;
    out["unlockedCount"] = unlockedCount;
    out["summary"] = summaryText;
    nlohmann::json list = nlohmann::json::array();
    for (const Row& row : rows)
        list.push_back({{"name", row.name},
                        {"text", row.text},
                        {"unlocked", row.unlocked},
                        {"percent", row.percent}});
    out["rows"] = list;
}
