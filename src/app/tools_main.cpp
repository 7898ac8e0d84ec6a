// velquor-tools: the content tools on the command line. One subcommand per tool; each does
// its whole job once and exits 0, or stops at the first error with a message naming the
// file and the reason and exits 1. `check` and `lint` report every finding and exit 1 when
// there was one (a warning alone leaves it 0). A bad command line exits 2.

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/DesktopHost.h"
#include "host/log.h"
#include "host/random.h"
#include "host/settings.h"
#include "localisation/Localisation.h"
#include "platform/desktop/DesktopResources.h"
#include "platform/desktop/SdlScreen.h"
#include "platform/desktop/ZipWriter.h"
#include "questions/Quest.h"
#include "tools/AddIds.h"
#include "tools/AddPercents.h"
#include "tools/CheckProbability.h"
#include "tools/ContentLinter.h"
#include "tools/ContentReport.h"
#include "tools/DatabaseCutToText.h"
#include "tools/DatabaseSimplify.h"
#include "tools/JsonChecker.h"
#include "tools/MigrateDatabases.h"
#include "tools/ParseQuestionsCSV.h"
#include "tools/ParseQuestionsJson.h"
#include "tools/QuestionsFixer.h"
#include "tools/SoundSynth.h"
#include "tools/ToolFiles.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kTag = "Tools";
// Usage returns kUsage and Fail returns kFailed, so a command can end with `return Usage(...)` or
// `return Fail(...)` and main hands the number on as the exit code.
constexpr int kOk = 0, kFailed = 1, kUsage = 2;

// Shown in the program's help and in each subcommand's. The parser does not read this text: an
// option added here must also go into kCommonOptions.
const char* const kCommonHelp =
    "options of every subcommand:\n"
    "  --seed N            seed of the random draws (default: from the clock; the seed is logged)\n"
    "  --set KEY=VALUE     override a setting of data/config/*.json (tools.*, lint.*)\n"
    "  --databases DIR     where sources are found by name (setting tools.databasesFolder)\n"
    "  --assets DIR        where databases are written (setting tools.assetFolder)\n"
    "  --output-dir DIR    where listings are written (setting tools.outputFolder)\n"
    "  --help              this subcommand's help\n";

// One row of the table that drives the parser and the help. A row alone does not run anything:
// main picks the function by comparing names, so a new subcommand needs a branch there too.
struct Subcommand {
    std::string name;
    std::string usage;  // the first help line after the name
    std::string help;
    // Parse takes the argument after any of these as its value. Options without a value belong in
    // kFlags instead.
    std::set<std::string> options;  // value options beyond the common ones
};

