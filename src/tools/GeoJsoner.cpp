/*
 * Turns the JSON text into plain structs in one pass. Parse rejects the whole text only for a
 * wrong outer shape; inside the features, Text and Whole replace whatever is missing or of the
 * wrong kind with an empty string or 0, so callers must check the fields themselves.
 */
#include "tools/GeoJsoner.h"

#include <limits>
#include <nlohmann/json.hpp>

namespace {

std::string Text(const nlohmann::json& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

int32_t Whole(const nlohmann::json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_number_integer()) return 0;
    const auto v = it->get<int64_t>();
    // Compared as 64-bit before narrowing, so 3000000000 reads as 0 and not as a wrapped negative
    // number.
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
        return 0;
    return static_cast<int32_t>(v);
}

}  // namespace

std::optional<GeoJsoner> GeoJsoner::Parse(std::string_view text, std::string& error) {
    error.clear();
    // With exceptions turned off, bad input comes back as a discarded value, which has to be
    // tested before any other use.
    const nlohmann::json root = nlohmann::json::parse(text, nullptr, false);
    if (root.is_discarded()) {
        error = "not valid JSON";
        return std::nullopt;
    }
    if (!root.is_object() || !root.contains("features") || !root["features"].is_array()) {
        error = "no \"features\" array in the root object";
        return std::nullopt;
    }
    GeoJsoner out;
    for (const auto& feature : root["features"]) {
        QuestionsNewGeo item;
        if (feature.is_object() && feature.contains("properties") &&
            feature["properties"].is_object()) {
            const auto& p = feature["properties"];
            item.properties.question = Text(p, "question");
            item.properties.answer1 = Text(p, "answer1");
            item.properties.answer2 = Text(p, "answer2");
            item.properties.answer3 = Text(p, "answer3");
            item.properties.answer4 = Text(p, "answer4");
            item.properties.difficulty = Whole(p, "difficulty");
        }
        // Added even when the feature has no usable properties, so the item at index i always
        // belongs to feature i of the source.
        out.features.push_back(std::move(item));
    }
    return out;
}
