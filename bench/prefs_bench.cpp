// What a preferences flush costs next to the cheapest durable write the disk allows (4 KiB
// and fdatasync in the same folder), and what the encrypted store adds to a read or a write.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchFolder.h"
#include "host/log.h"
#include "platform/desktop/SodiumSecurePrefs.h"
#include "platform/desktop/SqlitePrefs.h"

namespace {

// Times a preferences save after one or a thousand changed keys beside a bare 4 KiB write with
// fdatasync, then reads, writes and opening of the encrypted store layered on the plain one. The
// benchmarks put their files in one shared folder object, created on first use, so the disk
// figures come from the same place. Setup such as filling a store runs before each timed loop.
// main raises the log threshold first, then runs whatever the BENCHMARK lines registered.
BenchFolder& Folder() {
    static BenchFolder folder;
    return folder;
}

constexpr const char* kPass = "Bench-Phrase!";
constexpr const char* kSalt = "bench-salt";

void BM_RawWrite4KiBFdatasync(benchmark::State& state) {
    int fd =
        ::open(Folder().File("raw.bin").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        state.SkipWithError("cannot create the file");
        return;
    }
    std::vector<char> page(4096, 'x');
    int round = 0;
    for (auto _ : state) {
        // The first byte differs from the previous round's, so each write carries changed data.
        // Writing at offset 0 keeps the file at 4096 bytes after the first round.
        page[0] = static_cast<char>(++round);
        if (::pwrite(fd, page.data(), page.size(), 0) != static_cast<ssize_t>(page.size()) ||
            ::fdatasync(fd) != 0) {
            state.SkipWithError("write failed");
            break;
        }
    }
    ::close(fd);
}
BENCHMARK(BM_RawWrite4KiBFdatasync)->Unit(benchmark::kMicrosecond)->UseRealTime();

void FlushKeys(benchmark::State& state, const std::string& file) {
    const int count = static_cast<int>(state.range(0));
    // The library may call this function several times while it settles on an iteration count, so
    // a file left by an earlier call is removed first.
    std::filesystem::remove(Folder().File(file));
    desktop::SqlitePrefs prefs(Folder().File(file));
    std::vector<std::string> keys;
    for (int k = 0; k < count; ++k) keys.push_back("key " + std::to_string(k));
    // The file already holds the keys, as after the first day of play.
    for (const std::string& key : keys) prefs.SetInt(key, 0);
    prefs.Save();

    // The keys were stored as 0 and rounds count from 1, so every SetInt in the loop changes its
    // key's value.
    int round = 0;
    for (auto _ : state) {
        ++round;
        for (const std::string& key : keys) prefs.SetInt(key, round);
        if (!prefs.Save()) {
            state.SkipWithError("flush failed");
            break;
        }
    }
    // Counts keys rather than saves: 50 iterations with 1000 keys report 50000 items.
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_FlushDirtyKeys(benchmark::State& state) {
    FlushKeys(state, "flush-" + std::to_string(state.range(0)) + ".db");
}
BENCHMARK(BM_FlushDirtyKeys)->Arg(1)->Arg(1000)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The order of the members matters: secure is built on plain, so plain must be constructed first
// and destroyed last.
struct SecureBench {
    desktop::SqlitePrefs plain{Folder().File("secure.db")};
    desktop::SodiumSecurePrefs secure{plain, desktop::SodiumSecurePrefs::Stretch::Minimum};
    SecureBench() { secure.Open(kPass, kSalt); }
};

void BM_SecureGetInt(benchmark::State& state) {
    SecureBench b;
    b.secure.SetInt("money", 123456);
    for (auto _ : state) benchmark::DoNotOptimize(b.secure.GetInt("money"));
}
BENCHMARK(BM_SecureGetInt)->Unit(benchmark::kMicrosecond);

void BM_SecureSetInt(benchmark::State& state) {
    SecureBench b;
    int round = 0;
    for (auto _ : state) b.secure.SetInt("money", ++round);
}
BENCHMARK(BM_SecureSetInt)->Unit(benchmark::kMicrosecond);

// Once per start, with the game's own limits.
void BM_SecureOpenInteractive(benchmark::State& state) {
    desktop::SqlitePrefs plain(Folder().File("open.db"));
    for (auto _ : state) {
        // A new object each round makes every Open start from an unopened store, while the plain
        // store beneath stays open.
        desktop::SodiumSecurePrefs secure(plain);
        benchmark::DoNotOptimize(secure.Open(kPass, kSalt));
    }
}
BENCHMARK(BM_SecureOpenInteractive)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    host::Log::SetMinimumLevel(host::LogLevel::Warning);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
