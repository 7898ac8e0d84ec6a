#pragma once
// The game's own cross-promotion: the full-screen sudoku card that takes a turn in the
// end-of-game advertisement rotation, and three small cards that other screens show one of
// at random. The close button of the full-screen card becomes pressable after 5 seconds and
// the card closes itself after 30. The fields below are what the cards show; the screens
// bind them to their elements.

#include <nlohmann/json_fwd.hpp>
#include <string>

#include "host/component.h"
#include "host/routines.h"

class AdvertismentLogic : public host::Component {
 public:
    static AdvertismentLogic* _instance;

    // Settings keys of the promoted apps' store package ids.
    static constexpr std::string_view kSudokuKey = "promotion.sudokuPackageId";
    static constexpr std::string_view kTangramKey = "promotion.tangramPackageId";
    static constexpr std::string_view kPhotoPuzzleKey = "promotion.photoPuzzlePackageId";
    static constexpr std::string_view kPhotoPuzzleRuKey = "promotion.photoPuzzlePackageIdRU";

    bool adObjectPhotoPuzzle = false;
    bool adObjectSudoku = false;
    bool adObjectTangram = false;
    bool adInterstitialObjectSudoku = false;
    bool interstitialCloseButton = false;  // pressable

    std::string adTextPhotoPuzzle, adTitleTextPhotoPuzzle, playTextPhotoPuzzle;
    std::string adTextSudoku, adTitleTextSudoku, playTextSudoku;
    std::string adTextTangram, adTitleTextTangram, playTextTangram;
    std::string adInterstitialTextSudoku, adInterstitialTitleTextSudoku;
    std::string timerCloseTextSudoku;
    std::string timerInterstitialTextSudoku;

    host::RoutineHandle closeButtonRoutine;
    host::RoutineHandle interstitialRoutine;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void OnDestroy() override;
    void WriteState(nlohmann::json& out) const override;

    void ShowInterstitial();
    void HideInterstitial();
    void ChooseAdvertisment(bool showPhotoPuzzle);
    void HideAdvertisment();
    void OpenUrlSudoku();
    void OpenUrlTangram();
    void OpenUrlPhotoPuzzle();
    void LoadAdvertisment();
    void LoadLangValue();
    void StopCloseButtonTimer();
    void StopInterstitialTimer();

 private:
    host::Routine CloseButtonCountdown();
    host::Routine InterstitialCountdown();
    void OpenStorePage(std::string_view packageKey);
};
