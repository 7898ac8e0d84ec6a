/*
 * Reads question blocks out of a line-based text and writes them as a question database. ParseCSV
 * finds and loads the file, ParseLines appends a Quest for each usable block to questions, and the
 * collected list is then written out as JSON. The position of a line within its block decides
 * which field it is; the key is only stripped from it.
 */
#include "tools/ParseQuestionsCSV.h"

#include <memory>
#include <vector>

#include "host/log.h"
#include "tools/AnswerShuffle.h"

namespace {
constexpr std::string_view kTag = "ParseQuestionsCSV";

// The lines are views into text, which must outlive them. A text that ends in a line feed yields
// one more, empty line, and that line counts toward the total.
std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    for (;;) {
        size_t lf = text.find('\n', start);
        if (lf == std::string_view::npos) {
            lines.push_back(text.substr(start));
            return lines;
        }
        lines.push_back(text.substr(start, lf - start));
        start = lf + 1;
    }
}

bool Has(std::string_view line, std::string_view what) {
    return line.find(what) != std::string_view::npos;
}

// The line with every occurrence of its key and every carriage return taken out.
std::string Value(std::string_view line, std::string_view key) {
    std::string out(line);
    // The key must not be empty: an empty one would be found at 0 every time and the loop would
    // not end. "right_answer=Paris" with its carriage return becomes "Paris".
    for (size_t at; (at = out.find(key)) != std::string::npos;) out.erase(at, key.size());
    std::erase(out, '\r');
    return out;
}
}  // namespace

ParseQuestionsCSV::ParseQuestionsCSV(const ToolFiles& files, host::Random& random)
    : files_(files), random_(random) {}

void ParseQuestionsCSV::ParseLines(std::string_view text, std::string_view source) {
    const std::vector<std::string_view> lines = SplitLines(text);
    const size_t n = lines.size();
    bool fifteen = false;
    for (size_t i = 0; i < n;) {
        if (!Has(lines[i], "[question_")) {
            ++i;
            continue;
        }
        // A block needs five lines after its first; one that starts in the last five
        // lines was cut off and cannot be read whole.
        if (i + 5 >= n) {
            host::Log::Warning(kTag,
                               std::string(source) + ":" + std::to_string(i + 1) +
                                   ": a question block starts within the last five lines; skipped");
            ++i;
            continue;
        }
        // Song and picture blocks are left out before an id is taken, so they leave no gap in the
        // numbering. One step is enough, as the rest of the block has no question marker and is
        // passed over line by line.
        if (Has(lines[i + 1], "song_name") || Has(lines[i + 2], "image_name")) {
            ++i;
            continue;
        }
        auto quest = std::make_shared<Quest>();
        // startId is the next free id. ParseCSV does not reset it, so a second run on the same
        // object numbers on.
        quest->id = startId++;
        quest->q = Value(lines[i + 1], "question_text=");
        // Kept in a variable because it is passed twice, as one of the four answers and as the
        // right one.
        const std::string right = Value(lines[i + 2], "right_answer=");
        AnswerShuffle::Apply(
            *quest,
            {right, Value(lines[i + 3], "wrong_answer_0="), Value(lines[i + 4], "wrong_answer_1="),
             Value(lines[i + 5], "wrong_answer_2=")},
            right, random_);
        quest->d = fifteen ? 15 : 14;
        // Flips only for questions that were kept, so they alternate 14, 15, 14 whatever is
        // skipped in between. Each call starts again at 14.
        fifteen = !fifteen;
        questions.questions.push_back(std::move(quest));
        // Steps over the marker line, the five field lines and one line more: a block at index 0
        // uses 1 to 5, and the search resumes at 7.
        i += 7;
    }
}

bool ParseQuestionsCSV::ParseCSV() {
    error_.clear();
    written_.clear();
    // ParseLines only appends, so the questions of an earlier run have to be dropped here.
    questions.questions.clear();
    std::string error;
    auto path = ToolFiles::FindText(initialFileName,
                                    ToolFiles::Join(files_.databasesFolder, "Temp"), error);
    if (!path) {
        error_ = error;
        host::Log::Error(kTag, error_);
        return false;
    }
    auto text = ToolFiles::ReadText(*path, error);
    if (!text) {
        error_ = error;
        host::Log::Error(kTag, error_);
        return false;
    }
    ParseLines(*text, *path);
    // The default file name is fixed and does not depend on the input's name; set outputPath to
    // write elsewhere.
    const std::string out =
        outputPath.empty() ? ToolFiles::Join(files_.assetFolder, "databasePL.json") : outputPath;
    if (!ToolFiles::WriteText(out, questions.ToJson(), error)) {
        error_ = error;
        host::Log::Error(kTag, error_);
        return false;
    }
    // Set only after the write succeeded, so it stays empty when a run fails.
    written_ = out;
    host::Log::Info(kTag, "AssetPath:" + out);
    return true;
}
