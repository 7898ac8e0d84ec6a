#include "tools/SimplifiedJSON.h"

#include <nlohmann/json.hpp>

SimplifiedJSON SimplifiedJSON::From(const QuestJson& database) {
    SimplifiedJSON out;
    out.questions.reserve(database.questions.size());
    for (const auto& q : database.questions) {
        if (!q) continue;
        out.questions.push_back(QuestS{q->id, q->q, q->a1, q->a2, q->a3, q->a4});
    }
    return out;
}

std::string SimplifiedJSON::ToJson() const {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const QuestS& q : questions) {
        nlohmann::ordered_json record;
        record["id"] = q.id;
        record["Question"] = q.Question;
        record["Answer1"] = q.Answer1;
        record["Answer2"] = q.Answer2;
        record["Answer3"] = q.Answer3;
        record["Answer4"] = q.Answer4;
        list.push_back(std::move(record));
    }
    nlohmann::ordered_json root;
    root["questions"] = std::move(list);
    return root.dump(4, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}
