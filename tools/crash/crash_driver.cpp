// The crash campaign's driver: plays sessions of paid games on the real binary through its
// automation console, kills it with SIGKILL (at a numbered file event of the stores through
// the kill shim, or at a random moment), reopens the same data folder in a fresh process and
// checks that the bank and the stored totals are those of the game ends acknowledged before
// the kill, or those plus the one game end whose commit was under way.
//
// A reference session first plays the whole plan without a kill, counting the store's file
// events and recording the stored totals after every console action; the same seed makes
// every later session play the same questions, so a killed session's acknowledged totals are
// checked against the reference too, and the reference gives the totals the action under way
// at the kill would have committed.
//
// Usage: crash_driver --game BIN --shim SO --work DIR [--kills N] [--seed N] [--jobs N]
//                     [--random-share PERCENT] [--keep]

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {

struct Options {
    std::string game;
    std::string shim;
    fs::path work;
    int kills = 60;
    uint64_t seed = 1;
    int jobs = 2;
    int randomShare = 25;  // percent of the kills at a random moment
    bool keep = false;
};

// What the stores hold of a player's progress, as `state GameStats` reads it back.
struct Totals {
    int64_t bank = 0, wallet = 0, xp = 0;
    int64_t played = 0, won = 0, lost = 0, answered = 0, right = 0;
    bool operator==(const Totals&) const = default;
    // The part a game's end changes, all together.
    bool SameGameEnds(const Totals& o) const {
        return bank == o.bank && wallet == o.wallet && played == o.played && won == o.won &&
               lost == o.lost;
    }
    std::string Text() const {
        std::ostringstream s;
        s << "bank " << bank << ", wallet " << wallet << ", played " << played << ", won " << won
          << ", lost " << lost << ", answered " << answered << ", right " << right << ", xp " << xp;
        return s.str();
    }
};

int64_t Number(const json& v) {
    if (v.is_number_integer()) return v.get<int64_t>();
    if (v.is_string()) return std::stoll(v.get<std::string>());
    throw std::runtime_error("not a number: " + v.dump());
}

Totals ReadTotals(const json& state) {
    Totals t;
    t.bank = Number(state.at("newHighscore"));
    t.wallet = Number(state.at("newPlayerMoney"));
    t.xp = Number(state.at("xp"));
    t.played = Number(state.at("numberOfPlayedGames"));
    t.won = Number(state.at("numberOfWonGames"));
    t.lost = Number(state.at("numberOfLoosedGames"));
    t.answered = Number(state.at("answeredQuestionsNumber"));
    t.right = Number(state.at("rigthAnsweredQuestionsNumber"));
    return t;
}

// How a killed game is asked to die.
struct Kill {
    enum class Kind { None, Event, Random } kind = Kind::None;
    long event = 0;      // 1-based event number (Event)
    bool after = false;  // after the call returned (Event)
    double at = 0;       // seconds after the start (Random)
    std::string Text() const {
        if (kind == Kind::Event)
            return std::string(after ? "after" : "before") + " event " + std::to_string(event);
        if (kind == Kind::Random) return "at " + std::to_string(at) + " s";
        return "no kill";
    }
};

fs::path ErrorFile(const fs::path& dataDir, const std::string& role) {
    return dataDir.parent_path() / (dataDir.filename().string() + "." + role + ".err");
}

// The game as a child process with the console on its standard input.
class Game {
 public:
    // The game's standard error goes to DIR.ROLE.err beside the folder.
    Game(const Options& o, const fs::path& dataDir, const std::string& role, const Kill& kill,
         const fs::path& eventLog, uint64_t seed) {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            std::string v = *e;
            if (v.rfind("CRASH_", 0) == 0 || v.rfind("LD_PRELOAD=", 0) == 0) continue;
            env.push_back(v);
        }
        env.push_back("SDL_VIDEODRIVER=offscreen");
        env.push_back("SDL_AUDIODRIVER=dummy");
        if (kill.kind == Kill::Kind::Event || !eventLog.empty()) {
            env.push_back("LD_PRELOAD=" + o.shim);
            env.push_back("CRASH_DIR=" + dataDir.string());
            if (!eventLog.empty()) env.push_back("CRASH_EVENT_LOG=" + eventLog.string());
            if (kill.kind == Kill::Kind::Event) {
                env.push_back("CRASH_KILL_AT=" + std::to_string(kill.event));
                env.push_back(std::string("CRASH_KILL_WHEN=") + (kill.after ? "after" : "before"));
            }
        }
        std::vector<std::string> args = {o.game,       "--headless",         "--virtual-time",
                                         "--seed",     std::to_string(seed), "--control",
                                         "--data-dir", dataDir.string()};
        std::vector<char*> argv, envp;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        const std::string errPath = ErrorFile(dataDir, role).string();
        int in[2], out[2];
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe");
        start_ = Clock::now();
        pid_ = fork();
        if (pid_ == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (err >= 0) dup2(err, 2);
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        to_ = in[1];
        from_ = out[0];
        if (kill.kind == Kill::Kind::Random)
            deadline_ = start_ + std::chrono::duration_cast<Clock::duration>(
                                     std::chrono::duration<double>(kill.at));
    }
    ~Game() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            Reap();
        }
        if (to_ >= 0) close(to_);
        if (from_ >= 0) close(from_);
    }
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    // One command and its answer; nothing when the game died (or was killed) first.
    std::optional<json> operator()(const std::string& command) {
        if (dead_) return std::nullopt;
        std::string line = command + "\n";
        if (::write(to_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
            Died();
            return std::nullopt;
        }
        for (;;) {
            size_t nl = buffer_.find('\n');
            if (nl != std::string::npos) {
                std::string answer = buffer_.substr(0, nl);
                buffer_.erase(0, nl + 1);
                json j = json::parse(answer, nullptr, false);
                if (j.is_discarded()) throw std::runtime_error("not JSON: " + answer);
                return j;
            }
            int timeout = -1;
            if (deadline_) {
                auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline_ -
                                                                                  Clock::now());
                if (left.count() <= 0) {
                    KillNow();
                    return std::nullopt;
                }
                timeout = static_cast<int>(left.count()) + 1;
            }
            pollfd p{from_, POLLIN, 0};
            int r = poll(&p, 1, timeout);
            if (r == 0) continue;  // the deadline: checked above
            if (r < 0) {
                if (errno == EINTR) continue;
                throw std::runtime_error("poll");
            }
            char chunk[65536];
            ssize_t n = ::read(from_, chunk, sizeof chunk);
            if (n <= 0) {
                Died();
                return std::nullopt;
            }
            buffer_.append(chunk, static_cast<size_t>(n));
        }
    }

    // Quits and waits; the exit status as waitpid gives it.
    int Quit() {
        (*this)("quit");
        if (to_ >= 0) close(to_);
        to_ = -1;
        return Reap();
    }
    int Reap() {
        if (pid_ <= 0) return status_;
        waitpid(pid_, &status_, 0);
        pid_ = -1;
        return status_;
    }
    bool Dead() const { return dead_; }
    bool KilledBySigkill() {
        Reap();
        return WIFSIGNALED(status_) && WTERMSIG(status_) == SIGKILL;
    }
    double Seconds() const { return std::chrono::duration<double>(Clock::now() - start_).count(); }

 private:
    void KillNow() {
        ::kill(pid_, SIGKILL);
        Died();
    }
    void Died() {
        dead_ = true;
        Reap();
    }

    pid_t pid_ = -1;
    int to_ = -1, from_ = -1;
    int status_ = -1;
    bool dead_ = false;
    std::string buffer_;
    Clock::time_point start_;
    std::optional<Clock::time_point> deadline_;
};

