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
    // A share of players who answer right: it falls with the level and stays above the 25%
    // that blind guessing among four answers gives, so the hardest questions read as hard but
    // answerable. Neighbouring bands overlap, as real questions of two levels do.
    static constexpr Band kBands[] = {
        {1, 1, 85, 95},   {2, 2, 82, 93},   {3, 3, 78, 90},   {4, 4, 74, 87},   {5, 5, 70, 84},
        {6, 6, 65, 80},   {7, 7, 60, 76},   {8, 8, 55, 72},   {9, 9, 50, 67},   {10, 10, 45, 62},
        {11, 11, 41, 57}, {12, 12, 37, 52}, {13, 13, 33, 47}, {14, 14, 30, 43}, {15, 15, 27, 39},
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
