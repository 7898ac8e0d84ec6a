#include "engagement/ShareSingleton.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <nlohmann/json.hpp>

#include "host/engine.h"
#include "host/host.h"
#include "host/layout.h"
#include "host/log.h"
#include "host/prefs.h"
#include "host/save_batch.h"
#include "host/screen.h"
#include "host/secure_prefs.h"
#include "host/settings.h"
#include "host/share.h"
#include "localisation/Localisation.h"
#include "online/LeaderboardsGP.h"
#include "progression/DailyRewardSingleton.h"
#include "progression/GameStats.h"
#include "progression/RateSingleton.h"

namespace {

constexpr const char* kTag = "ShareSingleton";

// Where the title band waits between captures: below the frame, as the band's place when
// it is not part of a picture.
constexpr float kTitleAway = 1920 + 1000;

}  // namespace

ShareSingleton* ShareSingleton::_instance = nullptr;

const ShareSingleton::FlowPlan& ShareSingleton::PlanOf(Flow flow) {
    static const FlowPlan kFlows[] = {
        {"ShareFromMenu", 0, true, "playNow", false},
        {"ShareQuestion", 0, false, "answerQuestion", false},
        {"ShareResult", 75, true, nullptr, true},
        {"ShareMpResult", 75, true, nullptr, false},
    };
    return kFlows[static_cast<int>(flow)];
}

void ShareSingleton::Awake() {
    if (_instance && _instance != this) {
        Destroy();
        return;
    }
    _instance = this;
}

void ShareSingleton::Start() {
    if (_instance != this) return;
    ShowButtons();
    ShareOption(false);
    Localisation::LangChange.Subscribe(this, [this] { ShareOption(shareForBonus); });
    Invoke("CheckForBonus", 1.0f, [this] { CheckForBonus(); });
}

void ShareSingleton::OnDestroy() {
    if (_instance != this) return;
    Localisation::LangChange.Unsubscribe(this);
    _instance = nullptr;
}

std::string ShareSingleton::L(std::string_view key) {
    if (!Localisation::_instance) return std::string(key);
    return Localisation::_instance->GetLocalisedValue(key);
}

void ShareSingleton::Bind(host::Binder& bind) {
    elements.titleImageRect = bind.Bind<host::Element>("titleImage");
    elements.downloadNowObj = bind.Bind<host::Element>("downloadNowObj");
    elements.downloadNowImage = bind.Bind<host::Image>("downloadNowImage");
    elements.storeBadgeText = bind.Bind<host::Label>("storeBadgeText");
    elements.notice = bind.Bind<host::Button>("shareNotice");
    elements.noticeLabel = bind.Bind<host::Label>("shareNoticeText");
    if (elements.titleImageRect) {
        elements.ourCanvas = elements.titleImageRect;
        while (elements.ourCanvas->Parent()) elements.ourCanvas = elements.ourCanvas->Parent();
        elements.titleImageRect->SetPosition({0, kTitleAway});
    }
}

void ShareSingleton::BindMenu(host::Binder& bind) {
    elements.newGameButtonRectTrans = bind.Bind<host::Element>("playButton");
    if (auto* b = bind.Bind<host::Button>("menuShareButton")) elements.shareButtons.push_back(b);
}

void ShareSingleton::BindGame(host::Binder& bind) {
    // The capture of a question reaches below the last answer.
    elements.answerButtonRectTrans = bind.Bind<host::Element>("answerDButton");
    elements.mainMenuButtonRectTrans = bind.Bind<host::Element>("resultToMenuButton");
    elements.bonusObj = bind.Bind<host::Element>("shareBonusMark");
    elements.shareText = bind.Bind<host::Label>("shareText");
    // The game screen's own share button follows the game screen (GameUI shows it).
    if (auto* b = bind.Bind<host::Button>("resultShareButton")) elements.shareButtons.push_back(b);
}

void ShareSingleton::BindDuel(host::Binder& bind) {
    elements.leaderbordButtonRectTrans = bind.Bind<host::Element>("mpResultClose");
    if (auto* b = bind.Bind<host::Button>("mpResultShareButton"))
        elements.shareButtons.push_back(b);
}

void ShareSingleton::RegisterActions(host::Engine& engine) {
    engine.UnregisterActionsWithPrefix("ShareSingleton.");
    const auto on = [&engine](const char* name, std::function<void()> fn) {
        engine.RegisterAction(name,
                              [fn = std::move(fn)](const std::vector<std::string>&) { fn(); });
    };
    on("ShareSingleton.ShareFromMenu", [this] { ShareFromMenu(); });
    on("ShareSingleton.ShareQuestion", [this] { ShareQuestion(); });
    on("ShareSingleton.ShareResult", [this] { ShareResult(); });
    on("ShareSingleton.ShareMpResult", [this] { ShareMpResult(); });
    on("ShareSingleton.HideNotice", [this] { HideNotice(); });
}

