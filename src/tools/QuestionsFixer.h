#pragma once
// Removes the listening questions from the Turkish database: those that start with
// "Duyduğunuz" or contain "duyduğunuz" ("the one you hear") need a sound the game does not
// play. Writes the kept ones to the asset folder as databaseTR.json.

#include <string>

#include "questions/Quest.h"
#include "tools/ToolFiles.h"

class QuestionsFixer {
 public:
    explicit QuestionsFixer(const ToolFiles& files) : files_(files) {}

    std::string databaseName = "databaseTR";  // by name or path
    std::string outputPath;                   // when set, instead of the asset folder
    QuestJson questions;                      // the kept questions

    bool FixQuestions();
    static bool IsListeningQuestion(const Quest& quest);
    int Removed() const { return removed_; }

    const std::string& Error() const { return error_; }
    const std::string& WrittenPath() const { return written_; }

 private:
    const ToolFiles& files_;
    int removed_ = 0;
    std::string error_;
    std::string written_;
};
