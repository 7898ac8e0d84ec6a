#include "questions/QuestionsHolder.h"

#include <algorithm>
#include <charconv>
#include <cstring>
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

// The name of a question's seen counter, "quest<id>". A pick reads one per question of the
// difficulty, so it is written into a buffer on the stack rather than built as a string.
class SeenKey {
 public:
    explicit SeenKey(const Quest& quest) {
        std::memcpy(text_, "quest", 5);
        const auto done = std::to_chars(text_ + 5, text_ + sizeof(text_), quest.id);
        size_ = static_cast<size_t>(done.ptr - text_);
    }
    operator std::string_view() const { return {text_, size_}; }

 private:
    char text_[5 + 11];  // "quest" and the longest int32_t, "-2147483648"
    size_t size_ = 0;
};

std::string Edition() {
    return Localisation::_instance ? Localisation::_instance->curLang : std::string("(none)");
}

}  // namespace

QuestionsHolder* QuestionsHolder::_instance = nullptr;

void QuestionsHolder::Awake() {
    if (_instance && _instance != this) {
        Destroy();
        return;
    }
    _instance = this;
    questionsForDiff.clear();
}

void QuestionsHolder::OnEnable() {
    if (_instance != this) return;
    Localisation::LangChange.Subscribe(this, [this] { LoadQuestions(); });
}

void QuestionsHolder::OnDisable() { Localisation::LangChange.Unsubscribe(this); }

void QuestionsHolder::OnDestroy() {
    Localisation::LangChange.Unsubscribe(this);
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
    questions = std::move(*parsed);
    questionsForDiff.clear();
    host::Log::Info(kTag, "Loaded " + std::to_string(questions.questions.size()) +
                              " questions of edition " + code);
    return true;
}

std::shared_ptr<Quest> QuestionsHolder::GetQuestById(int32_t questId) const {
    for (const auto& quest : questions.questions)
        if (quest && quest->id == questId) return quest;
    return nullptr;
}

void QuestionsHolder::CollectDifficulty(int32_t diff) {
    questionsForDiff.clear();
    for (const auto& quest : questions.questions)
        if (quest && quest->d == diff) questionsForDiff.push_back(quest);
}

void QuestionsHolder::ReportEmptyDifficulty(int32_t diff, const char* pick) const {
    host::Log::Error(kTag, std::string(pick) + ": no questions of difficulty " +
                               std::to_string(diff) + " in edition " + Edition() + " (" +
                               std::to_string(questions.questions.size()) + " questions held)");
}

std::shared_ptr<Quest> QuestionsHolder::GetQuestionForDifficulty(int32_t diff) {
    CollectDifficulty(diff);
    const int n = static_cast<int>(questionsForDiff.size());
    if (n == 0) {
        ReportEmptyDifficulty(diff, "GetQuestionForDifficulty");
        return nullptr;
    }
    host::Random& random = *GetHost().random;
    for (int i = 0; i < n; ++i) {
        // A random source that strays outside [i, n) must not index past the list.
        const int j = std::clamp(random.Range(i, n), i, n - 1);
        std::swap(questionsForDiff[static_cast<size_t>(i)],
                  questionsForDiff[static_cast<size_t>(j)]);
    }

    host::Prefs& prefs = *GetHost().prefs;
    int m = 0;
    std::shared_ptr<Quest> candidate;
    // One store lookup per question in the usual case: the sentinel default only costs a
    // second look when the counter is absent, not a number, or really holds the sentinel.
    constexpr int kUnset = std::numeric_limits<int>::min();
    for (const auto& quest : questionsForDiff) {
        const SeenKey key(*quest);
        int v = prefs.GetInt(key, kUnset);
        if (v == kUnset) {
            if (!prefs.HasKey(key)) {
                prefs.SetInt(key, 1);
                return quest;
            }
            v = prefs.GetInt(key);
        }
        if (m == 0 || v < m) {
            m = v;
            candidate = quest;
        }
    }
    // A counter at the top of the range stays there rather than wrapping round.
    prefs.SetInt(SeenKey(*candidate), m == std::numeric_limits<int>::max() ? m : m + 1);
    host::Log::Debug(kTag, "Every question of difficulty " + std::to_string(diff) +
                               " has been seen in edition " + Edition());
    if (MainAnalytics::_instance) MainAnalytics::_instance->SendSeenAllQuestions(diff);
    return candidate;
}

std::shared_ptr<Quest> QuestionsHolder::GetDailyQuestionForDifficulty(int32_t diff, int32_t dayNo) {
    CollectDifficulty(diff);
    const int n = static_cast<int>(questionsForDiff.size());
    if (n == 0) {
        ReportEmptyDifficulty(diff, "GetDailyQuestionForDifficulty");
        return nullptr;
    }
    if (dayNo < 1) {
        host::Log::Error(kTag, "GetDailyQuestionForDifficulty: day number " +
                                   std::to_string(dayNo) +
                                   " is not a day of the year (difficulty " + std::to_string(diff) +
                                   ", edition " + Edition() + ")");
        return nullptr;
    }
    // The two branches do not join smoothly (day n gives the last, day n + 1 the second);
    // every device runs the same rule, which is all the daily challenge needs.
    if (n >= dayNo) return questionsForDiff[static_cast<size_t>(dayNo - 1)];
    return questionsForDiff[static_cast<size_t>(dayNo % n)];
}

void QuestionsHolder::WriteState(nlohmann::json& out) const {
    out["questions"] = questions.questions.size();
    out["questionsForDiff"] = questionsForDiff.size();
    out["assetBunlesLoader"] = assetBunlesLoader != nullptr;
}
