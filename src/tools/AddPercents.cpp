#include "tools/AddPercents.h"

#include "host/log.h"
#include "host/random.h"

namespace {
constexpr std::string_view kTag = "AddPercents";
}

bool AddPercents::PercentRange(int32_t d, int32_t& low, int32_t& high) {
    struct Band {
        int32_t from, to, low, high;
    };
    static constexpr Band kBands[] = {
        {1, 5, 80, 92},   {6, 7, 60, 79},   {8, 8, 50, 64}, {9, 9, 30, 49}, {10, 10, 20, 29},
        {11, 11, 15, 24}, {12, 12, 10, 19}, {13, 13, 5, 9}, {14, 14, 3, 6}, {15, 15, 1, 4},
    };
    for (const Band& b : kBands) {
        if (d >= b.from && d <= b.to) {
            low = b.low;
            high = b.high;
            return true;
        }
    }
    return false;
}

bool AddPercents::AddPercentsToDatabases() {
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
        for (auto& q : database->questions) {
            int32_t low = 0, high = 0;
            if (PercentRange(q->d, low, high)) q->p = std::to_string(random_.Range(low, high + 1));
        }
        const std::string out = ToolFiles::Join(files_.assetFolder, ToolFiles::ResourceName(*path));
        if (!ToolFiles::WriteText(out, database->ToJson(), error)) return fail(error);
        written_.push_back(out);
        host::Log::Info(kTag, "AssetPath:" + out);
    }
    return true;
}
