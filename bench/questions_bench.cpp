// The question bank as a player meets it: parsing an edition's database when the game
// starts, and the pick by difficulty behind every question dealt.
//
// Loads are timed beside a plain read of the same file, so the figure that matters (how
// much the parse adds to getting the bytes off the disk) does not depend on the machine.
// Memory is measured by a counting allocator (peak while parsing) and by mallinfo2 (what
// the parsed bank keeps), both against the records' own size.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <new>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "BenchFolder.h"
#include "host/log.h"
#include "host/random.h"
#include "host/scene.h"
#include "platform/desktop/SqlitePrefs.h"
#include "platform/testing/MemoryPrefs.h"
#include "platform/testing/ScriptedRandom.h"
#include "platform/testing/TestHost.h"
#include "questions/Quest.h"
#include "questions/QuestionsHolder.h"
#include "questions/ScanningPick.h"

// --- counting allocator ---
//
// Every operator new of the program goes through here. Counting is off unless a
// measurement turns it on, so the timed loops pay one untaken branch per allocation.

namespace {

std::atomic<bool> gCounting{false};
std::atomic<int64_t> gLive{0};
std::atomic<int64_t> gPeak{0};

void* Counted(void* p) {
    if (p && gCounting.load(std::memory_order_relaxed)) {
        const int64_t now = gLive.fetch_add(static_cast<int64_t>(malloc_usable_size(p)),
                                            std::memory_order_relaxed) +
                            static_cast<int64_t>(malloc_usable_size(p));
        int64_t peak = gPeak.load(std::memory_order_relaxed);
        while (now > peak && !gPeak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
        }
    }
    return p;
}

void Uncounted(void* p) {
    if (p && gCounting.load(std::memory_order_relaxed))
        gLive.fetch_sub(static_cast<int64_t>(malloc_usable_size(p)), std::memory_order_relaxed);
    std::free(p);
}

void* Allocate(std::size_t n) { return Counted(std::malloc(n ? n : 1)); }

void* AllocateAligned(std::size_t n, std::align_val_t al) {
    const auto a = static_cast<std::size_t>(al);
    const std::size_t rounded = (std::max<std::size_t>(n, 1) + a - 1) / a * a;
    return Counted(std::aligned_alloc(a, rounded));
}

// Heap bytes allocated and not yet freed while `fn` ran: the highest point and the end.
struct HeapUse {
    int64_t peak = 0;
    int64_t kept = 0;
};
template <class Fn>
HeapUse MeasureHeap(Fn&& fn) {
    gLive.store(0);
    gPeak.store(0);
    gCounting.store(true);
    fn();
    gCounting.store(false);
    return {gPeak.load(), gLive.load()};
}

}  // namespace

