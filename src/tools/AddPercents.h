#pragma once
// Fills each question's right-answer percentage with a whole number drawn from its
// difficulty's band, both ends included; a difficulty outside 1 to 15 keeps its value. The
// bands are the ones the content linter holds every edition to.
// Each database is written to the asset folder under its resource name, no extension.

#include <cstdint>
#include <string>
#include <vector>

#include "tools/ToolFiles.h"

namespace host {
class Random;
}

class AddPercents {
 public:
    AddPercents(const ToolFiles& files, host::Random& random) : files_(files), random_(random) {}

    std::vector<std::string> databases;  // by name or path

    // Works through the list in order; a failure stops it, the ones before stay written.
    bool AddPercentsToDatabases();
    // The band of difficulty `d`; false outside 1 to 15.
    static bool PercentRange(int32_t d, int32_t& low, int32_t& high);

    const std::string& Error() const { return error_; }
    const std::vector<std::string>& WrittenPaths() const { return written_; }

 private:
    const ToolFiles& files_;
    host::Random& random_;
    std::string error_;
    std::vector<std::string> written_;
};
