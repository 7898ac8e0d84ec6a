#pragma once
// The question bank: the whole database of the edition in memory, dealt by difficulty
// (least-seen first, remembered across games), by day for the daily challenge, and by id
// for the duel side that receives the opponent's question.

#include <cstdint>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <vector>

#include "host/component.h"
#include "questions/Quest.h"

class LoadAssetBundles;

class QuestionsHolder : public host::Component {
 public:
    static QuestionsHolder* _instance;

    QuestJson questions;
    LoadAssetBundles* assetBunlesLoader = nullptr;
    std::vector<std::shared_ptr<Quest>> questionsForDiff;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void WriteState(nlohmann::json& out) const override;

    // Loads the database of the current edition, replacing the bank whole. On any failure
    // the bank keeps what it held (logged) and false is returned.
    bool LoadQuestions();

    // The first record in file order with this id; nullptr when there is none.
    std::shared_ptr<Quest> GetQuestById(int32_t questId) const;
    // A random question among the least-seen of difficulty `diff`; counts it as seen.
    // nullptr (logged) when the difficulty has no questions.
    std::shared_ptr<Quest> GetQuestionForDifficulty(int32_t diff);
    // The day's question of difficulty `diff`, the same on every device; touches no
    // counter. nullptr (logged) for an empty difficulty or a day number below 1.
    std::shared_ptr<Quest> GetDailyQuestionForDifficulty(int32_t diff, int32_t dayNo);

 private:
    // Refills questionsForDiff with the questions of `diff` in file order.
    void CollectDifficulty(int32_t diff);
    void ReportEmptyDifficulty(int32_t diff, const char* pick) const;
};