// Built on the first call and const from then on, so the pointers FindSubcommand gives out stay
// valid until the program ends.
const std::vector<Subcommand>& Subcommands() {
    static const std::vector<Subcommand> list = {
        {"parse-json",
         "[--mode MODE] SOURCE [--old DATABASE] [--new-id N] [--save NAME | --out FILE]",
         "Imports SOURCE into the database format, after the questions of --old (renumbered from "
         "0;\n"
         "the imported ones then start at its size, whatever --new-id says). Answers are shuffled "
         "so the\n"
         "right one always leaves its place. Writes <assets>/NAME.json (NAME defaults to SOURCE's "
         "name).\n"
         "MODE is one of:\n"
         "  simple              a database; the right answer is the one c names, d stays "
         "(default)\n"
         "  diff-adopt          a database with d 1 easy, 2 medium, 3 hard; a1 is right; d by "
         "quota cycles\n"
         "  geojson-diff-adopt  features with properties question, answer1..4 (answer1 right), "
         "difficulty 1..6\n"
         "  other               questions with level, ask, correctAnswer, "
         "otherAnswers.otherAnswer[3]\n",
         {"--mode", "--source", "--old", "--new-id", "--save", "--out"}},
        {"parse-csv",
         "FILE [--start-id N] [--out FILE]",
         "Imports the line-based key=value export FILE (by path, or by name in <databases>/Temp): "
         "each\n"
         "[question_ block gives question_text, right_answer and wrong_answer_0..2; song and "
         "picture\n"
         "blocks are skipped. Difficulties alternate 14, 15, ... Writes "
         "<assets>/databasePL.json.\n",
         {"--start-id", "--out"}},
        {"add-ids",
         "DATABASE [--start-id N] [--out FILE]",
         "Renumbers DATABASE in file order from --start-id (default 0). Writes "
         "<assets>/databaseNAME.json.\n",
         {"--start-id", "--out"}},
        {"add-percents",
         "DATABASE...",
         "Sets each question's p to a random whole number of its difficulty's range. Writes each "
         "to\n"
         "<assets>/NAME (no extension).\n",
         {}},
        {"migrate",
         "BASE DATABASE... [--out FILE]",
         "Appends each DATABASE to BASE, numbering on from BASE's last id. Writes "
         "<assets>/BASE-NAME.\n",
         {"--out"}},
        {"cut-to-text",
         "DATABASE...",
         "Writes a proofreading listing (id, question, four answers, an empty line) of each "
         "DATABASE to\n"
         "<output-dir>/QuestionsCut/NAME.txt.\n",
         {}},
        {"simplify",
         "DATABASE...",
         "Writes each DATABASE reduced to id, Question and Answer1..4 to <assets>/NAME (no "
         "extension).\n",
         {}},
        {"fix-questions",
         "[DATABASE] [--out FILE]",
         "Removes the listening questions (\"Duyduğunuz...\") from the Turkish DATABASE (default\n"
         "databaseTR). Writes <assets>/databaseTR.json.\n",
         {"--out"}},
        {"check",
         "[--editions CODE,CODE...] [--localisation DIR] [--install-data DIR]",
         "Checks every dictionary of the Localisation folder for keys it does not supply, and "
         "each\n"
         "edition's question package (default: all eighteen) for a first question with a text.\n"
         "Packages are read from --install-data (default: this build's data folder).\n",
         {"--editions", "--localisation", "--install-data"}},
        {"lint",
         "[EDITION | FILE | EDITION=FILE ...]",
         "Holds question databases to the shipping rules: every difficulty 1..15 with enough "
         "questions,\n"
         "no question twice, four distinct non-empty answers, c 1..4, p digits, unique ids, and "
         "every\n"
         "text fitting its box in the game's font (lint.* settings), quotation marks that close.\n"
         "Warnings (printed, exit 0): more than a fifth of the right answers at levels 11..15 "
         "bare\n"
         "numbers, near-duplicate questions, a right answer used more than twice, quotation "
         "marks\n"
         "of another language, French spacing. Without arguments: every edition source\n"
         "<databases>/CODE.json that exists. A FILE's edition is its name (EN.json is EN).\n",
         {}},
        {"report",
         "[EDITION | FILE | EDITION=FILE ...] [--json | --summary]",
         "Reports what each edition's database holds: questions per level, the kinds of right "
         "answer\n"
         "(number, year 1000..2100, name, other), the spread of the percentages per level, "
         "question\n"
         "and answer lengths in characters, how often each slot holds the right answer, and the "
         "share\n"
         "of bare numbers among the right answers at levels 11..15. --json writes it as JSON, "
         "--summary\n"
         "as one Markdown row per edition. Without arguments: every edition source that exists.\n",
         {}},
        {"pack",
         "--code CODE --input FILE --output PACKAGE",
         "Writes the data package of an edition: a zip archive with the entry databaseCODE "
         "holding\n"
         "FILE, after checking that FILE reads as a question database.\n",
         {"--code", "--input", "--output"}},
        {"synth-sounds",
         "--output PACKAGE [--wav-dir DIR]",
         "Synthesises the game's twenty sound clips and writes the sound package: a zip archive "
         "with\n"
         "one 16-bit PCM WAV entry per clip (pods, claps, GameStart, Question1_5, ...). --wav-dir "
         "also\n"
         "writes each clip as DIR/NAME.wav to listen to. The output depends only on --seed "
         "(default\n"
         "a fixed seed), so every build makes the same bytes.\n",
         {"--output", "--wav-dir"}},
        {"bot-stats",
         "[--bots N] [--json]",
         "Plays N duel bots (default 100) through difficulties 1..12 without waiting, each\n"
         "choosing per question as the bot does: let the clock run out, use a lifeline, answer\n"
         "at random or answer right, or leave the match (3 bots in 100). Prints per difficulty\n"
         "how often each happened as a table, or with --json as one object of the 72 counters\n"
         "giveRightAnswer1 .. quitGame12. The same --seed gives the same counts.\n",
         {"--bots"}},
    };
    return list;
}

// Options that take no value, by subcommand.
const std::map<std::string, std::set<std::string>> kFlags = {{"bot-stats", {"--json"}},
                                                             {"report", {"--json", "--summary"}}};

// Before a subcommand is known no option counts as a flag, so `--json report` fails as an unknown
// option while `report --json` works.
bool IsFlag(const Subcommand* sub, const std::string& option) {
    if (!sub) return false;
    auto it = kFlags.find(sub->name);
    return it != kFlags.end() && it->second.count(option) != 0;
}

// Accepted on either side of the subcommand's name, as in `--seed 7 add-percents NAME`, while a
// subcommand's own options are known only after it.
const std::set<std::string> kCommonOptions = {"--seed", "--set", "--databases", "--assets",
                                              "--output-dir"};

