/*
 * Gives the questions of one database consecutive ids and writes the result as a new file.
 * Renumber finds, reads, renumbers and writes in that order, and the first step to fail records
 * its error and ends the run.
 */
#include "tools/AddIds.h"

#include "host/log.h"

namespace {
constexpr std::string_view kTag = "AddIds";
}

bool AddIds::Renumber() {
    error_.clear();
    written_.clear();
    auto fail = [this](std::string message) {
        error_ = std::move(message);
        host::Log::Error(kTag, error_);
        return false;
    };
    std::string error;
    auto path = files_.FindDatabase(databaseName, error);
    if (!path) return fail(error);
    auto database = ToolFiles::ReadDatabase(*path, error);
    if (!database) return fail(error);
    // Start 100 with three questions gives 100, 101, 102, whatever ids they had.
    int32_t id = startId;
    for (auto& q : database->questions) q->id = id++;
    const std::string name = ToolFiles::ResourceName(*path);
    host::Log::Info(kTag,
                    name + " questions count now:" + std::to_string(database->questions.size()));
    const std::string out = outputPath.empty()
                                ? ToolFiles::Join(files_.assetFolder, "database" + name + ".json")
                                : outputPath;
    if (!ToolFiles::WriteText(out, database->ToJson(), error)) return fail(error);
    // Set only after the write succeeded, so a failed run leaves the path empty.
    written_ = out;
    host::Log::Info(kTag, "AssetPath:" + out);
    return true;
}
