#include "questions/Quest.h"

#include <simdjson.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>

namespace {

namespace od = simdjson::ondemand;
using simdjson::error_code;

bool FitsInt32(double v) {
    return v >= static_cast<double>(std::numeric_limits<int32_t>::min()) &&
           v <= static_cast<double>(std::numeric_limits<int32_t>::max());
}

// A number that is not a whole 32-bit value reads as if it were missing; only a
// malformed one is an error of the text.
error_code ReadInt(od::value& v, int32_t& out) {
    out = 0;
    od::json_type type;
    if (auto err = v.type().get(type)) return err;
    if (type != od::json_type::number) return simdjson::SUCCESS;
    int64_t whole = 0;
    if (v.get_int64().get(whole) == simdjson::SUCCESS) {
        if (FitsInt32(static_cast<double>(whole))) out = static_cast<int32_t>(whole);
        return simdjson::SUCCESS;
    }
    double real = 0;
    if (auto err = v.get_double().get(real)) return err;
    if (std::isfinite(real) && std::trunc(real) == real && FitsInt32(real))
        out = static_cast<int32_t>(real);
    return simdjson::SUCCESS;
}

error_code ReadText(od::value& v, std::string& out) {
    out.clear();
    od::json_type type;
    if (auto err = v.type().get(type)) return err;
    if (type != od::json_type::string) return simdjson::SUCCESS;
    std::string_view text;
    if (auto err = v.get_string().get(text)) return err;
    out.assign(text);
    return simdjson::SUCCESS;
}

// Members are matched by name wherever they stand; a repeated member's last value wins,
// and values of members we do not know are skipped by the iterator.
error_code ReadQuest(od::object& object, Quest& quest) {
    for (auto member : object) {
        od::field field;
        if (auto err = std::move(member).get(field)) return err;
        std::string_view key;
        if (auto err = field.unescaped_key().get(key)) return err;
        od::value& value = field.value();
        error_code err = simdjson::SUCCESS;
        if (key == "id")
            err = ReadInt(value, quest.id);
        else if (key == "q")
            err = ReadText(value, quest.q);
        else if (key == "a1")
            err = ReadText(value, quest.a1);
        else if (key == "a2")
            err = ReadText(value, quest.a2);
        else if (key == "a3")
            err = ReadText(value, quest.a3);
        else if (key == "a4")
            err = ReadText(value, quest.a4);
        else if (key == "d")
            err = ReadInt(value, quest.d);
        else if (key == "c")
            err = ReadInt(value, quest.c);
        else if (key == "p")
            err = ReadText(value, quest.p);
        if (err) return err;
    }
    return simdjson::SUCCESS;
}

std::optional<QuestJson> Fail(std::string& error, std::string what, error_code code) {
    error = std::move(what);
    if (code != simdjson::SUCCESS) {
        error += ": ";
        error += simdjson::error_message(code);
    }
    return std::nullopt;
}

}  // namespace

std::optional<QuestJson> QuestJson::Parse(std::string_view text, std::string& error) {
    error.clear();
    // Files saved by some editors start with a byte-order mark; the text follows it.
    if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    simdjson::padded_string padded(text);
    od::parser parser;
    od::document doc;
    if (auto err = parser.iterate(padded).get(doc)) return Fail(error, "not valid JSON", err);
    // The reader stops at the end of the root value; a second value or a stray bracket
    // after it (two files run together, a bad merge) must not pass as a database.
    std::string_view whole;
    if (auto err = doc.raw_json().get(whole)) return Fail(error, "not valid JSON", err);
    std::string_view rest(
        whole.data() + whole.size(),
        static_cast<size_t>(padded.data() + padded.size() - (whole.data() + whole.size())));
    if (rest.find_first_not_of(" \t\r\n") != std::string_view::npos)
        return Fail(error, "not valid JSON: text after the root value", simdjson::SUCCESS);
    doc.rewind();
    od::object root;
    if (auto err = doc.get_object().get(root)) {
        // A value of another kind is still JSON; text that starts like no value is not.
        od::json_type type;
        const bool isJson = err == simdjson::INCORRECT_TYPE && !doc.type().get(type);
        return Fail(error, isJson ? "the root is not an object" : "not valid JSON", err);
    }

    QuestJson out;
    bool found = false;
    for (auto member : root) {
        od::field field;
        if (auto err = std::move(member).get(field)) return Fail(error, "not valid JSON", err);
        std::string_view key;
        if (auto err = field.unescaped_key().get(key)) return Fail(error, "not valid JSON", err);
        if (key != "questions") continue;

        od::array list;
        if (auto err = field.value().get_array().get(list)) {
            return Fail(error,
                        err == simdjson::INCORRECT_TYPE ? "\"questions\" is not an array"
                                                        : "not valid JSON",
                        err);
        }
        found = true;
        out.questions.clear();
        for (auto element : list) {
            auto where = [&] { return "question " + std::to_string(out.questions.size() + 1); };
            od::value item;
            if (auto err = std::move(element).get(item))
                return Fail(error, where() + " is not valid JSON", err);
            od::object record;
            if (auto err = item.get_object().get(record)) {
                return Fail(error,
                            err == simdjson::INCORRECT_TYPE ? where() + " is not an object"
                                                            : where() + " is not valid JSON",
                            err);
            }
            auto quest = std::make_shared<Quest>();
            if (auto err = ReadQuest(record, *quest))
                return Fail(error, where() + " is not valid JSON", err);
            out.questions.push_back(std::move(quest));
        }
    }
    if (!found) return Fail(error, "no \"questions\" array in the root object", simdjson::SUCCESS);
    return out;
}

std::string QuestJson::ToJson() const {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const auto& quest : questions) {
        if (!quest) continue;
        nlohmann::ordered_json record;
        record["id"] = quest->id;
        record["q"] = quest->q;
        record["a1"] = quest->a1;
        record["a2"] = quest->a2;
        record["a3"] = quest->a3;
        record["a4"] = quest->a4;
        record["d"] = quest->d;
        record["c"] = quest->c;
        record["p"] = quest->p;
        list.push_back(std::move(record));
    }
    nlohmann::ordered_json root;
    root["questions"] = std::move(list);
    // Broken UTF-8 in a text becomes U+FFFD instead of throwing out of a tool.
    return root.dump(4, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}
