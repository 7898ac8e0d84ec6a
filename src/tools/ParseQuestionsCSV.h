#pragma once
// Imports the line-based key=value text export: a block starts at a "[question_" line,
// followed by the question, the right answer and three wrong answers. Blocks of sound and
// picture questions (a song_name or image_name line) are skipped. Difficulties alternate
// 14, 15, 14, ... across the imported questions; the result is written as databasePL.json.

#include <cstdint>
#include <string>

#include "questions/Quest.h"
#include "tools/ToolFiles.h"

namespace host {
class Random;
}

class ParseQuestionsCSV {
 public:
    ParseQuestionsCSV(const ToolFiles& files, host::Random& random);

    // The export, by path or by name in the databases folder's "Temp" folder.
    std::string initialFileName;
    // The next id; advanced per imported question.
    int32_t startId = 0;
    // When set, the output goes here instead of the asset folder.
    std::string outputPath;
    QuestJson questions;

    bool ParseCSV();
    // The import itself, on the text of the export; `source` names it in warnings.
    void ParseLines(std::string_view text, std::string_view source);

    const std::string& Error() const { return error_; }
    const std::string& WrittenPath() const { return written_; }

 private:
    const ToolFiles& files_;
    host::Random& random_;
    std::string error_;
    std::string written_;
};