// One game of the session's plan.
struct PlannedGame {
    std::string mode;  // classic, original, time
    enum class End { TakeMoney, Win, Wrong } end;
    int rung;  // the question on screen when the money is taken or the wrong answer given
};

std::vector<PlannedGame> MakePlan(uint64_t seed) {
    std::mt19937_64 rng(seed);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    using E = PlannedGame::End;
    return {{"classic", E::TakeMoney, pick(2, 6)},
            {"classic", E::Win, 15},
            {"original", E::TakeMoney, pick(4, 11)},
            {"classic", E::Wrong, pick(3, 9)},
            {"time", E::TakeMoney, pick(2, 5)}};
}

// A session's record: the totals after every acknowledged action (index 0: at the start),
// and where the game died when it did.
struct Record {
    std::vector<Totals> totals;
    std::vector<std::string> actions;  // the command of each action, for the reports
    bool died = false;
    bool diedInAction = false;  // killed while an action was unanswered (else in a read)
    std::string failure;        // the session itself went wrong (not a kill)
};

// Plays the plan; stops quietly at the game's death. Every action that can commit is
// followed by a read of the totals.
class Session {
 public:
    Session(Game& game, Record& record) : game_(game), record_(record) {}

    void Play(const std::vector<PlannedGame>& plan) {
        if (!ReadTotals()) return;
        if (!Act("frames 3")) return;
        for (const PlannedGame& g : plan)
            if (!PlayOne(g)) return;
        if (!Act("quit")) return;
    }