void* operator new(std::size_t n) {
    if (void* p = Allocate(n)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return Allocate(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return Allocate(n); }
void* operator new(std::size_t n, std::align_val_t a) {
    if (void* p = AllocateAligned(n, a)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n, std::align_val_t a) { return operator new(n, a); }
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return AllocateAligned(n, a);
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return AllocateAligned(n, a);
}
void operator delete(void* p) noexcept { Uncounted(p); }
void operator delete[](void* p) noexcept { Uncounted(p); }
void operator delete(void* p, std::size_t) noexcept { Uncounted(p); }
void operator delete[](void* p, std::size_t) noexcept { Uncounted(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Uncounted(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Uncounted(p); }
void operator delete(void* p, std::align_val_t) noexcept { Uncounted(p); }
void operator delete[](void* p, std::align_val_t) noexcept { Uncounted(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { Uncounted(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { Uncounted(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { Uncounted(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { Uncounted(p); }

namespace {

constexpr int kQuestions = 600;  // 40 of each of the 15 difficulties

// A database shaped like the shipped ones: texts of question length, answers in four
// scripts, records interleaved by difficulty, ids from 10000.
std::string MakeDatabase(int count) {
    QuestJson db;
    for (int i = 0; i < count; ++i) {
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
}

const std::string& Database() {
    static const std::string text = MakeDatabase(kQuestions);
    return text;
}

// The generated databases and the preferences file, removed at exit.
BenchFolder& Folder() {
    static BenchFolder folder("velquor-qbench");
    return folder;
}

// The file of a generated database of `count` questions, written once per run.
const std::string& GeneratedFile(int count) {
    static std::map<int, std::string> files;
    auto it = files.find(count);
    if (it != files.end()) return it->second;
    const std::string path = Folder().File("generated" + std::to_string(count) + ".json");
    std::ofstream(path, std::ios::binary) << MakeDatabase(count);
    return files.emplace(count, path).first->second;
}

// The whole file in a string, the way any loader has to start: one stat, one read.
bool ReadFile(const std::string& path, std::string& out) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const off_t size = ::lseek(fd, 0, SEEK_END);
    bool ok = size >= 0;
    if (ok) {
        out.resize(static_cast<size_t>(size));
        size_t done = 0;
        while (ok && done < out.size()) {
            const ssize_t n =
                ::pread(fd, out.data() + done, out.size() - done, static_cast<off_t>(done));
            ok = n > 0;
            if (ok) done += static_cast<size_t>(n);
        }
    }
    ::close(fd);
    return ok;
}

// What the records hold themselves: the record objects plus the heap blocks of the texts
// that do not fit in the string object.
int64_t OwnSize(const QuestJson& db) {
    int64_t bytes = 0;
    for (const auto& quest : db.questions) {
        bytes += static_cast<int64_t>(sizeof(Quest));
        for (const std::string* s :
             {&quest->q, &quest->a1, &quest->a2, &quest->a3, &quest->a4, &quest->p}) {
            const char* data = s->data();
            const bool inside = data >= reinterpret_cast<const char*>(s) &&
                                data < reinterpret_cast<const char*>(s + 1);
            if (!inside) bytes += static_cast<int64_t>(s->capacity() + 1);
        }
    }
    return bytes;
}

// The target of a load: at most this many times a plain read of the same file, in every
// repetition of the benchmark.
constexpr double kLoadTargetPerRaw = 15;

// Reading and parsing `path` against reading it alone, interleaved in every iteration so
// both see the same page cache and the same machine state. The reported time is the load;
// each repetition says whether its own load stayed within the target of its own reads.
void LoadBesideRawRead(benchmark::State& state, const std::string& path) {
    using Clock = std::chrono::steady_clock;
    double rawSeconds = 0;
    double loadSeconds = 0;
    double worstPerRaw = 0;
    size_t questions = 0;
    size_t bytes = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        std::string raw;
        if (!ReadFile(path, raw)) {
            state.SkipWithError("cannot read the database file");
            return;
        }
        benchmark::DoNotOptimize(raw.data());
        const auto t1 = Clock::now();
        std::string text;
        std::string error;
        std::optional<QuestJson> db;
        if (ReadFile(path, text)) db = QuestJson::Parse(text, error);
        benchmark::DoNotOptimize(db);
        const auto t2 = Clock::now();
        if (!db) {
            state.SkipWithError(("not parsed: " + error).c_str());
            return;
        }
        questions = db->questions.size();
        bytes = text.size();
        const double raw_s = std::chrono::duration<double>(t1 - t0).count();
        const double load_s = std::chrono::duration<double>(t2 - t1).count();
        rawSeconds += raw_s;
        loadSeconds += load_s;
        if (raw_s > 0) worstPerRaw = std::max(worstPerRaw, load_s / raw_s);
        state.SetIterationTime(load_s);
    }
    const double n = static_cast<double>(state.iterations());
    const double perRaw = rawSeconds > 0 ? loadSeconds / rawSeconds : 0;
    state.counters["questions"] = static_cast<double>(questions);
    state.counters["file_MB"] = static_cast<double>(bytes) / 1e6;
    state.counters["raw_read_us"] = rawSeconds / n * 1e6;
    state.counters["load_us"] = loadSeconds / n * 1e6;
    // This repetition's loads over its own reads, and the worst single iteration.
    state.counters["load_per_raw"] = perRaw;
    state.counters["worst_iteration_per_raw"] = worstPerRaw;
    state.counters["target_per_raw"] = kLoadTargetPerRaw;
    state.counters["within_target"] = perRaw > 0 && perRaw <= kLoadTargetPerRaw ? 1 : 0;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));

    // Memory, once, outside the timed loop, on a heap trimmed first. load_peak is the heap's
    // highest point over a whole load as the game makes it: the file's text, which the loader
    // holds until the parse is done, the parser's buffers and the records as they grow.
    // parse_peak is the same with the text already read, so it leaves the text out. kept is
    // what the parsed bank holds after both are gone; records is the records' own size.
    malloc_trim(0);
    std::optional<QuestJson> db;
    std::string error;
    size_t textBytes = 0;
    const HeapUse load = MeasureHeap([&] {
        std::string text;
        if (ReadFile(path, text)) db = QuestJson::Parse(text, error);
        textBytes = text.capacity() + 1;
    });
    if (!db) return;
    db.reset();
    std::string text;
    ReadFile(path, text);
    malloc_trim(0);
    const size_t before = mallinfo2().uordblks;
    const HeapUse parse = MeasureHeap([&] { db = QuestJson::Parse(text, error); });
    const size_t after = mallinfo2().uordblks;
    if (!db) return;
    const int64_t own = OwnSize(*db);
    const double kept = static_cast<double>(after) - static_cast<double>(before);
    state.counters["records_MB"] = static_cast<double>(own) / 1e6;
    state.counters["kept_MB"] = kept / 1e6;
    state.counters["kept_per_records"] = kept / static_cast<double>(own);
    state.counters["text_MB"] = static_cast<double>(textBytes) / 1e6;
    state.counters["load_peak_MB"] = static_cast<double>(load.peak) / 1e6;
    state.counters["load_peak_per_records"] =
        static_cast<double>(load.peak) / static_cast<double>(own);
    state.counters["parse_peak_MB"] = static_cast<double>(parse.peak) / 1e6;
    state.counters["parse_peak_per_records"] =
        static_cast<double>(parse.peak) / static_cast<double>(own);
}

// The largest of the repetitions, beside the mean and the median: the target holds only if
// it holds in the worst repetition.
double Largest(const std::vector<double>& v) {
    return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}
double Smallest(const std::vector<double>& v) {
    return v.empty() ? 0 : *std::min_element(v.begin(), v.end());
}

void BM_LoadShippedEN(benchmark::State& state) {
    LoadBesideRawRead(state, std::string(VELQUOR_SOURCE_DATA_DIR) + "/Databases/EN.json");
}
BENCHMARK(BM_LoadShippedEN)
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime()
    ->Repetitions(5)
    ->ComputeStatistics("max", Largest)
    ->ComputeStatistics("min", Smallest);

void BM_LoadGenerated(benchmark::State& state) {
    LoadBesideRawRead(state, GeneratedFile(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_LoadGenerated)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Repetitions(5)
    ->ComputeStatistics("max", Largest)
    ->ComputeStatistics("min", Smallest);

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

// Read system calls made by this process so far (all threads), from /proc/self/io.
int64_t ReadCalls() {
    std::ifstream io("/proc/self/io");
    std::string name;
    int64_t value = 0;
    while (io >> name >> value)
        if (name == "syscr:") return value;
    return -1;
}

// The pick on the desktop store, every counter already present: the store was flushed with
// one counter per question and opened again, so each pick reads counters that came from the
// file. The read calls made during the timed loop show they are served from memory.
void PickWithStoredCounters(benchmark::State& state, int count) {
    host::Log::SetStderr(false);
    testing::TestHost t;
    t.NewScene("Game", [](host::Scene& s) { s.Add<QuestionsHolder>("QuestionsHolder"); });
    std::string text;
    std::string error;
    std::optional<QuestJson> db;
    if (ReadFile(GeneratedFile(count), text)) db = QuestJson::Parse(text, error);
    if (!db) {
        state.SkipWithError("the generated database did not load");
        host::Log::SetStderr(true);
        return;
    }
    QuestionsHolder::_instance->questions = std::move(*db);

    const std::string file = Folder().File("prefs" + std::to_string(count) + ".db");
    std::filesystem::remove(file);
    {
        desktop::SqlitePrefs writer(file);
        for (int i = 0; i < count; ++i) writer.SetInt("quest" + std::to_string(10000 + i), 1);
        if (!writer.Save()) {
            state.SkipWithError("the counters were not flushed");
            host::Log::SetStderr(true);
            return;
        }
    }
    desktop::SqlitePrefs prefs(file);
    if (!prefs.IsOpen() || prefs.GetInt("quest10000", 0) != 1) {
        state.SkipWithError("the counters did not come back from the file");
        host::Log::SetStderr(true);
        return;
    }
    t.Get().prefs = &prefs;
    host::PcgRandom random(1);  // the game's own source
    t.Get().random = &random;

    // The first pick after a load or a change of store groups the whole bank, reading each
    // counter once; it is timed on its own.
    const auto buildStart = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(QuestionsHolder::_instance->GetQuestionForDifficulty(15));
    const double firstPick =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - buildStart).count();

    int diff = 0;
    // Reading /proc/self/io is itself a read call or two; the back-to-back pair gives that.
    const int64_t probe = ReadCalls();
    const int64_t probeCost = ReadCalls() - probe;
    const int64_t readsBefore = ReadCalls();
    for (auto _ : state) {
        auto q = QuestionsHolder::_instance->GetQuestionForDifficulty(1 + diff++ % 15);
        benchmark::DoNotOptimize(q);
    }
    const int64_t readsAfter = ReadCalls();
    state.counters["questions"] = count;
    state.counters["per_difficulty"] = count / 15.0;
    state.counters["read_syscalls_in_loop"] =
        static_cast<double>(readsAfter - readsBefore - probeCost);
    state.counters["first_pick_ms"] = firstPick * 1e3;
    state.counters["target_us"] = 10;
    t.Get().prefs = t.prefs.get();
    t.Get().random = t.random.get();
    host::Log::SetStderr(true);
}

void BM_PickStoredCounters100k(benchmark::State& state) { PickWithStoredCounters(state, 100000); }

// The same pick on narrower paths of the shuffle's skipped draws: 16 is a processor with AVX2
// and no AVX-512, 0 one with neither (phones, older processors).
void BM_PickStoredCounters100kSkipWidth(benchmark::State& state) {
    const auto steps = static_cast<uint32_t>(state.range(0));
    host::Pcg32::LimitSkipWidth(steps);
    PickWithStoredCounters(state, 100000);
    host::Pcg32::LimitSkipWidth(32);
    state.counters["vector_width"] = steps;
}

// The pick walked over the store as it is defined, one counter lookup per question of the
// difficulty: what the index is measured against.
void BM_ScanningPickStoredCounters100k(benchmark::State& state) {
    host::Log::SetStderr(false);
    std::string text;
    std::string error;
    std::optional<QuestJson> db;
    if (ReadFile(GeneratedFile(100000), text)) db = QuestJson::Parse(text, error);
    if (!db) {
        state.SkipWithError("the generated database did not load");
        host::Log::SetStderr(true);
        return;
    }
    testing::MemoryPrefs prefs;
    for (int i = 0; i < 100000; ++i) prefs.SetInt("quest" + std::to_string(10000 + i), 1);
    host::PcgRandom random(1);
    int diff = 0;
    for (auto _ : state) {
        auto pick = bank_test::ScanningPick(db->questions, 1 + diff++ % 15, random, prefs);
        benchmark::DoNotOptimize(pick);
    }
    host::Log::SetStderr(true);
}
BENCHMARK(BM_ScanningPickStoredCounters100k)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PickStoredCounters100k)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PickStoredCounters100kSkipWidth)->Arg(16)->Arg(0)->Unit(benchmark::kMicrosecond);

void BM_PickStoredCounters100PerDifficulty(benchmark::State& state) {
    PickWithStoredCounters(state, 1500);
}
BENCHMARK(BM_PickStoredCounters100PerDifficulty)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