// The list of subcommands comes from the table, so a new row shows up here without further work;
// the sentence on what the tools do is fixed text.
std::string ProgramUsage() {
    std::string text =
        "usage: velquor-tools SUBCOMMAND [arguments] [options]\n"
        "The content tools: import, renumber, fill, merge, list, simplify, fix, check, lint, "
        "report and pack\n"
        "question databases. Inputs are paths or names in the databases folder; outputs go to the\n"
        "asset folder or the output folder (data/config/tools.json), and each written database is\n"
        "logged as AssetPath:PATH.\n\nsubcommands:\n";
    for (const Subcommand& s : Subcommands()) text += "  " + s.name + " " + s.usage + "\n";
    text += "\n";
    text += kCommonHelp;
    text += "\n`velquor-tools SUBCOMMAND --help` explains one subcommand.\n";
    return text;
}

std::string SubcommandUsage(const Subcommand& s) {
    return "usage: velquor-tools " + s.name + " " + s.usage + "\n\n" + s.help + "\n" + kCommonHelp;
}

// The match is exact and case-sensitive. Null means there is no such subcommand, which Parse turns
// into an error.
const Subcommand* FindSubcommand(std::string_view name) {
    for (const Subcommand& s : Subcommands())
        if (s.name == name) return &s;
    return nullptr;
}

// What Parse read, before any of it is checked against the chosen subcommand's needs. The Run
// functions check the number of positional arguments and the values themselves.
struct CommandLine {
    const Subcommand* sub = nullptr;
    std::vector<std::string> positional;
    // A flag is stored with an empty value, so ask Has, not Get, whether it was given. An option
    // given twice keeps its last value.
    std::map<std::string, std::string> options;
    // Kept apart from options because --set may be repeated, each time with another key; the order
    // is that of the command line.
    std::vector<std::pair<std::string, std::string>> sets;
    bool help = false;
    // Parse stops at the first error, so the other fields may be only partly filled when this is
    // set.
    std::string error;

    bool Has(const std::string& option) const { return options.count(option) != 0; }
    // The fallback stands in only for an option that was not given: `--save ""` yields the empty
    // string, not the fallback.
    std::string Get(const std::string& option, const std::string& fallback = {}) const {
        auto it = options.find(option);
        return it == options.end() ? fallback : it->second;
    }
};

// Sorts the arguments in one pass. `parse-json quiz --old base --seed 7` gives sub parse-json,
// positional {quiz} and options --old=base and --seed=7. The order of the tests matters: help
// first, then the subcommand's name, flags, options with a value, and what is left is positional.
CommandLine Parse(int argc, char** argv) {
    CommandLine c;
    for (int i = 1; i < argc && c.error.empty(); ++i) {
        const std::string a = argv[i];
        // Reading goes on after a help request so that a subcommand named later is still found:
        // `--help lint` explains lint. A later mistake still wins, as main looks at error before
        // help.
        if (a == "--help" || a == "-h") {
            c.help = true;
            continue;
        }
        // The first argument that does not begin with two dashes has to be the subcommand. Later
        // ones fall through and become positional.
        if (!c.sub && a.rfind("--", 0) != 0) {
            if (a == "help") {
                c.help = true;
                continue;
            }
            c.sub = FindSubcommand(a);
            if (!c.sub) c.error = "unknown subcommand " + a;
            continue;
        }
        // Has to come before the test for value options: flags are not in sub->options, so they
        // would be turned down there as unknown.
        if (IsFlag(c.sub, a)) {
            c.options[a] = "";
            continue;
        }
        if (a.rfind("--", 0) == 0) {
            const bool known = kCommonOptions.count(a) || (c.sub && c.sub->options.count(a));
            if (!known) {
                c.error = "unknown option " + a + (c.sub ? " for " + c.sub->name : std::string());
                break;
            }
            if (i + 1 >= argc) {
                c.error = a + " needs a value";
                break;
            }
            // The next argument is the value whatever it looks like, so in `--old --help` the word
            // --help becomes the value of --old. Stepping i keeps it from being read again as an
            // argument.
            const std::string v = argv[++i];
            if (a == "--set") {
                // Split at the first equals sign: `a=b=c` sets a to "b=c", and `a=` sets it to the
                // empty string. A missing key is an error.
                const size_t eq = v.find('=');
                if (eq == std::string::npos || eq == 0) {
                    c.error = "--set takes KEY=VALUE";
                    break;
                }
                c.sets.emplace_back(v.substr(0, eq), v.substr(eq + 1));
            } else {
                c.options[a] = v;
            }
            continue;
        }
        // Arguments with a single dash end up here too, except -h.
        c.positional.push_back(a);
    }
    return c;
}

// Reads text as a decimal number from low to high, both included. out is written only on success,
// so the caller's default survives a refusal.
bool ParseWhole(const std::string& text, int64_t low, int64_t high, int64_t& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    // strtoll sets errno when a number overflows but does not clear it on success, so an old value
    // would look like a failure.
    errno = 0;
    long long v = std::strtoll(text.c_str(), &end, 10);
    // end points at the first character not read, so `12x` is refused for its x, and a text
    // without digits because end stays at its start.
    if (errno || !end || *end || v < low || v > high) return false;
    out = v;
    return true;
}

