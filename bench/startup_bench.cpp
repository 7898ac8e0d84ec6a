// Start-up: from launching the velquor process to its first drawn menu frame, as the
// automation console reports it (the answer to "frames 1" comes after that frame).

#include <benchmark/benchmark.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

// Each iteration launches a new process through a shell and times it up to its first line on
// stdout, so the shell's own start is included.
static void BM_StartupToFirstMenuFrame(benchmark::State& state) {
    fs::path dir =
        fs::temp_directory_path() / ("velquor-bench-startup-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    fs::path script = dir / "script.txt";
    std::ofstream(script) << "frames 1\nquit\n";
    // The iterations share one data folder, so later launches find whatever earlier ones left
    // there.
    std::string cmd = std::string(VELQUOR_BINARY) +
                      " --headless --virtual-time --seed 1 --data-dir '" + (dir / "data").string() +
                      "' --script '" + script.string() + "' 2>/dev/null";
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        FILE* p = popen(cmd.c_str(), "r");
        if (!p) {
            state.SkipWithError("cannot start velquor");
            // Leaving by break, not return, still reaches the folder removal below.
            break;
        }
        char line[4096];
        bool ok = fgets(line, sizeof line, p) != nullptr;
        auto firstFrame = std::chrono::steady_clock::now();
        // Reading on to end of file lets the process write its remaining output and quit before
        // pclose waits for it, outside the measured time.
        while (fgets(line, sizeof line, p)) {
        }
        pclose(p);
        if (!ok) {
            state.SkipWithError("velquor answered nothing");
            break;
        }
        // Manual time is in seconds: 0.25 is reported as 250 ms.
        state.SetIterationTime(std::chrono::duration<double>(firstFrame - start).count());
    }
    fs::remove_all(dir);
}
BENCHMARK(BM_StartupToFirstMenuFrame)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

BENCHMARK_MAIN();
