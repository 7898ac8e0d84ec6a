#pragma once
// The client of the game's own small web service: question reports, suggested questions,
// the player's rating data and reads of it. Every request is fire-and-forget: a routine
// waits for it on the frame loop, logs the outcome and keeps nothing, so the game never
// waits for the service and plays on when it is down. The event hooks are deliberately
// empty: the game calls them at the matching moments and nothing listens yet.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/component.h"
#include "host/http.h"
#include "host/routines.h"

class MainAnalytics : public host::Component {
 public:
    // Response records of the rating reads; every member arrives as a JSON string.
    struct PlayerDataId {
        std::string id, playerId, nickname, xp, wonMoney, money, level, dateUpdated;
    };
    struct PlayerDataScore {
        std::string nickname, wonMoney, level;
    };
    struct PlayersJSON {
        std::vector<PlayerDataId> getData;
        std::vector<PlayerDataScore> getScores;
    };
    // False when the text is not a JSON object whose lists hold objects.
    static bool ParsePlayersJSON(std::string_view text, PlayersJSON& out);

    // The fixed text the question report carries as "version" (not the app's version:
    // the service groups its reports by it).
    static constexpr std::string_view kReportVersion = "1.2.3.7";
    static constexpr std::string_view kBaseAddressKey = "web.baseAddress";

    static MainAnalytics* _instance;

    void Awake() override;
    void OnDestroy() override;
    void WriteState(nlohmann::json& out) const override;

    void SendBadQuestion(const std::string& comment, int questionId);
    void SuggestQuestion(const std::string& quest, const std::string& rightAnswer,
                         const std::string& wrongAnswer1, const std::string& wrongAnswer2,
                         const std::string& wrongAnswer3,
                         std::function<void(bool reached)> done = {});
    void SetPlayerData(const std::string& playerId, const std::string& nickname);
    void GetPlayerData(const std::string& playerId);
    void GetPlayersData(int startPlace, int limitPlaces, const std::string& scoresType,
                        const std::string& timestamp);

    void QuestLiked(int questId, bool like);
    void SendQuestionPassed(int questionNo);
    void SendUsedClue(const std::string& clue);
    void SendSeenAllQuestions(int diff);
    void SendGameModeStart(const std::string& gameMode);
    void SendShareFb();
    void SendEnterApp();

    // The level of the rating upload. The scene wires it to GameStats; unset, the level is
    // derived from the stored "xp" by the same curve.
    std::function<int()> currentLevel;

    // Base address + fixed path, set when the component is created; empty while no base
    // address is configured, and then nothing is sent.
    std::string sendQuestURL;
    std::string getQuestURL;
    std::string suggestQuestURL;
    std::string getScoresURL;
    std::string setPlayerDataURL;
    std::string getPlayerDataURL;

    // Level = max(1, floor(sqrt(xp) / 5)) in 32-bit floats; a bad text counts as the
    // starting "25".
    static int LevelFromXp(std::string_view xp);

 private:
    enum class Outcome { FormUpload, RatingUpload, PlayerDataRead, ScoreListRead, FeedbackRead };

    friend struct MainAnalyticsProbe;  // the tests reach the private feedback read

    void GetData();
    // False when the request cannot be sent: no address (logged), or the component is ending.
    bool CanSend(const std::string& url, std::string_view what) const;
    // `chunked` unset leaves the transfer mode at the transport's default.
    // `done`, when set, is told whether the request reached the service.
    // `bearer`, when set, goes as "Authorization: Bearer <bearer>" (never logged).
    void Send(Outcome outcome, std::string url, host::Form form, bool post,
              std::optional<bool> chunked, std::string scoresType = {},
              std::function<void(bool reached)> done = {}, std::string bearer = {});
    host::Routine Exchange(Outcome outcome, std::string url, host::Form form, bool post,
                           std::optional<bool> chunked, std::string scoresType,
                           std::function<void(bool reached)> done, std::string bearer);
    static void HandleOutcome(Outcome outcome, const host::WebRequest& request,
                              const std::string& scoresType);

    std::string baseAddress_;
};
