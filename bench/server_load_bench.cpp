// The server under load on the loopback: client threads send player reports (a login, then a
// statistics update and a user-data update with the login's session, as the game does after a
// game) to a real velquor-server in this process, on SQLite in a scratch folder and, when
// VELQUOR_TEST_POSTGRES names a PostgreSQL, on a fresh schema there. The same client loop runs
// against a cpp-httplib server of the same settings whose handler answers "{}" at once, in
// rounds taken turn about with the real server's, so both see the same machine load.
//
// Figures: requests per second and the 99th percentile latency of each, and the real server's
// rate as a share of the empty handler's. Targets: p99 under 20 ms, and at least 1/10 of the
// empty handler's rate on SQLite, 1/20 on PostgreSQL (a network round trip to the database per
// statement). Every loop is bounded: a fixed number of requests, and a time limit per round.

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "BenchFolder.h"
#include "core/ServerApp.h"
#include "core/ServerSettings.h"
#include "storage/Database.h"

namespace {

constexpr int kClients = 8;
constexpr int kReportsPerClient = 150;  // 3 requests each: 3,600 requests a round
constexpr int kRounds = 3;
constexpr auto kRoundLimit = std::chrono::seconds(60);
// The real server's pool is this size too: a kept-alive connection holds one of its threads.
constexpr int kServerThreads = 8;

struct RoundResult {
    double seconds = 0;
    std::vector<double> latenciesMs;
    int failures = 0;
};

// One player report after another from each client thread, to a server at `port`.
RoundResult RunRound(int port, int round, const std::string& tag) {
    RoundResult result;
    std::vector<std::vector<double>> latencies(kClients);
    std::atomic<int> failures{0};
    auto deadline = std::chrono::steady_clock::now() + kRoundLimit;
    auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c) {
        clients.emplace_back([&, c] {
            httplib::Client http("127.0.0.1", port);
            http.set_connection_timeout(5);
            http.set_read_timeout(5);
            http.set_write_timeout(5);
            auto& mine = latencies[c];
            mine.reserve(kReportsPerClient * 3);
            auto send = [&](const std::string& path, const nlohmann::json& body,
                            const std::string& token) -> std::string {
                httplib::Headers headers;
                if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
                auto t0 = std::chrono::steady_clock::now();
                auto r = http.Post(path, headers, body.dump(), "application/json");
                mine.push_back(
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                        .count());
                if (!r || r->status != 200) {
                    ++failures;
                    return {};
                }
                return r->body;
            };
            for (int i = 0; i < kReportsPerClient && std::chrono::steady_clock::now() < deadline;
                 ++i) {
                std::string device = tag + "-" + std::to_string(round) + "-" + std::to_string(c) +
                                     "-" + std::to_string(i);
                std::string answer =
                    send("/backend/login",
                         {{"deviceId", device}, {"createAccount", true}, {"titleId", "EN"}}, {});
                auto login = nlohmann::json::parse(answer, nullptr, false);
                std::string token = login.is_object() ? login.value("sessionToken", "") : "";
                send("/backend/statistics/update",
                     {{"statistics",
                       {{{"name", "gameswon"}, {"value", i}},
                        {{"name", "duelwins"}, {"value", c}}}}},
                     token);
                send("/backend/user-data/update",
                     {{"data", {{"moneywon", std::to_string(i * 1000)}, {"experience", "25"}}}},
                     token);
            }
        });
    }
    for (auto& t : clients) t.join();
    result.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (auto& l : latencies)
        result.latenciesMs.insert(result.latenciesMs.end(), l.begin(), l.end());
    result.failures = failures;
    return result;
}

double Percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    size_t index = static_cast<size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

// cpp-httplib with the real server's settings and a handler that does nothing.
class EmptyServer {
 public:
    EmptyServer() {
        http_.new_task_queue = [] { return new httplib::ThreadPool(kServerThreads); };
        http_.set_keep_alive_timeout(5);
        http_.set_read_timeout(10);
        http_.set_write_timeout(10);
        http_.set_tcp_nodelay(true);
        http_.Post(R"(/.*)", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("{}", "application/json; charset=utf-8");
        });
        port_ = http_.bind_to_any_port("127.0.0.1");
        // Bound and listening already: requests wait in the backlog until it accepts.
        thread_ = std::thread([this] { http_.listen_after_bind(); });
    }
    ~EmptyServer() {
        http_.stop();
        thread_.join();
    }
    int Port() const { return port_; }

 private:
    httplib::Server http_;
    int port_ = -1;
    std::thread thread_;
};