void ShareSingleton::ShowButtons() {
    buttonsShown = GetHost().share->IsAvailable();
    for (host::Button* b : elements.shareButtons) {
        b->SetActive(buttonsShown);
        b->SetInteractable(buttonsShown);
    }
    if (!buttonsShown) host::Log::Info(kTag, "this device cannot share: the share buttons hide");
}

bool ShareSingleton::BonusDue(const std::optional<std::string>& stored, host::TimePoint now,
                              int offsetMinutes) {
    if (!stored) return true;
    // ISO 8601 in UTC since it is written so; a local date-time of an older store reads too.
    const std::optional<host::TimePoint> last =
        DailyRewardSingleton::ParseRewardTime(*stored, offsetMinutes);
    if (!last) {
        host::Log::Error(kTag, "stored \"" + std::string(kBonusKey) + "\" cannot be read: \"" +
                                   *stored + "\"; the bonus is on offer");
        return true;
    }
    return now - *last >= kBonusEvery;
}

void ShareSingleton::CheckForBonus() {
    const host::SecurePrefs& secure = *GetHost().securePrefs;
    std::optional<std::string> stored;
    if (secure.HasKey(kBonusKey)) stored = secure.GetString(kBonusKey);
    ShareOption(BonusDue(stored, GetHost().clock->UtcNow(), GetHost().clock->LocalOffsetMinutes()));
}

void ShareSingleton::ShareOption(bool canbeShared) {
    shareForBonus = canbeShared;
    shareLabel = L(canbeShared ? "shareForBonus" : "share");
    if (elements.bonusObj) elements.bonusObj->SetActive(canbeShared);
    if (elements.shareText) {
        elements.shareText->SetText(shareLabel);
        if (Localisation::_instance)
            elements.shareText->font = Localisation::_instance->GetLabelFont();
    }
}

std::string ShareSingleton::StoreLink() const {
    const std::string prefix = GetHost().settings->Get("edition.storeWebPrefix");
    if (RateSingleton::_instance) return prefix + RateSingleton::_instance->GetAndroidAppId();
    std::string id = GetHost().settings->Get("edition.packageIdPrefix");
    for (char c : GetHost().prefs->GetString("language"))
        id += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return prefix + id;
}

std::string ShareSingleton::ShareText(Flow flow) const {
    const FlowPlan& plan = PlanOf(flow);
    if (!plan.textKey) return StoreLink();
    return L(plan.textKey) + "\n" + StoreLink();
}

int32_t ShareSingleton::CaptureRows(float edgeFromTop, int pixelHeight) {
    const double scale = pixelHeight / double(kDesignHeight);
    const double snapped = std::round(edgeFromTop * scale) / scale;
    const double rows = std::trunc(scale * (snapped + kMargin));
    return static_cast<int32_t>(std::clamp(rows, 0.0, double(pixelHeight)));
}

int32_t ShareSingleton::GetScreenshotHeight(host::Element* targetRectTrans, float parentYPos,
                                            bool minusHeight) {
    if (!targetRectTrans) return 0;
    const host::Rect r = targetRectTrans->WorldRect();
    const float edge = (minusHeight ? r.y : r.y + r.h) - parentYPos;
    if (elements.titleImageRect) elements.titleImageRect->SetPosition({0, edge});
    const host::Rect view = GetHost().screen->Viewport();
    const int height = view.h >= 1 ? static_cast<int>(std::lround(view.h)) : int(kDesignHeight);
    return CaptureRows(edge, height);
}

host::Element* ShareSingleton::EdgeOf(Flow flow) const {
    switch (flow) {
        case Flow::Menu:
            return elements.newGameButtonRectTrans;
        case Flow::Question:
            return elements.answerButtonRectTrans;
        case Flow::Result:
            return elements.mainMenuButtonRectTrans;
        case Flow::MpResult:
            return elements.leaderbordButtonRectTrans;
    }
    return nullptr;
}

void ShareSingleton::ShareFromMenu() { Share(Flow::Menu); }
void ShareSingleton::ShareQuestion() { Share(Flow::Question); }
void ShareSingleton::ShareResult() { Share(Flow::Result); }
void ShareSingleton::ShareMpResult() { Share(Flow::MpResult); }

void ShareSingleton::Share(Flow flow) {
    if (capturing_) {
        host::Log::Warning(
            kTag, std::string(PlanOf(flow).operation) + ": a picture is being taken already");
        return;
    }
    capturing_ = true;
    capture_ = StartCoroutine(CaptureAndShare(flow));
}