// An option that was not given counts as success and leaves out as it was, which keeps the tool's
// own default id. 2147483648 is one above the 32-bit range and is refused.
bool ParseId(const CommandLine& c, const std::string& option, int32_t& out, std::string& error) {
    if (!c.Has(option)) return true;
    int64_t v = 0;
    if (!ParseWhole(c.Get(option), INT32_MIN, INT32_MAX, v)) {
        error = option + " takes a whole 32-bit number";
        return false;
    }
    out = static_cast<int32_t>(v);
    return true;
}

// A relative path is taken from the current directory, and dots are resolved as text without
// following links: from /work, `db/../out` becomes /work/out. If the current directory cannot be
// found the path comes back unchanged.
std::string Absolute(const std::string& path) {
    std::error_code ec;
    fs::path p = fs::absolute(path, ec);
    return ec ? path : p.lexically_normal().string();
}

std::string Upper(std::string_view text) {
    std::string out(text);
    // toupper is undefined for negative values, which a plain char can hold for bytes above 127,
    // hence the cast. The text is changed byte by byte, which is enough for edition codes.
    for (char& ch : out) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return out;
}

// Settings as the game reads them: data/config of the build's data folders, the environment,
// then --set.
host::Settings LoadSettings(const CommandLine& c) {
    host::Settings settings;
    for (const std::string& folder : DesktopHost::DataFolders()) {
        std::error_code ec;
        const fs::path config = fs::path(folder) / "config";
        // A data folder without a config folder is passed over and is not an error.
        if (!fs::is_directory(config, ec)) continue;
        // A problem in a settings file is logged and the run goes on with whatever else could be
        // loaded.
        for (const std::string& problem : settings.LoadFolder(config.string()))
            host::Log::Error("Settings", problem);
    }
    settings.ApplyEnvironment();
    // Applied last, so that the command line has the final word over the files and the
    // environment.
    for (const auto& [k, v] : c.sets) settings.Set(k, v);
    return settings;
}

// Returns the exit code so that callers can report and leave in one statement.
int Fail(const std::string& error) {
    // The tool has logged it already with its own tag; this line is what the caller reads.
    std::cerr << "velquor-tools: " << error << "\n";
    return kFailed;
}

// Prints the help of the subcommand when one is known, otherwise the whole program's. It goes to
// standard error, which keeps standard output free for results; help that was asked for is printed
// by main instead.
int Usage(const std::string& error, const Subcommand* sub) {
    std::cerr << "velquor-tools: " << error << "\n\n"
              << (sub ? SubcommandUsage(*sub) : ProgramUsage());
    return kUsage;
}

// ---- the subcommands ----

int RunParseJson(const CommandLine& c, const ToolFiles& files, host::Random& random) {
    // SOURCE may be given by --source or as the one positional argument. With --source no
    // positional argument is allowed, without it exactly one is needed, so two sources are never
    // silently reduced to one.
    std::string source = c.Get("--source");
    if (source.empty() && !c.positional.empty()) source = c.positional.front();
    if (source.empty() || c.positional.size() > (c.Has("--source") ? 0u : 1u))
        return Usage("parse-json takes one SOURCE", c.sub);
    ParseQuestionsJson tool(files, random);
    tool.newQuestionsDatabaseName = source;
    tool.oldQuestionsDatabaseName = c.Get("--old");
    std::string error;
    // All arguments are checked before the tool runs, so a bad number or an unknown mode ends with
    // the help and exit code 2 before any import starts.
    if (!ParseId(c, "--new-id", tool.newId, error)) return Usage(error, c.sub);
    tool.fileNameToSave = c.Get("--save", ToolFiles::ResourceName(source));
    // outputPath is touched only when --out is given; otherwise the tool works out the place from
    // fileNameToSave.
    if (c.Has("--out")) tool.outputPath = c.Get("--out");
    const std::string mode = c.Get("--mode", "simple");
    // The entries only refer to tool; nothing runs until the chosen one is called below. A new
    // mode needs an entry here and a line in the help.
    const std::map<std::string, std::function<bool()>> modes = {
        {"simple", [&] { return tool.JsonSimpleParse(); }},
        {"diff-adopt", [&] { return tool.JsonParseWithDiffAdopt(); }},
        {"geojson-diff-adopt", [&] { return tool.GeoJsonerParseWithDiffAdopt(); }},
        {"other", [&] { return tool.ParseOtherJson(); }},
    };
    auto run = modes.find(mode);
    if (run == modes.end()) return Usage("unknown --mode " + mode, c.sub);
    if (!run->second()) return Fail(tool.Error());
    // Only these two modes spread questions by quota, so only they log the counts. Index d is
    // logged as d + 1: noQuest[0] appears as noQuest1.
    if (mode == "diff-adopt" || mode == "geojson-diff-adopt") {
        std::string counts;
        for (size_t d = 0; d < tool.noQuest.size(); ++d)
            counts +=
                "noQuest" + std::to_string(d + 1) + "=" + std::to_string(tool.noQuest[d]) + " ";
        host::Log::Info("ParseQuestionsJson", counts);
    }
    return kOk;
}

