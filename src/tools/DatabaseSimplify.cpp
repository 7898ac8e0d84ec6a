/*
 * Writes the reduced JSON of each named database to the asset folder, one after another, stopping
 * at the first that cannot be found, read or written.
 */
#include "tools/DatabaseSimplify.h"

#include "host/log.h"
#include "tools/SimplifiedJSON.h"

namespace {
constexpr std::string_view kTag = "DatabaseSimplify";
}

bool DatabaseSimplify::Simplify() {
    error_.clear();
    written_.clear();
    auto fail = [this](std::string message) {
        error_ = std::move(message);
        host::Log::Error(kTag, error_);
        return false;
    };
    for (const std::string& name : databases) {
        std::string error;
        auto path = files_.FindDatabase(name, error);
        if (!path) return fail(error);
        auto database = ToolFiles::ReadDatabase(*path, error);
        if (!database) return fail(error);
        const std::string out = ToolFiles::Join(files_.assetFolder, ToolFiles::ResourceName(*path));
        if (!ToolFiles::WriteText(out, SimplifiedJSON::From(*database).ToJson(), error))
            return fail(error);
        // Reached only after a successful write, so after a failure written_ still names exactly
        // the files completed in this run.
        written_.push_back(out);
        host::Log::Info(kTag, "AssetPath:" + out);
    }
    return true;
}
