#pragma once
// The question bank: the whole database of the edition in memory, dealt by difficulty
// (least-seen first, remembered across games), by day for the daily challenge, and by id
// for the duel side that receives the opponent's question.

#include <cstdint>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <vector>

#include "host/component.h"
#include "host/prefs.h"
#include "questions/Quest.h"
#include "questions/SeenIndex.h"

class LoadAssetBundles;

class QuestionsHolder : public host::Component {
 public:
    static QuestionsHolder* _instance;

    // Replaced by LoadQuestions or by assigning another database, which the picks notice, as
    // they notice `questions.questions` taking another buffer or length. Whoever changes
    // records' ids or difficulties, or puts other records in the places of the list, calls
    // QuestionsChanged() after.
    QuestJson questions;
    LoadAssetBundles* assetBunlesLoader = nullptr;
    // Kept for its name only: the picks are served from the seen index, so nothing fills it.
    // The state's "questionsForDiff" is the number of questions the last pick chose among.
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
    // The records of `questions` were edited in place: the next pick regroups them.
    void QuestionsChanged() { indexStale_ = true; }

 private:
    // The questions of `diff` in file order, with their counters, from an index that is
    // rebuilt when the bank, the store or its values were replaced; nullptr when none.
    const SeenIndex::Difficulty* Difficulty(int32_t diff);
    void ReportEmptyDifficulty(int32_t diff, const char* pick) const;
    void Count(host::Prefs& prefs, const Quest& quest, int64_t seen);

    SeenIndex index_;
    bool indexStale_ = true;
    uint64_t indexedGeneration_ = 0;  // the database indexed, its list's buffer and length
    const void* indexedList_ = nullptr;
    size_t indexedSize_ = 0;
    uint64_t watchedStore_ = 0;  // Serial() of the store watched, 0 for none
    std::shared_ptr<const host::Prefs::Watcher> watch_;
    bool counting_ = false;  // the store's news of our own write is already in the index
    size_t chosenAmong_ = 0;
};