// The same pattern as the other small commands: check the count, fill the tool's public fields,
// run it once, and turn false into Fail with the tool's own message.
int RunParseCsv(const CommandLine& c, const ToolFiles& files, host::Random& random) {
    if (c.positional.size() != 1) return Usage("parse-csv takes one FILE", c.sub);
    ParseQuestionsCSV tool(files, random);
    tool.initialFileName = c.positional.front();
    std::string error;
    if (!ParseId(c, "--start-id", tool.startId, error)) return Usage(error, c.sub);
    if (c.Has("--out")) tool.outputPath = c.Get("--out");
    return tool.ParseCSV() ? kOk : Fail(tool.Error());
}

// startId keeps the tool's default unless --start-id is given, and a bad number is turned down
// before Renumber runs.
int RunAddIds(const CommandLine& c, const ToolFiles& files) {
    if (c.positional.size() != 1) return Usage("add-ids takes one DATABASE", c.sub);
    AddIds tool(files);
    tool.databaseName = c.positional.front();
    std::string error;
    if (!ParseId(c, "--start-id", tool.startId, error)) return Usage(error, c.sub);
    if (c.Has("--out")) tool.outputPath = c.Get("--out");
    return tool.Renumber() ? kOk : Fail(tool.Error());
}

// The whole list goes to one tool with one random source, so the numbers a database gets depend on
// the seed and also on the databases named before it.
int RunAddPercents(const CommandLine& c, const ToolFiles& files, host::Random& random) {
    if (c.positional.empty()) return Usage("add-percents takes at least one DATABASE", c.sub);
    AddPercents tool(files, random);
    tool.databases = c.positional;
    return tool.AddPercentsToDatabases() ? kOk : Fail(tool.Error());
}

int RunMigrate(const CommandLine& c, const ToolFiles& files) {
    if (c.positional.size() < 2)
        return Usage("migrate takes a BASE and at least one DATABASE", c.sub);
    MigrateDatabases tool(files);
    tool.initialDatabase = c.positional.front();
    // The first argument is the base and the rest keep their order, which matters because each
    // added database is numbered on from what stands before it.
    tool.databasesToAdd.assign(c.positional.begin() + 1, c.positional.end());
    if (c.Has("--out")) tool.outputPath = c.Get("--out");
    return tool.SplitDatabases() ? kOk : Fail(tool.Error());
}

int RunCutToText(const CommandLine& c, const ToolFiles& files) {
    if (c.positional.empty()) return Usage("cut-to-text takes at least one DATABASE", c.sub);
    DatabaseCutToText tool(files);
    tool.databases = c.positional;
    return tool.CutToText() ? kOk : Fail(tool.Error());
}

int RunSimplify(const CommandLine& c, const ToolFiles& files) {
    if (c.positional.empty()) return Usage("simplify takes at least one DATABASE", c.sub);
    DatabaseSimplify tool(files);
    tool.databases = c.positional;
    return tool.Simplify() ? kOk : Fail(tool.Error());
}

// Without an argument the tool keeps its own default database name; a second argument is refused.
int RunFixQuestions(const CommandLine& c, const ToolFiles& files) {
    if (c.positional.size() > 1) return Usage("fix-questions takes at most one DATABASE", c.sub);
    QuestionsFixer tool(files);
    if (!c.positional.empty()) tool.databaseName = c.positional.front();
    if (c.Has("--out")) tool.outputPath = c.Get("--out");
    return tool.FixQuestions() ? kOk : Fail(tool.Error());
}

// files is taken by value because the two folder options change it for this command only; the
// caller's copy stays as it was.
int RunCheck(const CommandLine& c, ToolFiles files) {
    if (!c.positional.empty()) return Usage("check takes no arguments", c.sub);
    if (c.Has("--localisation")) files.localisationFolder = Absolute(c.Get("--localisation"));
    if (c.Has("--install-data")) files.installDataFolder = Absolute(c.Get("--install-data"));
    // The install folder is given both as the only folder to read and as the install folder, so
    // packages from the build's other data folders cannot stand in for missing ones.
    desktop::DesktopResources resources({files.installDataFolder}, files.installDataFolder);
    JsonChecker checker(files, resources);
    if (c.Has("--editions")) {
        // A list given by hand replaces the checker's default editions and does not add to them.
        checker.editions.clear();
        std::string item;
        // The added comma closes the last item, so no extra step is needed after the loop: `en,tr`
        // is read as `en,tr,` and gives EN and TR. Empty items, as in `EN,,TR`, are skipped.
        for (char ch : c.Get("--editions") + ",") {
            if (ch != ',') {
                item += ch;
                continue;
            }
            if (item.empty()) continue;
            const std::string code = Upper(item);
            // One unknown code ends the command before anything is checked, so a typing mistake
            // cannot pass as a clean result for the rest.
            if (!Localisation::FindEdition(code))
                return Usage(item + " is not an edition code", c.sub);
            checker.editions.push_back(code);
            item.clear();
        }
    }
    const auto findings = checker.Check();
    std::cout << "check: " << findings.size()
              << (findings.size() == 1 ? " finding\n" : " findings\n");
    return findings.empty() ? kOk : kFailed;
}