 private:
    bool PlayOne(const PlannedGame& g) {
        if (!Act("call GameLogic.SetGameMode(" + g.mode + ")")) return false;
        if (!Act("call MainMenu.NewGame")) return false;
        if (!Act("call GameUI.ShowTutorial(false)")) return false;
        const int lastRight = g.end == PlannedGame::End::Win ? g.rung : g.rung - 1;
        for (int q = 1; q <= lastRight; ++q) {
            if (!Answer(q, true)) return false;
            if (q == lastRight && g.end == PlannedGame::End::Win) break;
            // The right answer's money and progress show a second after its check.
            if (!Act("advance 1")) return false;
            if (!Act("call GameLogic.ContinueGame(false)")) return false;
        }
        const int64_t played = Last().played;
        if (g.end == PlannedGame::End::TakeMoney) {
            if (!AnswersOpen(g.rung)) return false;
            if (!Act("call GameLogic.TakeMoney")) return false;
        } else if (g.end == PlannedGame::End::Wrong) {
            if (!Answer(g.rung, false)) return false;
            if (!Act("call GameLogic.GameOver")) return false;
        }
        if (!StepUntil([&] { return Last().played > played; }, 10, "the game's end")) return false;
        if (!Act("call GameUI.GoMenu")) return false;
        return Act("advance 1");
    }

    // Waits for question `q`'s answers to open, picks the right one or a wrong one, and waits
    // for the answer's counters to change.
    bool Answer(int q, bool right) {
        if (!AnswersOpen(q)) return false;
        const int64_t correct = Number(logic_.at("correctAnswer"));
        const int64_t answered = Last().answered;
        const int64_t pick = right ? correct : correct % 4 + 1;
        if (!Act("call GameLogic.ChooseAnswer(" + std::to_string(pick) + ")")) return false;
        return StepUntil([&] { return Last().answered > answered; }, 12, "the answer's check");
    }

    bool AnswersOpen(int q) {
        auto open = [&] {
            std::optional<json> l = State("GameLogic");
            if (!l) return false;
            logic_ = *l;
            return logic_.at("answerNow") == true;
        };
        if (!StepUntil(open, 12, "the answers opening")) return false;
        if (Number(logic_.at("questionNo")) != q)
            return Fail("expected question " + std::to_string(q) + ", the game shows " +
                        logic_.at("questionNo").dump());
        return true;
    }

    // Half-second steps until `done`: every commit lands in a step of its own.
    template <typename Done>
    bool StepUntil(Done done, int maxSteps, const char* what) {
        for (int i = 0;; ++i) {
            if (done()) return true;
            if (record_.died || !record_.failure.empty()) return false;
            if (i == maxSteps) return Fail(std::string(what) + " did not come");
            if (!Act("advance 0.5")) return false;
        }
    }

    const Totals& Last() const { return record_.totals.back(); }

    bool Fail(const std::string& why) {
        record_.failure = why;
        return false;
    }

    std::optional<json> State(const std::string& component) {
        std::optional<json> a = game_("state " + component);
        if (!a) {
            record_.died = true;
            return std::nullopt;
        }
        if (!(*a).value("ok", false)) {
            Fail("state " + component + ": " + a->dump());
            return std::nullopt;
        }
        return (*a)["state"];
    }

    bool ReadTotals() {
        std::optional<json> s = State("GameStats");
        if (!s) return false;
        record_.totals.push_back(::ReadTotals(*s));
        return true;
    }

    // An action, then the totals it left. The quit's own totals are read by the reopening.
    bool Act(const std::string& command) {
        std::optional<json> a = game_(command);
        if (!a) {
            record_.died = true;
            record_.diedInAction = true;
            record_.actions.push_back(command);
            return false;
        }
        if (!(*a).value("ok", false)) return Fail(command + ": " + a->dump());
        record_.actions.push_back(command);
        if (command == "quit") return true;
        return ReadTotals();
    }

