// The question bank as a player meets it: parsing an edition's database when the game
// starts, and the pick by difficulty behind every question dealt.

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <string>

#include "host/log.h"
#include "host/scene.h"
#include "platform/testing/MemoryPrefs.h"
#include "platform/testing/TestHost.h"
#include "questions/Quest.h"
#include "questions/QuestionsHolder.h"

namespace {

constexpr int kQuestions = 600;  // 40 of each of the 15 difficulties

// A database shaped like the shipped ones: texts of question length, answers in four
// scripts, records interleaved by difficulty.
const std::string& Database() {
    static const std::string text = [] {
        QuestJson db;
        for (int i = 0; i < kQuestions; ++i) {
            auto q = std::make_shared<Quest>();
            q->id = 10000 + i;
            q->q = "Question number " + std::to_string(i) +
                   ": which of these answers is the right one, and how sure are you about it?";
            q->a1 = "Answer one " + std::to_string(i);
            q->a2 = "Réponse deux";
            q->a3 = "Ответ три";
            q->a4 = "Απάντηση τέσσερα";
            q->d = 1 + i % 15;
            q->c = 1 + i % 4;
            q->p = std::to_string(10 + i % 90);
            db.questions.push_back(std::move(q));
        }
        return db.ToJson();
    }();
    return text;
}

void BM_ParseDatabase(benchmark::State& state) {
    const std::string& text = Database();
    for (auto _ : state) {
        std::string error;
        auto db = QuestJson::Parse(text, error);
        benchmark::DoNotOptimize(db);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ParseDatabase)->Unit(benchmark::kMicrosecond);

// The same text through the general JSON reader, for comparison.
void BM_ParseDatabaseGeneralReader(benchmark::State& state) {
    const std::string& text = Database();
    for (auto _ : state) {
        nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
        benchmark::DoNotOptimize(doc);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ParseDatabaseGeneralReader)->Unit(benchmark::kMicrosecond);

struct Bank {
    Bank() {
        host::Log::SetStderr(false);
        t.NewScene("Game", [](host::Scene& s) { s.Add<QuestionsHolder>("QuestionsHolder"); });
        std::string error;
        QuestionsHolder::_instance->questions = *QuestJson::Parse(Database(), error);
    }
    ~Bank() { host::Log::SetStderr(true); }
    testing::TestHost t;
};

// A player deep into the game: every question has been dealt, so each pick walks the
// whole difficulty and bumps one counter.
void BM_PickByDifficulty(benchmark::State& state) {
    Bank bank;
    for (int i = 0; i < kQuestions; ++i)
        bank.t.prefs->SetInt("quest" + std::to_string(10000 + i), 1);
    int diff = 0;
    for (auto _ : state) {
        auto q = QuestionsHolder::_instance->GetQuestionForDifficulty(1 + diff++ % 15);
        benchmark::DoNotOptimize(q);
    }
}
BENCHMARK(BM_PickByDifficulty)->Unit(benchmark::kMicrosecond);

void BM_DailyPick(benchmark::State& state) {
    Bank bank;
    int day = 0;
    for (auto _ : state) {
        auto q =
            QuestionsHolder::_instance->GetDailyQuestionForDifficulty(1 + day % 15, 1 + day % 366);
        ++day;
        benchmark::DoNotOptimize(q);
    }
}
BENCHMARK(BM_DailyPick)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