class RealServer {
 public:
    RealServer(const std::string& dataDir, const std::string& database) {
        server::ServerSettings settings;
        settings.Set("port", 0);
        settings.Set("dataDir", dataDir);
        settings.Set("threads", kServerThreads);
        settings.Set("accessLog", dataDir + "/access.log");
        if (!database.empty()) settings.Set("database", database);
        app_ = std::make_unique<server::ServerApp>(settings);
        if (!app_->Start(error_)) return;
        thread_ = std::thread([this] { app_->Serve(); });
        // The port is bound before Serve(): requests wait in the backlog until it accepts.
    }
    ~RealServer() {
        app_->Stop();
        if (thread_.joinable()) thread_.join();
    }
    int Port() const { return error_.empty() ? app_->Port() : -1; }
    const std::string& Error() const { return error_; }

 private:
    std::unique_ptr<server::ServerApp> app_;
    std::thread thread_;
    std::string error_;
};

// A schema of the PostgreSQL for one run, dropped with everything in it when the run ends.
class BenchSchema {
 public:
    BenchSchema() : base_(std::getenv("VELQUOR_TEST_POSTGRES")) {
        name_ = "bench" + std::to_string(::getpid());
    }
    ~BenchSchema() {
        try {
            auto db = server::Database::Open(base_, 1);
            db->Acquire()->Script("DROP SCHEMA IF EXISTS " + name_ + " CASCADE");
        } catch (const std::exception& e) {
            std::fprintf(stderr, "[server_load] could not drop the schema %s: %s\n", name_.c_str(),
                         e.what());
        }
    }
    BenchSchema(const BenchSchema&) = delete;
    BenchSchema& operator=(const BenchSchema&) = delete;
    std::string Address() const {
        return base_ + (base_.find('?') == std::string::npos ? "?" : "&") + "schema=" + name_;
    }

 private:
    std::string base_, name_;
};

void RunLoad(benchmark::State& state, const std::string& engine, double targetShare) {
    BenchFolder folder("velquor-bench-server");
    std::filesystem::create_directories(folder.File("data"));
    std::unique_ptr<BenchSchema> schema;
    std::string database;
    if (engine == "postgresql") {
        schema = std::make_unique<BenchSchema>();
        database = schema->Address();
    }
    for (auto _ : state) {
        RealServer real(folder.File("data"), database);
        if (real.Port() <= 0) {
            state.SkipWithError(("the server did not start: " + real.Error()).c_str());
            return;
        }
        EmptyServer empty;
        RoundResult realAll, emptyAll;
        for (int round = 0; round < kRounds; ++round) {
            for (bool isReal : {false, true}) {
                RoundResult r =
                    RunRound(isReal ? real.Port() : empty.Port(), round, isReal ? "real" : "empty");
                RoundResult& into = isReal ? realAll : emptyAll;
                into.seconds += r.seconds;
                into.failures += r.failures;
                into.latenciesMs.insert(into.latenciesMs.end(), r.latenciesMs.begin(),
                                        r.latenciesMs.end());
            }
        }
        if (realAll.failures || emptyAll.failures) {
            state.SkipWithError(("requests failed: " + std::to_string(realAll.failures) +
                                 " at the server, " + std::to_string(emptyAll.failures) +
                                 " at the empty handler")
                                    .c_str());
            return;
        }
        double realRate = static_cast<double>(realAll.latenciesMs.size()) / realAll.seconds;
        double emptyRate = static_cast<double>(emptyAll.latenciesMs.size()) / emptyAll.seconds;
        state.SetIterationTime(realAll.seconds);
        state.counters["requests"] = static_cast<double>(realAll.latenciesMs.size());
        state.counters["rps"] = realRate;
        state.counters["p50_ms"] = Percentile(realAll.latenciesMs, 0.50);
        state.counters["p99_ms"] = Percentile(realAll.latenciesMs, 0.99);
        state.counters["empty_rps"] = emptyRate;
        state.counters["empty_p99_ms"] = Percentile(emptyAll.latenciesMs, 0.99);
        state.counters["share"] = realRate / emptyRate;
        state.counters["target_p99_ms"] = 20;
        state.counters["target_share"] = targetShare;
    }
}

void BM_ServerLoadSqlite(benchmark::State& state) { RunLoad(state, "sqlite", 0.10); }
void BM_ServerLoadPostgres(benchmark::State& state) { RunLoad(state, "postgresql", 0.05); }

}  // namespace

BENCHMARK(BM_ServerLoadSqlite)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv) {
    const char* pg = std::getenv("VELQUOR_TEST_POSTGRES");
    if (pg && *pg) {
        benchmark::RegisterBenchmark("BM_ServerLoadPostgres", BM_ServerLoadPostgres)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    } else {
        std::fprintf(stderr,
                     "[server_load] PostgreSQL skipped: VELQUOR_TEST_POSTGRES is not set "
                     "(scripts/bench.sh starts one through scripts/postgres.sh)\n");
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