void ShareSingleton::PayBonus() {
    ShareOption(false);
    host::SecurePrefs& secure = *GetHost().securePrefs;
    int64_t bank = 0;
    {
        // The time of the bonus, the bank and the wallet reach the disk together: a bonus is
        // never paid twice in a week, nor lost.
        host::SaveBatch batch(GetHost());
        secure.SetString(kBonusKey, host::FormatIso8601(GetHost().clock->UtcNow()));
        bank = GameStats::PayPrize(secure, kBonus);
        secure.Save();
        if (!batch.End()) host::Log::Error(kTag, "the share bonus was not flushed");
    }
    host::Log::Info(kTag, "share bonus of " + std::to_string(kBonus) + " paid");
    if (GameStats::_instance) GameStats::_instance->CheckBank(bank);
    if (LeaderboardsGP::_instance) LeaderboardsGP::_instance->OnAddScoreToLeaderBorad(bank);
}

host::Routine ShareSingleton::CaptureAndShare(Flow flow) {
    const FlowPlan& plan = PlanOf(flow);
    if (plan.paysBonus && shareForBonus) PayBonus();
    host::Share& share = *GetHost().share;
    host::Element* edge = EdgeOf(flow);
    const std::string folder = share.IsAvailable() ? share.CacheFolder() : std::string();
    if (!share.IsAvailable() || folder.empty() || !edge || !elements.ourCanvas) {
        host::Log::Error(kTag, std::string(plan.operation) + ": " +
                                   (!share.IsAvailable() ? "this device cannot share"
                                    : folder.empty()     ? "there is no folder for the picture"
                                                         : "the screen to capture is missing"));
        ShowNotice("shareFailed");
        capturing_ = false;
        co_return;
    }
    // The picture is drawn from the finished frame, apart from the screen: the title band
    // and the invitation are in it and never in a frame the player sees.
    co_await host::EndOfFrame{};
    if (elements.storeBadgeText) {
        std::string address = GetHost().settings->Get("edition.storeWebPrefix");
        if (size_t scheme = address.find("://"); scheme != std::string::npos)
            address = address.substr(scheme + 3);
        address = address.substr(0, address.find('/'));
        if (!address.empty()) elements.storeBadgeText->SetText(address);
    }
    if (elements.downloadNowObj) elements.downloadNowObj->SetActive(true);
    if (elements.titleImageRect) elements.titleImageRect->SetActive(true);
    const int32_t rows = GetScreenshotHeight(edge, plan.parentYPos, plan.minusHeight);
    const host::Rect view = GetHost().screen->Viewport();
    const int width = view.w >= 1 ? static_cast<int>(std::lround(view.w)) : int(kDesignWidth);
    const int height = view.h >= 1 ? static_cast<int>(std::lround(view.h)) : int(kDesignHeight);
    const std::string path = folder + "/" + kPictureName;
    const bool written =
        GetHost().screen->SavePicture(*elements.ourCanvas, width, height, path, rows);
    if (elements.downloadNowObj) elements.downloadNowObj->SetActive(false);
    if (elements.titleImageRect) {
        elements.titleImageRect->SetActive(false);
        elements.titleImageRect->SetPosition({0, kTitleAway});
    }
    capturing_ = false;
    lastRows = rows;
    if (!written) {
        host::Log::Error(kTag, std::string(plan.operation) + ": the picture was not written");
        ShowNotice("shareFailed");
        co_return;
    }
    lastPicture = path;
    lastText = ShareText(flow);
    if (!share.ShareFile(path, L("velquor"), lastText)) {
        ShowNotice("shareFailed");
        co_return;
    }
    host::Log::Info(kTag,
                    std::string(plan.operation) + ": " + std::to_string(rows) + " rows shared");
}

void ShareSingleton::ShowNotice(std::string_view key) {
    noticeText = L(key);
    noticeShown = true;
    if (elements.noticeLabel) {
        elements.noticeLabel->SetText(noticeText);
        if (Localisation::_instance)
            elements.noticeLabel->font = Localisation::_instance->GetLabelFont();
    }
    if (elements.notice) elements.notice->SetActive(true);
    CancelInvoke("HideNotice");
    Invoke("HideNotice", 4.0f, [this] { HideNotice(); });
}

void ShareSingleton::HideNotice() {
    noticeShown = false;
    if (elements.notice) elements.notice->SetActive(false);
}

void ShareSingleton::WriteState(nlohmann::json& out) const {
    out["shareForBonus"] = shareForBonus;
    out["shareLabel"] = shareLabel;
    out["buttonsShown"] = buttonsShown;
    out["noticeShown"] = noticeShown;
    out["noticeText"] = noticeText;
    out["capturing"] = capturing_;
    out["lastPicture"] = lastPicture;
    out["lastRows"] = lastRows;
    out["lastText"] = lastText;
}
