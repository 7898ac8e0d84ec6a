/*
 * Keeps one edition's question database in memory and deals questions from it by difficulty, by
 * day or by id. A language change triggers a load, which swaps in the new database only after both
 * reading and parsing have succeeded. Picks by difficulty and by day go through a seen index that
 * is rebuilt lazily, on the next pick after something marked it stale or the list was found to
 * have changed. Dealing by difficulty also writes the new count to the preferences, whose watcher
 * feeds changes made elsewhere back into the index.
 */
#include "questions/QuestionsHolder.h"

#include <limits>
#include <nlohmann/json.hpp>
#include <string>

#include "host/host.h"
#include "host/log.h"
#include "host/prefs.h"
#include "host/random.h"
#include "localisation/Localisation.h"
#include "online/MainAnalytics.h"
#include "questions/LoadAssetBundles.h"

namespace {

constexpr std::string_view kTag = "QuestionsHolder";

// Used for log text only, so it gives a placeholder when there is no Localisation rather than
// failing.
std::string Edition() {
    return Localisation::_instance ? Localisation::_instance->curLang : std::string("(none)");
}

}  // namespace

QuestionsHolder* QuestionsHolder::_instance = nullptr;

void QuestionsHolder::Awake() {
    // The first instance to wake keeps the role; a later one destroys itself and leaves
    // `_instance` alone.
    if (_instance && _instance != this) {
        Destroy();
        return;
    }
    _instance = this;
}

void QuestionsHolder::OnEnable() {
    // A duplicate on its way out must not subscribe, or each language change would load the
    // database into it as well.
    if (_instance != this) return;
    Localisation::LangChange.Subscribe(this, [this] { LoadQuestions(); });
}

void QuestionsHolder::OnDisable() { Localisation::LangChange.Unsubscribe(this); }

void QuestionsHolder::OnDestroy() {
    Localisation::LangChange.Unsubscribe(this);
    // The check matters when a duplicate is destroyed: clearing the pointer regardless would cut
    // off the bank still in use.
    if (_instance == this) _instance = nullptr;
}

bool QuestionsHolder::LoadQuestions() {
    if (!Localisation::_instance) {
        host::Log::Error(kTag, "No Localisation: the edition of the questions is unknown");
        return false;
    }
    const std::string code = Localisation::_instance->curLang;
    const std::string package = LoadAssetBundles::QuestionPackageName(code);
    const std::string entry = LoadAssetBundles::QuestionEntryName(code);
    if (!assetBunlesLoader) {
        host::Log::Error(kTag, "No package loader: questions of edition " + code + " (package " +
                                   package + ", entry " + entry + ") not loaded");
        return false;
    }
    const std::string where =
        "package " + assetBunlesLoader->bundlesFolder + package + ", entry " + entry;
    std::optional<std::string> text = assetBunlesLoader->LoadQuestions(code);
    if (!text) {
        host::Log::Error(kTag, "Questions of edition " + code + " not loaded (" + where +
                                   "); keeping the " + std::to_string(questions.questions.size()) +
                                   " questions held");
        return false;
    }
    std::string error;
    std::optional<QuestJson> parsed = QuestJson::Parse(*text, error);
    if (!parsed) {
        host::Log::Error(kTag, "Questions of edition " + code + " not loaded (" + where +
                                   "): " + error + "; keeping the " +
                                   std::to_string(questions.questions.size()) + " questions held");
        return false;
    }
    // Records that a game still holds survive this, since the old list gives up only its own share
    // of them.
    questions = std::move(*parsed);
    indexStale_ = true;
    host::Log::Info(kTag, "Loaded " + std::to_string(questions.questions.size()) +
                              " questions of edition " + code);
    return true;
}

// A linear scan that bypasses the seen index, so it works on the current list even while the index
// is stale.
std::shared_ptr<Quest> QuestionsHolder::GetQuestById(int32_t questId) const {
    for (const auto& quest : questions.questions)
        if (quest && quest->id == questId) return quest;
    return nullptr;
}