// The databases a command names, as (edition, path): EDITION (its source in the databases
// folder), FILE (its edition from its name) or EDITION=FILE; none names every source there.
int EditionSources(const CommandLine& c, const ToolFiles& files,
                   std::vector<std::pair<std::string, std::string>>& targets) {
    // Three forms are tried in turn. `tr=old/my.json` is TR at that path; `en` is EN.json in the
    // databases folder; anything else is a path whose file name has to be an edition code.
    for (const std::string& arg : c.positional) {
        std::string code, path;
        // The equals sign is looked for first, so a path that contains one has to be written as
        // CODE=FILE; only the first sign splits.
        if (size_t eq = arg.find('='); eq != std::string::npos) {
            code = Upper(arg.substr(0, eq));
            path = arg.substr(eq + 1);
        } else if (Localisation::FindEdition(Upper(arg)) && !fs::exists(arg)) {
            code = Upper(arg);
            path = ToolFiles::Join(files.databasesFolder, code + ".json");
        } else {
            code = Upper(ToolFiles::ResourceName(arg));
            path = arg;
        }
        // Checked for all three forms, so every target handed back has a known edition. On failure
        // the exit code of Usage is returned and the caller passes it on.
        if (!Localisation::FindEdition(code))
            return Usage("cannot tell the edition of " + arg + ": name it CODE=FILE", c.sub);
        targets.emplace_back(code, path);
    }
    if (c.positional.empty()) {
        // Editions without a source file are left out here without a word, while a file named on
        // the command line is kept even if it does not exist and fails later on reading.
        for (const auto& edition : Localisation::Editions()) {
            const std::string path =
                ToolFiles::Join(files.databasesFolder, std::string(edition.code) + ".json");
            std::error_code ec;
            if (fs::is_regular_file(path, ec))
                targets.emplace_back(std::string(edition.code), path);
        }
        // Without this an empty or mistyped databases folder would look like a run without
        // findings.
        if (targets.empty())
            return Fail("no edition sources CODE.json in " + files.databasesFolder);
    }
    return kOk;
}

// Checks the rules, then the targets, then the fonts, and only then reads databases, so a faulty
// setup is reported once and not as findings in each edition. Findings go to standard output, the
// figures to the log.
int RunLint(const CommandLine& c, const ToolFiles& files, const host::Settings& settings) {
    std::vector<std::string> problems;
    ContentLinter::Rules rules = ContentLinter::Rules::FromSettings(settings, problems);
    // All problems in the settings are logged, but the final message names just the first.
    if (!problems.empty()) {
        for (const std::string& p : problems) host::Log::Error("Lint", p);
        return Fail(problems.front());
    }

    std::vector<std::pair<std::string, std::string>> targets;
    if (int result = EditionSources(c, files, targets); result != kOk) return result;

    // The real font renderer, off screen: what it measures is what the game draws.
    desktop::SdlScreenOptions so;
    so.headless = true;
    so.dataFolders = DesktopHost::DataFolders();
    desktop::SdlScreen screen(so);
    if (!screen.Ok()) return Fail("the off-screen renderer could not be set up");
    // A missing font would make every width meaningless, so both are tried with a short text
    // first. A width of zero or less is taken to mean that the font could not be loaded.
    for (host::Font font : {rules.font, rules.latoFont}) {
        if (screen.MeasureText(font, rules.answer.fontSize, "Ag", 0).width <= 0)
            return Fail("font " + std::string(host::FontName(font)) +
                        " is missing from the data folders (build the velquor_fonts target)");
    }

    ContentLinter linter(rules, screen);
    size_t total = 0, warnings = 0;
    for (const auto& [code, path] : targets) {
        std::string error;
        auto database = ToolFiles::ReadDatabase(path, error);
        if (!database) {
            // An unreadable database counts as one finding and the loop goes on, so one broken
            // file does not hide the results of the other editions.
            std::cout << code << " [read] " << error << "\n";
            ++total;
            continue;
        }
        const auto findings = linter.Lint(code, *database);
        // Warnings are among the findings and are counted apart: 5 findings with 2 warnings add 3
        // to total and 2 to warnings.
        size_t editionWarnings = 0;
        for (const auto& f : findings) {
            std::cout << f.Text() << "\n";
            editionWarnings += f.warning ? 1 : 0;
        }
        total += findings.size() - editionWarnings;
        warnings += editionWarnings;
        // TopLevel and Largest describe the database linted last, so they have to be read before
        // the next call of Lint. The share is guarded against no answers at all: 7 of 40 is logged
        // as 18%, 0 of 0 as 0%.
        const ContentLinter::TopLevelNumbers& top = linter.TopLevel();
        host::Log::Info(
            "Lint",
            code + ": bare numbers are " + std::to_string(top.numbers) + " of " +
                std::to_string(top.answers) + " right answers at levels 11 to 15 (" +
                std::to_string(top.answers ? std::lround(100.0 * top.numbers / top.answers) : 0) +
                "%)");
        const ContentLinter::LargestTexts& largest = linter.Largest();
        host::Log::Info("Lint",
                        code + ": at the largest text size the longest question is drawn at " +
                            std::to_string(largest.questionLargest) + " (normal " +
                            std::to_string(largest.questionNormal) + "), the longest answer at " +
                            std::to_string(largest.answerLargest) + " (normal " +
                            std::to_string(largest.answerNormal) + ")");
        host::Log::Info("Lint",
                        code + ": " + std::to_string(database->questions.size()) + " questions, " +
                            std::to_string(findings.size() - editionWarnings) + " findings, " +
                            std::to_string(editionWarnings) + " warnings (" + path + ")");
    }
    std::cout.flush();
    host::Log::Info("Lint", std::to_string(total) + " findings and " + std::to_string(warnings) +
                                " warnings in " + std::to_string(targets.size()) + " editions");
    // Only total decides the exit code; a run with nothing but warnings succeeds.
    return total == 0 ? kOk : kFailed;
}

