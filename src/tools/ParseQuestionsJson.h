#pragma once
// Imports questions from another source into the database format, after the questions of
// an optional old database, and writes the result to the asset folder. Four modes differ
// in the source format, which answer is right and how the difficulty is found; every mode
// renumbers from newId and deals the answers through AnswerShuffle.

#include <array>
#include <cstdint>
#include <string>

#include "questions/Quest.h"
#include "tools/ToolFiles.h"

namespace host {
class Random;
}

class ParseQuestionsJson {
 public:
    ParseQuestionsJson(const ToolFiles& files, host::Random& random);

    // The database to start from, by name or path; empty for none.
    std::string oldQuestionsDatabaseName;
    // The source, by name or path.
    std::string newQuestionsDatabaseName;
    // The first id of the imported questions; the old database's size replaces it.
    int32_t newId = 0;
    // The output's name in the asset folder, without ".json".
    std::string fileNameToSave;
    // When set, the output goes here instead of the asset folder.
    std::string outputPath;
    // The database being built; each run starts it empty.
    QuestJson questions;
    // Imported questions per difficulty 1..15 in the adapting modes (noQuest1..noQuest15).
    std::array<int32_t, 15> noQuest{};

    // Source in the database format; the right answer is the one `c` names (a1 when c is
    // not 1 to 4) and the difficulty stays.
    bool JsonSimpleParse();
    // Source in the database format with d 1 (easy) to 3 (hard); a1 is right; the
    // difficulty comes from the three-level quota table.
    bool JsonParseWithDiffAdopt();
    // GeoJsoner source; "answer1" is right; the six-level quota table.
    bool GeoJsonerParseWithDiffAdopt();
    // SomeQuestJson source; "correctAnswer" is right; the difficulty is "level" read as a
    // whole number, 0 (logged "DIFFICULTY PARSE FAILED") when it is not one or is 0.
    bool ParseOtherJson();

    // Why the last run stopped; empty after a run that wrote its file.
    const std::string& Error() const { return error_; }
    const std::string& WrittenPath() const { return written_; }

    // C#-style whole-number reading: optional blanks and sign around decimal digits.
    static bool ParseLevel(std::string_view text, int32_t& out);

 private:
    bool Begin(std::string& sourcePath, std::string& sourceText);
    Quest& Append(std::string q, int32_t d);
    bool Save();
    bool Fail(std::string message);

    const ToolFiles& files_;
    host::Random& random_;
    std::string error_;
    std::string written_;
};
