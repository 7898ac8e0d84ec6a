/*
 * Builds the merged database in memory and writes it as the last step, so a database that cannot
 * be found, read or numbered ends the run before any output is touched. Every failure goes through
 * one helper that stores the message, logs it and returns false. WrittenPath is filled only after
 * a successful write.
 */
#include "tools/MigrateDatabases.h"

#include <limits>

#include "host/log.h"

namespace {
constexpr std::string_view kTag = "MigrateDatabases";
}

bool MigrateDatabases::SplitDatabases() {
    error_.clear();
    written_.clear();
    auto fail = [this](std::string message) {
        error_ = std::move(message);
        host::Log::Error(kTag, error_);
        return false;
    };
    std::string error;
    auto basePath = files_.FindDatabase(initialDatabase, error);
    if (!basePath) return fail(error);
    auto base = ToolFiles::ReadDatabase(*basePath, error);
    if (!base) return fail(error);
    if (base->questions.empty())
        return fail(*basePath +
                    ": the base database has no questions, so no last id to number on from");
    int32_t lastId = base->questions.back()->id;
    for (const std::string& name : databasesToAdd) {
        auto path = files_.FindDatabase(name, error);
        if (!path) return fail(error);
        auto more = ToolFiles::ReadDatabase(*path, error);
        if (!more) return fail(error);
        for (auto& q : more->questions) {
            // Tested before the increment, because passing the largest int32_t would be signed
            // overflow, which is undefined.
            if (lastId == std::numeric_limits<int32_t>::max())
                return fail(*path + ": the ids would pass the largest 32-bit number");
            // The count runs on across databases: after a last id of 120, three added questions
            // become 121 to 123 and the next database starts at 124. The added questions' own ids
            // are lost.
            q->id = ++lastId;
            base->questions.push_back(q);
        }
    }
    const std::string out =
        outputPath.empty() ? ToolFiles::Join(files_.assetFolder, ToolFiles::ResourceName(*basePath))
                           : outputPath;
    if (!ToolFiles::WriteText(out, base->ToJson(), error)) return fail(error);
    written_ = out;
    host::Log::Info(kTag, "AssetPath:" + out);
    return true;
}