// Reads every database before printing anything, so a failure leaves no half-written JSON or table
// on standard output.
int RunReport(const CommandLine& c, const ToolFiles& files) {
    if (c.Has("--json") && c.Has("--summary"))
        return Usage("report takes --json or --summary, not both", c.sub);
    std::vector<std::pair<std::string, std::string>> targets;
    if (int result = EditionSources(c, files, targets); result != kOk) return result;
    std::vector<ContentReport> reports;
    for (const auto& [code, path] : targets) {
        std::string error;
        auto database = ToolFiles::ReadDatabase(path, error);
        // Unlike lint, the first unreadable database ends the command.
        if (!database) {
            host::Log::Error("Report", error);
            return Fail(error);
        }
        reports.push_back(ContentReport::Of(code, *database));
    }
    if (c.Has("--summary")) {
        std::cout << ContentReport::SummaryHeader();
        for (const ContentReport& r : reports) std::cout << r.SummaryRow();
    } else if (c.Has("--json")) {
        // One object for one edition, an array for several.
        if (reports.size() == 1) {
            std::cout << reports.front().Json() << "\n";
        } else {
            std::cout << "[\n";
            for (size_t i = 0; i < reports.size(); ++i)
                std::cout << reports[i].Json() << (i + 1 < reports.size() ? ",\n" : "\n");
            std::cout << "]\n";
        }
    } else {
        for (size_t i = 0; i < reports.size(); ++i)
            std::cout << (i ? "\n" : "") << reports[i].Table();
    }
    return kOk;
}

int RunPack(const CommandLine& c) {
    if (!c.positional.empty()) return Usage("pack takes its files as options", c.sub);
    // The code is accepted in either case and written in capitals, since it becomes part of the
    // entry's name: `en` gives the entry databaseEN.
    const std::string code = Upper(c.Get("--code"));
    const std::string input = c.Get("--input"), output = c.Get("--output");
    if (code.empty() || input.empty() || output.empty())
        return Usage("pack needs --code, --input and --output", c.sub);
    if (!Localisation::FindEdition(code)) return Usage(code + " is not an edition code", c.sub);
    std::string error;
    auto text = ToolFiles::ReadText(input, error);
    if (!text) return Fail(error);
    // The parsed result is thrown away; this only refuses a file that the game could not read as
    // questions. What is packed is the text itself, byte for byte.
    if (!QuestJson::Parse(*text, error)) return Fail(input + ": " + error);
    desktop::ZipWriter zip;
    zip.Add("database" + code, std::string_view(*text));
    if (!zip.Write(output)) return Fail(output + ": the package could not be written");
    host::Log::Info("Pack", "AssetPath:" + output);
    return kOk;
}

