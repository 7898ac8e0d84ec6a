/*
 * Carries test data to the tools and back. A test builds questions with MakeQuest, stores them
 * through WriteSource, and runs a tool either in its own process with the files member or as a
 * program through Tools; ReadDatabase then parses what was written. All paths hang off the folder
 * that SetUp chooses, so a fixture that overrides SetUp must call this one first.
 */
#pragma once
// Shared by the content-tool tests: a fresh temporary folder per test, whole-file helpers,
// folders for the tools inside it, and a runner for the real binaries.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "host/log.h"
#include "questions/Quest.h"
#include "tools/ToolFiles.h"

namespace tools_test {

namespace fs = std::filesystem;

inline std::string Fixture(const std::string& name) {
    return std::string(VELQUOR_TEST_FIXTURES) + "/tools/" + name;
}

// A file that can't be opened reads as an empty string. Binary mode keeps line ends as they are,
// so files can be compared byte by byte.
inline std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    // The temporary stream closes at the end of this statement, so the text is on disk before a
    // tool is started. An existing file is replaced.
    std::ofstream(path, std::ios::binary) << text;
}

inline std::shared_ptr<Quest> MakeQuest(int32_t id, std::string q, int32_t d, int32_t c = 1,
                                        std::string p = "50") {
    auto quest = std::make_shared<Quest>();
    quest->id = id;
    quest->q = std::move(q);
    quest->a1 = "A" + std::to_string(id);
    quest->a2 = "B" + std::to_string(id);
    quest->a3 = "C" + std::to_string(id);
    quest->a4 = "D" + std::to_string(id);
    quest->d = d;
    quest->c = c;
    quest->p = std::move(p);
    return quest;
}

inline QuestJson ReadDatabase(const fs::path& path) {
    std::string error;
    auto db = QuestJson::Parse(ReadFile(path), error);
    // EXPECT and not ASSERT, because ASSERT needs a function that returns void. After a failure
    // the caller gets a database without questions.
    EXPECT_TRUE(db.has_value()) << path << ": " << error;
    return db ? std::move(*db) : QuestJson{};
}

struct Outcome {
    int exitCode = -1;
    std::string out, err;
};

// Single quotes for the shell, so paths with blanks survive.
inline std::string Quote(const std::string& s) {
    std::string out = "'";
    // Inside single quotes the shell has no escape, so a quote closes the string, adds an escaped
    // quote and opens it again: it's becomes 'it'\''s'.
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

class ToolsTest : public ::testing::Test {
 protected:
    fs::path dir;
    ToolFiles files;

    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "-" + info->name();
        // Names of parameterized tests contain slashes, which would turn into nested folders.
        for (char& c : name)
            if (c == '/') c = '_';
        dir = fs::temp_directory_path() /
              ("velquor-tools-" + std::to_string(::getpid()) + "-" + name);
        // Clears what an earlier process with the same id may have left.
        fs::remove_all(dir);
        fs::create_directories(dir);
        // Only the paths are set here; WriteFile or a tool creates a folder when it first writes
        // there.
        files.databasesFolder = (dir / "Databases").string();
        files.assetFolder = (dir / "assets").string();
        files.outputFolder = (dir / "output").string();
        files.localisationFolder = (dir / "Localisation").string();
        files.installDataFolder = (dir / "install").string();
        host::Log::ClearRecent();
    }
    void TearDown() override { fs::remove_all(dir); }

    void WriteDatabase(const fs::path& path, const QuestJson& db) { WriteFile(path, db.ToJson()); }
    void WriteSource(const std::string& name, const QuestJson& db) {
        WriteDatabase(fs::path(files.databasesFolder) / (name + ".json"), db);
    }

    // Runs a binary with arguments (each quoted), capturing both streams and the exit code.
    Outcome Run(const std::string& binary, const std::vector<std::string>& args,
                const std::string& input = "") {
        std::string cmd = Quote(binary);
        for (const auto& a : args) cmd += " " + Quote(a);
        const fs::path out = dir / "run.out", err = dir / "run.err", in = dir / "run.in";
        // Written even without input, so the program reads end of file instead of waiting on the
        // terminal.
        WriteFile(in, input);
        cmd += " <" + Quote(in.string()) + " >" + Quote(out.string()) + " 2>" + Quote(err.string());
        Outcome r;
        int status = std::system(cmd.c_str());
        // std::system returns a wait status, not the exit code, so it has to be unpacked; -1
        // stands for a run that didn't exit normally.
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = ReadFile(out);
        r.err = ReadFile(err);
        return r;
    }

    // velquor-tools with the test's folders.
    Outcome Tools(std::vector<std::string> args) {
        // Added at the end, so the subcommand stays first.
        args.insert(args.end(), {"--databases", files.databasesFolder, "--assets",
                                 files.assetFolder, "--output-dir", files.outputFolder});
        return Run(VELQUOR_TOOLS_BINARY, args);
    }
};

}  // namespace tools_test