    Game& game_;
    Record& record_;
    json logic_;
};

// Reopens a folder in a fresh process and reads what the stores kept.
struct Reopened {
    bool ok = false;
    std::string failure;
    Totals totals;
};

Reopened Reopen(const Options& o, const fs::path& dir, uint64_t seed) {
    Reopened r;
    Game game(o, dir, "reopen", Kill{}, {}, seed);
    std::optional<json> s = game("state GameStats");
    std::optional<json> secure = game("secure newHighscore");
    int status = game.Quit();
    if (!s || !secure || !(*s).value("ok", false)) {
        r.failure = "the reopened game did not answer";
        return r;
    }
    if (!(*secure).value("ok", false)) {
        r.failure = "the encrypted store did not open: " + secure->dump();
        return r;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        r.failure = "the reopened game exited with status " + std::to_string(status);
        return r;
    }
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name.find("corrupt") != std::string::npos) {
            r.failure = "a store was moved aside as damaged: " + name;
            return r;
        }
    }
    r.totals = ReadTotals((*s)["state"]);
    r.ok = true;
    return r;
}

struct Outcome {
    bool killed = false;
    bool atEvent = false;
    bool gameEndUnderWay = false;            // a game end's commit was under way and made it or not
    int paid = 0;                            // game ends acknowledged before the kill
    double seconds = 0;                      // how long the killed (or missed) session ran
    std::string lost, doubled, torn, other;  // a violation, described
};

long CountLines(const fs::path& p) {
    std::ifstream in(p);
    long n = 0;
    std::string line;
    while (std::getline(in, line)) ++n;
    return n;
}

struct Reference {
    Record record;
    Totals final;  // after the quit, read by a fresh process
    long events = 0;
    double seconds = 0;
};

int GameEnds(const std::vector<Totals>& totals, size_t upTo) {
    int n = 0;
    for (size_t i = 1; i <= upTo && i < totals.size(); ++i)
        if (totals[i].played != totals[i - 1].played) ++n;
    return n;
}

Outcome RunTrial(const Options& o, const Reference& ref, const std::vector<PlannedGame>& plan,
                 const Kill& kill, const fs::path& dir) {
    Outcome out;
    fs::remove_all(dir);
    fs::create_directories(dir);
    Record rec;
    {
        Game game(o, dir, "session", kill, {}, o.seed);
        Session(game, rec).Play(plan);
        out.seconds = game.Seconds();
        if (!rec.failure.empty()) {
            out.other = "the session failed: " + rec.failure;
            return out;
        }
        // The quit answers before the stores close: an event of the closing kills the game
        // after its last answer.
        if (!rec.died && !(kill.kind == Kill::Kind::Event && game.KilledBySigkill()))
            return out;  // the kill point was never reached
        if (kill.kind == Kill::Kind::Event && !game.KilledBySigkill()) {
            out.other = "the game died without the kill (" + kill.Text() + ")";
            return out;
        }
    }
    out.killed = true;
    out.atEvent = kill.kind == Kill::Kind::Event;
    const std::vector<Totals>& want = ref.record.totals;
    // Every totals read acknowledged before the kill is the reference's: the same session.
    for (size_t i = 0; i < rec.totals.size(); ++i) {
        if (i >= want.size() || !(rec.totals[i] == want[i])) {
            out.other = "the killed session diverged from the reference at action " +
                        std::to_string(i) + ": " + rec.totals[i].Text();
            return out;
        }
    }
    if (rec.totals.empty()) {
        // Killed before the first read: the folder was new, nothing was acknowledged.
        rec.totals.push_back(want.front());
    }
    const size_t acked = rec.totals.size() - 1;  // actions whose totals were read
    const Totals& before = rec.totals.back();
    // The action under way at the kill may have committed or not. An action answered whose
    // totals were not read yet has committed all it does, except the quit, which flushes
    // after its answer.
    const bool answered = !rec.diedInAction && rec.actions.size() == acked + 1;
    const Totals& after = acked + 1 < want.size() ? want[acked + 1] : ref.final;
    const std::string underWay =
        acked < ref.record.actions.size() ? ref.record.actions[acked] : std::string("quit");
    std::vector<Totals> allowed;
    if (!answered || underWay == "quit") allowed.push_back(before);
    allowed.push_back(after);
    const Totals& next = allowed.back();
    out.gameEndUnderWay = !next.SameGameEnds(before);
    out.paid = GameEnds(want, acked);

    Reopened r = Reopen(o, dir, o.seed);
    if (!r.ok) {
        out.other = r.failure;
        return out;
    }
    const Totals& got = r.totals;
    if (std::find(allowed.begin(), allowed.end(), got) != allowed.end()) return out;
    const std::string seen = "after the kill " + got.Text() + "; acknowledged " + before.Text() +
                             "; with the action under way (" + underWay + ") " + next.Text();
    if (got.bank < before.bank || got.played < before.played) {
        out.lost = seen;
    } else if (got.bank > next.bank || got.played > next.played) {
        out.doubled = seen;
    } else {
        out.torn = seen;
    }
    return out;
}