// The seed comes from main, which passes the fixed default unless --seed was given. The seed from
// the clock must not reach this command, or each build would make a different package.
int RunSynthSounds(const CommandLine& c, uint64_t seed) {
    if (!c.positional.empty()) return Usage("synth-sounds takes its files as options", c.sub);
    const std::string output = c.Get("--output");
    if (output.empty()) return Usage("synth-sounds needs --output", c.sub);
    const SoundSynth synth(seed);
    desktop::ZipWriter zip;
    const std::string wavDir = c.Get("--wav-dir");
    for (const SoundSynth::Clip& clip : synth.MakeAll()) {
        if (!wavDir.empty()) {
            std::string error;
            const std::string path = ToolFiles::Join(wavDir, clip.name + ".wav");
            // Built from the two iterators, so the string keeps its full length even though sound
            // data contains zero bytes.
            const std::string text(clip.wav.begin(), clip.wav.end());
            // A clip that cannot be written ends the command before the package is written; WAV
            // files already written stay where they are.
            if (!ToolFiles::WriteText(path, text, error)) return Fail(error);
        }
        // WAV barely deflates; storing keeps the package quick to open.
        zip.Add(clip.name, clip.wav, desktop::ZipWriter::Method::Stored);
    }
    if (!zip.Write(output)) return Fail(output + ": the package could not be written");
    host::Log::Info("SynthSounds", std::to_string(zip.Count()) + " clips, AssetPath:" + output);
    return kOk;
}

int RunBotStats(const CommandLine& c, host::Random& random) {
    if (!c.positional.empty()) return Usage("bot-stats takes no arguments", c.sub);
    int64_t bots = CheckProbability::kDefaultBots;
    // The upper limit also keeps the number within int for the cast below. Without --bots the
    // tool's default is used and not checked here.
    if (c.Has("--bots") && !ParseWhole(c.Get("--bots"), 1, 1000000, bots))
        return Usage("--bots takes a whole number from 1 to 1000000", c.sub);
    CheckProbability check(random);
    check.Run(static_cast<int>(bots));
    if (c.Has("--json")) {
        std::cout << check.JsonText() << "\n";
    } else {
        // Only the table ends with Done; the JSON form prints nothing else, so its output can be
        // parsed as it is.
        std::cout << check.TableText() << "Done\n";
    }
    return kOk;
}

}  // namespace

// Parses the line, answers errors and help, then prepares settings, folders and the random source
// once for whichever subcommand runs. Errors and help are dealt with first so that neither needs
// the data folders.
int main(int argc, char** argv) {
    host::Log::SetMinimumLevel(host::LogLevel::Info);
    CommandLine c = Parse(argc, argv);
    if (!c.error.empty()) return Usage(c.error, c.sub);
    if (c.help) {
        std::cout << (c.sub ? SubcommandUsage(*c.sub) : ProgramUsage());
        return kOk;
    }
    if (!c.sub) return Usage("which subcommand?", nullptr);

    const host::Settings settings = LoadSettings(c);
    ToolFiles files = ToolFiles::FromSettings(settings);
    // The folder options come after the settings and so win over tools.* from the files and over
    // --set. They are made absolute here, while values from the settings are left to ToolFiles.
    if (c.Has("--databases")) files.databasesFolder = Absolute(c.Get("--databases"));
    if (c.Has("--assets")) files.assetFolder = Absolute(c.Get("--assets"));
    if (c.Has("--output-dir")) files.outputFolder = Absolute(c.Get("--output-dir"));

    // The clock gives another seed for each run; --seed replaces it, and the same number then
    // repeats the same draws.
    uint64_t seed =
        static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    if (c.Has("--seed")) {
        char* end = nullptr;
        const std::string text = c.Get("--seed");
        errno = 0;
        seed = std::strtoull(text.c_str(), &end, 10);
        // strtoull takes a minus sign and wraps the number round, turning -1 into the largest
        // 64-bit value, so a leading minus is refused by hand. The other tests catch empty text,
        // overflow and trailing characters.
        if (text.empty() || errno || !end || *end || text[0] == '-')
            return Usage("--seed takes a whole number", c.sub);
    }
    host::PcgRandom random(seed);

    const std::string& name = c.sub->name;
    // Logged for the commands that are handed the random source, so that a run seeded from the
    // clock can be repeated with --seed. A new command that draws numbers belongs in this list.
    if (name == "parse-json" || name == "parse-csv" || name == "add-percents" ||
        name == "bot-stats")
        host::Log::Info(kTag, "random seed " + std::to_string(seed));
    if (name == "parse-json") return RunParseJson(c, files, random);
    if (name == "parse-csv") return RunParseCsv(c, files, random);
    if (name == "add-ids") return RunAddIds(c, files);
    if (name == "add-percents") return RunAddPercents(c, files, random);
    if (name == "migrate") return RunMigrate(c, files);
    if (name == "cut-to-text") return RunCutToText(c, files);
    if (name == "simplify") return RunSimplify(c, files);
    if (name == "fix-questions") return RunFixQuestions(c, files);
    if (name == "check") return RunCheck(c, files);
    if (name == "lint") return RunLint(c, files, settings);
    if (name == "report") return RunReport(c, files);
    if (name == "pack") return RunPack(c);
    if (name == "synth-sounds")
        return RunSynthSounds(c, c.Has("--seed") ? seed : SoundSynth::kDefaultSeed);
    if (name == "bot-stats") return RunBotStats(c, random);
    // Parse lets only names from the table through, so this is reached when a row was added there
    // without a branch above.
    return Usage("unknown subcommand " + name, nullptr);
}
