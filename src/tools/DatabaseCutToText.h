#pragma once
// Writes a plain-text listing of each database for proofreading: per question the lines
// id, q, a1..a4 and an empty line. Goes to the developer output folder, "QuestionsCut".

#include <string>
#include <vector>

#include "questions/Quest.h"
#include "tools/ToolFiles.h"

class DatabaseCutToText {
 public:
    explicit DatabaseCutToText(const ToolFiles& files) : files_(files) {}

    std::vector<std::string> databases;  // by name or path

    bool CutToText();
    static std::string Listing(const QuestJson& database);

    const std::string& Error() const { return error_; }
    const std::vector<std::string>& WrittenPaths() const { return written_; }

 private:
    const ToolFiles& files_;
    std::string error_;
    std::vector<std::string> written_;
};