// The result points into `index_`, so use it before anything that can regroup or rebuild the
// index, such as Count or another call to this method.
const SeenIndex::Difficulty* QuestionsHolder::Difficulty(int32_t diff) {
    host::Prefs& prefs = *GetHost().prefs;
    if (prefs.Serial() != watchedStore_) {
        // The watcher reads the store that told it; it lives no longer than this bank.
        watch_ = prefs.Watch("quest", [this, &prefs](std::string_view key) {
            // A stale index is about to be rebuilt from the store, so single updates to it would
            // be wasted. An empty key names no single counter and is taken as a change to the
            // whole store.
            if (counting_ || indexStale_) return;
            int32_t id = 0;
            if (key.empty())
                indexStale_ = true;
            else if (SeenIndex::Key::Parse(key, id))
                index_.Set(id, SeenIndex::Read(prefs, key));
        });
        watchedStore_ = prefs.Serial();
        indexStale_ = true;
    }
    const auto& list = questions.questions;
    // The generation catches an assigned database even if its buffer lands at the old address with
    // the old length; the buffer and length catch a list that was grown or shrunk in place.
    if (questions.Generation() != indexedGeneration_ || list.data() != indexedList_ ||
        list.size() != indexedSize_)
        indexStale_ = true;
    if (indexStale_) {
        index_.Build(list, prefs);
        indexedGeneration_ = questions.Generation();
        indexedList_ = list.data();
        indexedSize_ = list.size();
        indexStale_ = false;
    }
    return index_.Find(diff);
}

// The index is updated first, then the store is written with `counting_` raised so that the
// watcher skips this write. `seen` must fit an int, which both calls ensure.
void QuestionsHolder::Count(host::Prefs& prefs, const Quest& quest, int64_t seen) {
    index_.Set(quest.id, seen);
    counting_ = true;
    prefs.SetInt(SeenIndex::Key(quest.id), static_cast<int>(seen));
    counting_ = false;
}

void QuestionsHolder::ReportEmptyDifficulty(int32_t diff, const char* pick) const {
    host::Log::Error(kTag, std::string(pick) + ": no questions of difficulty " +
                               std::to_string(diff) + " in edition " + Edition() + " (" +
                               std::to_string(questions.questions.size()) + " questions held)");
}

std::shared_ptr<Quest> QuestionsHolder::GetQuestionForDifficulty(int32_t diff) {
    const SeenIndex::Difficulty* list = Difficulty(diff);
    chosenAmong_ = list ? list->quests.size() : 0;
    if (!list) {
        ReportEmptyDifficulty(diff, "GetQuestionForDifficulty");
        return nullptr;
    }
    const SeenIndex::Pick pick = index_.Choose(*list, *GetHost().random);
    // Copied out before counting: the count may regroup the list it came from.
    std::shared_ptr<Quest> quest = list->quests[pick.place];
    host::Prefs& prefs = *GetHost().prefs;
    // With no counter stored for the least-seen question, this is its first showing. Otherwise
    // even the least-seen one has a counter, so the whole difficulty has been dealt: with counters
    // 2, 3 and 2, one of the 2s becomes 3 and the event is sent, as it is on each later pick while
    // that holds.
    if (pick.least == SeenIndex::kAbsent) {
        Count(prefs, *quest, 1);
        return quest;
    }
    // A counter at the top of the range stays there rather than wrapping round.
    const int64_t m = pick.least;
    Count(prefs, *quest, m == std::numeric_limits<int>::max() ? m : m + 1);
    host::Log::Debug(kTag, "Every question of difficulty " + std::to_string(diff) +
                               " has been seen in edition " + Edition());
    if (MainAnalytics::_instance) MainAnalytics::_instance->SendSeenAllQuestions(diff);
    return quest;
}

std::shared_ptr<Quest> QuestionsHolder::GetDailyQuestionForDifficulty(int32_t diff, int32_t dayNo) {
    const SeenIndex::Difficulty* list = Difficulty(diff);
    chosenAmong_ = list ? list->quests.size() : 0;
    if (!list) {
        ReportEmptyDifficulty(diff, "GetDailyQuestionForDifficulty");
        return nullptr;
    }
    const auto n = static_cast<int>(list->quests.size());
    // Day numbers start at 1; a 0 would turn into index -1 below, which as a size_t is a huge one.
    if (dayNo < 1) {
        host::Log::Error(kTag, "GetDailyQuestionForDifficulty: day number " +
                                   std::to_string(dayNo) +
                                   " is not a day of the year (difficulty " + std::to_string(diff) +
                                   ", edition " + Edition() + ")");
        return nullptr;
    }
    // The two branches do not join smoothly (day n gives the last, day n + 1 the second);
    // every device runs the same rule, which is all the daily challenge needs.
    if (n >= dayNo) return list->quests[static_cast<size_t>(dayNo - 1)];
    // With 10 questions, day 3 takes index 2 by the branch above, while day 11 takes 11 % 10 = 1
    // and day 20 takes 0. The remainder keeps the index below n for any later day.
    return list->quests[static_cast<size_t>(dayNo % n)];
}

void QuestionsHolder::WriteState(nlohmann::json& out) const {
    out["questions"] = questions.questions.size();
    out["questionsForDiff"] = chosenAmong_;
    out["assetBunlesLoader"] = assetBunlesLoader != nullptr;
}
