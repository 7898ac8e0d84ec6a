#pragma once
// Writes a reduced JSON of each database (id, question and answers) to the asset folder
// under its resource name, no extension.

#include <string>
#include <vector>

#include "tools/ToolFiles.h"

class DatabaseSimplify {
 public:
    explicit DatabaseSimplify(const ToolFiles& files) : files_(files) {}

    std::vector<std::string> databases;  // by name or path

    bool Simplify();
    const std::string& Error() const { return error_; }
    const std::vector<std::string>& WrittenPaths() const { return written_; }

 private:
    const ToolFiles& files_;
    std::string error_;
    std::vector<std::string> written_;
};