Reference RunReference(const Options& o, const std::vector<PlannedGame>& plan) {
    Reference ref;
    const fs::path dir = o.work / "reference";
    const fs::path log = o.work / "reference-events.log";
    fs::remove_all(dir);
    fs::remove(log);
    fs::create_directories(dir);
    {
        Game game(o, dir, "session", Kill{}, log, o.seed);
        Session(game, ref.record).Play(plan);
        int status = game.Reap();
        ref.seconds = game.Seconds();
        if (!ref.record.failure.empty())
            throw std::runtime_error("the reference session failed: " + ref.record.failure);
        if (ref.record.died && (!WIFEXITED(status) || WEXITSTATUS(status) != 0))
            throw std::runtime_error("the reference session died, status " +
                                     std::to_string(status));
    }
    ref.events = CountLines(log);
    Reopened r = Reopen(o, dir, o.seed);
    if (!r.ok) throw std::runtime_error("the reference folder: " + r.failure);
    ref.final = r.totals;
    if (!(ref.final == ref.record.totals.back()))
        throw std::runtime_error(
            "the reference lost its totals at a clean quit: " + ref.final.Text() + " instead of " +
            ref.record.totals.back().Text());
    return ref;
}

Options Parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) throw std::runtime_error(a + " needs a value");
            return argv[++i];
        };
        if (a == "--game")
            o.game = value();
        else if (a == "--shim")
            o.shim = value();
        else if (a == "--work")
            o.work = value();
        else if (a == "--kills")
            o.kills = std::stoi(value());
        else if (a == "--seed")
            o.seed = std::stoull(value());
        else if (a == "--jobs")
            o.jobs = std::max(1, std::stoi(value()));
        else if (a == "--random-share")
            o.randomShare = std::clamp(std::stoi(value()), 0, 100);
        else if (a == "--keep")
            o.keep = true;
        else
            throw std::runtime_error("unknown option " + a);
    }
    if (o.game.empty() || o.shim.empty() || o.work.empty())
        throw std::runtime_error("--game, --shim and --work are needed");
    if (o.kills < 1) throw std::runtime_error("--kills takes at least 1");
    return o;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    try {
        o = Parse(argc, argv);
    } catch (const std::exception& e) {
        std::cerr << "[crash] " << e.what() << "\n";
        return 2;
    }
    signal(SIGPIPE, SIG_IGN);
    const auto started = Clock::now();
    fs::create_directories(o.work);
    const std::vector<PlannedGame> plan = MakePlan(o.seed);
    Reference ref;
    try {
        ref = RunReference(o, plan);
    } catch (const std::exception& e) {
        std::cerr << "[crash] " << e.what() << "\n";
        return 1;
    }
    const int refPaid = GameEnds(ref.record.totals, ref.record.totals.size());
    std::cout << "[crash] reference session: " << ref.record.actions.size() << " actions, "
              << refPaid << " games paid (" << ref.final.Text() << "), " << ref.events
              << " store file events, " << ref.seconds << " s\n";
    if (ref.events == 0) {
        std::cerr << "[crash] the shim saw no file event of the stores\n";
        return 1;
    }

    // Kill points: the event ones spread evenly over every before/after point of the
    // reference's events, each at a random place in its stretch; the rest at random moments.
    std::mt19937_64 rng(o.seed * 0x9E3779B97F4A7C15ull + 7);
    const int randomKills = o.kills * o.randomShare / 100;
    const int eventKills = o.kills - randomKills;
    std::vector<Kill> kills;
    const long points = ref.events * 2;
    for (int j = 0; j < eventKills; ++j) {
        const double u = std::uniform_real_distribution<double>(0, 1)(rng);
        long p = static_cast<long>((j + u) * static_cast<double>(points) / eventKills);
        p = std::min(p, points - 1);
        Kill k;
        k.kind = Kill::Kind::Event;
        k.event = p / 2 + 1;
        k.after = p % 2 == 1;
        kills.push_back(k);
    }
    for (int j = 0; j < randomKills; ++j) {
        Kill k;
        k.kind = Kill::Kind::Random;
        k.at = std::uniform_real_distribution<double>(0.05, ref.seconds)(rng);
        kills.push_back(k);
    }

    // A kill point the session never reached (a random moment after a session that ran
    // faster than the reference) is replaced by a random moment within that session.
    std::mutex mu;
    std::vector<Kill> queue(kills.rbegin(), kills.rend());
    int inFlight = 0, trials = 0;
    int killed = 0, atEvents = 0, atRandom = 0, paid = 0, underWay = 0, missed = 0;
    int lost = 0, doubled = 0, torn = 0, other = 0;
    std::set<long> eventsCovered;
    std::vector<std::string> reports;
    auto worker = [&] {
        for (;;) {
            Kill kill;
            int number = 0;
            {
                std::unique_lock<std::mutex> lock(mu);
                if (queue.empty()) {
                    if (inFlight == 0) return;
                    lock.unlock();
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    continue;
                }
                kill = queue.back();
                queue.pop_back();
                ++inFlight;
                number = ++trials;
            }
            char name[32];
            std::snprintf(name, sizeof name, "kill-%03d", number);
            const fs::path dir = o.work / name;
            Outcome out;
            try {
                out = RunTrial(o, ref, plan, kill, dir);
            } catch (const std::exception& e) {
                out.other = e.what();
            }
            const bool bad = !out.lost.empty() || !out.doubled.empty() || !out.torn.empty() ||
                             !out.other.empty();
            std::lock_guard<std::mutex> lock(mu);
            --inFlight;
            if (out.killed) {
                ++killed;
                (out.atEvent ? atEvents : atRandom)++;
                if (out.atEvent) eventsCovered.insert(kill.event);
                paid += out.paid;
                if (out.gameEndUnderWay) ++underWay;
            } else if (out.other.empty()) {
                ++missed;
                std::cerr << "[crash] " << name << " (" << kill.Text()
                          << ") not reached: the session ended after " << out.seconds << " s\n";
                if (missed <= o.kills) {
                    Kill again;
                    again.kind = Kill::Kind::Random;
                    again.at = std::uniform_real_distribution<double>(
                        0.05, std::max(0.1, out.seconds * 0.95))(rng);
                    queue.push_back(again);
                }
            }
            if (!out.lost.empty()) ++lost;
            if (!out.doubled.empty()) ++doubled;
            if (!out.torn.empty()) ++torn;
            if (!out.other.empty()) ++other;
            if (bad) {
                reports.push_back(std::string(name) + " (" + kill.Text() + "): " + out.lost +
                                  out.doubled + out.torn + out.other + " [kept: " + dir.string() +
                                  "]");
            } else if (!o.keep) {
                std::error_code ec;
                fs::remove_all(dir, ec);
                fs::remove(ErrorFile(dir, "session"), ec);
                fs::remove(ErrorFile(dir, "reopen"), ec);
            }
        }
    };
    std::vector<std::thread> threads;
    for (int j = 0; j < o.jobs; ++j) threads.emplace_back(worker);
    for (auto& t : threads) t.join();
    for (const std::string& r : reports) std::cerr << "[crash] VIOLATION " << r << "\n";
    const double wall = std::chrono::duration<double>(Clock::now() - started).count();
    std::printf(
        "[crash] kills %d (at file events %d, at random %d; %zu of %ld events covered), "
        "missed %d, games paid %d, game ends under way %d, lost %d, doubled %d, torn %d, "
        "other failures %d, wall time %.1f s\n",
        killed, atEvents, atRandom, eventsCovered.size(), ref.events, missed, paid, underWay, lost,
        doubled, torn, other, wall);
    return reports.empty() && killed >= o.kills ? 0 : 1;
}
