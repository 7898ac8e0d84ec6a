#pragma once
// The real game as a child process, driven through its automation console: one command at a
// time (Velquor), or a whole run to its end (RunToEnd). Its standard error goes to a file the
// case names, and every run ends with the checks of ProcessChecks.h.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ProcessChecks.h"

namespace e2e {

class Velquor {
 public:
    // Starts the game on `dataDir` with the console on its standard input.
    // `extra` are more command-line words (say "--set", "key=value").
    Velquor(const std::filesystem::path& dataDir, const std::filesystem::path& stderrFile,
            const std::string& edition = "EN", const std::vector<std::string>& extra = {})
        : stderrFile_(stderrFile) {
        std::vector<std::string> words = {
            VELQUOR_BINARY, "--headless", "--virtual-time", "--seed",     "3",
            "--control",    "--edition",  edition,          "--data-dir", dataDir.string()};
        words.insert(words.end(), extra.begin(), extra.end());
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        // A game that died (a sanitizer halting it, say) must fail the case with its report,
        // not take the test down with SIGPIPE at the next command written to it.
        std::signal(SIGPIPE, SIG_IGN);
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            int err = ::open(stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0644);
            if (err >= 0) dup2(err, 2);
            close(in[1]);
            close(out[0]);
            execv(VELQUOR_BINARY, argv.data());
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        to_ = fdopen(in[1], "w");
        from_ = fdopen(out[0], "r");
    }
    ~Velquor() {
        if (pid_ > 0) Quit();
    }
    Velquor(const Velquor&) = delete;
    Velquor& operator=(const Velquor&) = delete;

    nlohmann::json operator()(const std::string& command) {
        using nlohmann::json;
        if (!to_ || !from_) return json{{"ok", false}, {"error", "no process"}};
        std::fputs((command + "\n").c_str(), to_);
        std::fflush(to_);
        std::string line;
        if (std::ferror(to_)) return json{{"ok", false}, {"error", "the game has ended"}};
        char buf[8192];
        while (std::fgets(buf, sizeof buf, from_)) {
            line += buf;
            if (!line.empty() && line.back() == '\n') break;
        }
        if (line.empty()) return json{{"ok", false}, {"error", "no answer: the game has ended"}};
        return json::parse(line, nullptr, false);
    }
    nlohmann::json State(const std::string& component) {
        return (*this)("state " + component)["state"];
    }

    // Answers the question on screen, right or wrong, and waits out the suspense.
    void Answer(bool right) {
        int c = State("GameLogic")["correctAnswer"].get<int>();
        int pick = right ? c : (c % 4) + 1;
        (*this)("call GameLogic.ChooseAnswer(" + std::to_string(pick) + ")");
        (*this)("advance 4");
    }

    // Sends quit, waits for the process and checks that it exited with 0 and a clean
    // standard error. The destructor does this when the case did not.
    void Quit() {
        if (to_) {
            std::fputs("quit\n", to_);
            std::fclose(to_);
            to_ = nullptr;
        }
        if (from_) {
            // The answer to quit still comes: read to the end, or the game dies writing it.
            char buf[4096];
            while (std::fread(buf, 1, sizeof buf, from_) > 0) {
            }
            std::fclose(from_);
            from_ = nullptr;
        }
        if (pid_ <= 0) return;
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        ExpectCleanExit(status, stderrFile_);
    }

 private:
    std::filesystem::path stderrFile_;
    pid_t pid_ = -1;
    FILE* to_ = nullptr;
    FILE* from_ = nullptr;
};

struct Run {
    int status = -1;  // as waitpid reports it
    std::string out;
};

// Runs the game with `args` (words for the shell) to its end, its standard input empty and
// its standard error in `stderrFile`. The caller checks the outcome with ExpectCleanExit.
inline Run RunToEnd(const std::string& args, const std::filesystem::path& stderrFile) {
    const std::string cmd = std::string("exec ") + VELQUOR_BINARY + " " + args + " </dev/null 2>'" +
                            stderrFile.string() + "'";
    Run r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    r.status = pclose(p);
    return r;
}

// Plays to `rung` (answering every question before it right), from a new game in `mode`.
inline void PlayTo(Velquor& game, const char* mode, int rung) {
    game("frames 3");
    game(std::string("call GameLogic.SetGameMode(") + mode + ")");
    game("call MainMenu.NewGame");  // as the game-modes window starts it: the screen, then the game
    game("call GameUI.ShowTutorial(false)");  // the first game's tutorial, closed at once
    game("advance 3");
    for (int k = 1; k < rung; ++k) {
        nlohmann::json logic = game.State("GameLogic");
        ASSERT_EQ(logic["questionNo"], k);
        ASSERT_EQ(logic["currentQuestion"]["d"], k);  // question k has difficulty k
        game.Answer(true);
        game("call GameLogic.ContinueGame(false)");
        game("advance 3");
    }
}

}  // namespace e2e
