#pragma once
// Appends further databases to a base database, numbering the added questions on from the
// base's last id, and writes the base to the asset folder under its name, no extension.

#include <string>
#include <vector>

#include "tools/ToolFiles.h"

class MigrateDatabases {
 public:
    explicit MigrateDatabases(const ToolFiles& files) : files_(files) {}

    std::string initialDatabase;              // by name or path
    std::vector<std::string> databasesToAdd;  // by name or path, appended in order
    std::string outputPath;                   // when set, instead of the asset folder

    bool SplitDatabases();
    const std::string& Error() const { return error_; }
    const std::string& WrittenPath() const { return written_; }

 private:
    const ToolFiles& files_;
    std::string error_;
    std::string written_;
};
