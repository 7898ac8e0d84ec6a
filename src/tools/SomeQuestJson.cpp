#include "tools/SomeQuestJson.h"

#include <nlohmann/json.hpp>

namespace {

std::string Text(const nlohmann::json& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

std::optional<SomeQuestJson> SomeQuestJson::Parse(std::string_view text, std::string& error) {
    error.clear();
    const nlohmann::json root = nlohmann::json::parse(text, nullptr, false);
    if (root.is_discarded()) {
        error = "not valid JSON";
        return std::nullopt;
    }
    if (!root.is_object() || !root.contains("questions") || !root["questions"].is_array()) {
        error = "no \"questions\" array in the root object";
        return std::nullopt;
    }
    SomeQuestJson out;
    for (const auto& q : root["questions"]) {
        Questi item;
        if (q.is_object()) {
            if (auto level = q.find("level"); level != q.end())
                item.level = level->is_string()   ? level->get<std::string>()
                             : level->is_number() ? level->dump()
                                                  : std::string();
            item.ask = Text(q, "ask");
            item.correctAnswer = Text(q, "correctAnswer");
            if (auto other = q.find("otherAnswers"); other != q.end() && other->is_object()) {
                if (auto list = other->find("otherAnswer");
                    list != other->end() && list->is_array())
                    for (const auto& a : *list)
                        item.otherAnswers.otherAnswer.push_back(a.is_string() ? a.get<std::string>()
                                                                              : "");
            }
        }
        out.questions.push_back(std::move(item));
    }
    return out;
}
