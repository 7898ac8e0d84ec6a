#pragma once
// Sharing a picture of the screen: the menu, a question, a game's result and a duel's result
// each have a share button. The top of the screen, down to 100 design units below an edge
// element, is drawn with the game's title band and the invitation to download it, written
// as "shared img.png" in the cache folder and handed to the share sheet with a text and the
// store link. Sharing a game's result pays a bonus of 100,000 into the bank and the wallet,
// at most once in seven days.

#include <chrono>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/clock.h"
#include "host/component.h"
#include "host/routines.h"

namespace host {
class Binder;
class Button;
class Element;
class Engine;
class Image;
class Label;
}  // namespace host

class ShareSingleton : public host::Component {
 public:
    static ShareSingleton* _instance;

    static constexpr int64_t kBonus = 100000;
    static constexpr const char* kBonusKey = "sharedforbonus";
    static constexpr const char* kPictureName = "shared img.png";
    static constexpr float kDesignHeight = 1920;
    static constexpr float kDesignWidth = 1080;
    // How far below the edge the capture reaches, in design units.
    static constexpr float kMargin = 100;
    static constexpr std::chrono::hours kBonusEvery{7 * 24};

    enum class Flow { Menu, Question, Result, MpResult };
    struct FlowPlan {
        const char* operation;  // "ShareFromMenu"
        float parentYPos;       // design units upwards
        bool minusHeight;       // true: the element's upper edge; false: its lower edge
        const char* textKey;    // the localised line before the store link; null: link alone
        bool paysBonus;
    };
    static const FlowPlan& PlanOf(Flow flow);

    // The next result share pays the bonus.
    bool shareForBonus = false;
    // What the screen shows, also without one.
    std::string shareLabel;  // the result's share button: "shareForBonus" or "share"
    std::string noticeText;  // the notice when nothing could take a share
    bool noticeShown = false;
    bool buttonsShown = false;  // the share buttons: only where sharing works
    // The last capture: its file, its rows and the text handed on.
    std::string lastPicture;
    int32_t lastRows = 0;
    std::string lastText;

    struct Elements {
        host::Element* ourCanvas = nullptr;  // the scene's root
        host::Element* downloadNowObj = nullptr;
        host::Image* downloadNowImage = nullptr;
        host::Label* storeBadgeText = nullptr;
        host::Element* titleImageRect = nullptr;
        host::Element* newGameButtonRectTrans = nullptr;
        host::Element* answerButtonRectTrans = nullptr;
        host::Element* mainMenuButtonRectTrans = nullptr;
        host::Element* leaderbordButtonRectTrans = nullptr;
        host::Element* bonusObj = nullptr;
        host::Label* shareText = nullptr;
        host::Button* notice = nullptr;
        host::Label* noticeLabel = nullptr;
        std::vector<host::Button*> shareButtons;
    };
    Elements elements;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void WriteState(nlohmann::json& out) const override;

    // Its own layout "share" (the title band, the invitation and the notice), and the share
    // buttons and edge elements of the menu, the game screen and the duel's result.
    void Bind(host::Binder& bind);
    void BindMenu(host::Binder& bind);
    void BindGame(host::Binder& bind);
    void BindDuel(host::Binder& bind);
    void RegisterActions(host::Engine& engine);

    void ShareFromMenu();
    void ShareQuestion();
    void ShareResult();
    void ShareMpResult();
    void CheckForBonus();
    void ShareOption(bool canbeShared);
    void HideNotice();

    // The capture's height in pixels of a picture `pixelHeight` high: down to kMargin design
    // units below the element's upper (`minusHeight`) or lower edge, raised by `parentYPos`.
    // Places the title band at that edge.
    int32_t GetScreenshotHeight(host::Element* targetRectTrans, float parentYPos, bool minusHeight);
    // The arithmetic alone: the edge `edgeFromTop` design units below the top of the frame,
    // snapped to the picture's pixels, then the rows down to kMargin below it.
    static int32_t CaptureRows(float edgeFromTop, int pixelHeight);

    // The store link, and each flow's text before it.
    std::string StoreLink() const;
    std::string ShareText(Flow flow) const;
    // Whether the bonus is on offer, given the last bonus's stored text.
    static bool BonusDue(const std::optional<std::string>& stored, host::TimePoint now,
                         int offsetMinutes);

 private:
    void Share(Flow flow);
    host::Routine CaptureAndShare(Flow flow);
    void PayBonus();
    void ShowNotice(std::string_view key);
    void ShowButtons();
    host::Element* EdgeOf(Flow flow) const;
    static std::string L(std::string_view key);

    host::RoutineHandle capture_;
    bool capturing_ = false;
};
