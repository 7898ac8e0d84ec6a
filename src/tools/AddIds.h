#pragma once
// Renumbers a database in file order from a start id and writes it to the asset folder as
// "database" + name + ".json".

#include <cstdint>
#include <string>

#include "tools/ToolFiles.h"

class AddIds {
 public:
    explicit AddIds(const ToolFiles& files) : files_(files) {}

    // By name or path; the written name uses the resource name ("EN" for data/Databases/EN.json).
    std::string databaseName;
    int32_t startId = 0;
    std::string outputPath;  // when set, instead of the asset folder

    bool Renumber();
    const std::string& Error() const { return error_; }
    const std::string& WrittenPath() const { return written_; }

 private:
    const ToolFiles& files_;
    std::string error_;
    std::string written_;
};
