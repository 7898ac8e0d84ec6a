#include "tools/ParseQuestionsJson.h"

#include <cctype>
#include <limits>
#include <memory>

#include "host/log.h"
#include "host/random.h"
#include "tools/AnswerShuffle.h"
#include "tools/DifficultyQuota.h"
#include "tools/GeoJsoner.h"
#include "tools/SomeQuestJson.h"

namespace {
constexpr std::string_view kTag = "ParseQuestionsJson";

std::string RightByNumber(const Quest& q) {
    switch (q.c) {
        case 2:
            return q.a2;
        case 3:
            return q.a3;
        case 4:
            return q.a4;
        default:
            return q.a1;
    }
}
}  // namespace

ParseQuestionsJson::ParseQuestionsJson(const ToolFiles& files, host::Random& random)
    : files_(files), random_(random) {}

bool ParseQuestionsJson::Fail(std::string message) {
    error_ = std::move(message);
    host::Log::Error(kTag, error_);
    return false;
}

bool ParseQuestionsJson::ParseLevel(std::string_view text, int32_t& out) {
    out = 0;
    size_t i = 0, end = text.size();
    auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (i < end && blank(text[i])) ++i;
    while (end > i && blank(text[end - 1])) --end;
    bool negative = false;
    if (i < end && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i == end) return false;
    int64_t value = 0;
    for (; i < end; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        value = value * 10 + (text[i] - '0');
        if (value > static_cast<int64_t>(std::numeric_limits<int32_t>::max()) + 1) return false;
    }
    if (negative) value = -value;
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        return false;
    out = static_cast<int32_t>(value);
    return true;
}

bool ParseQuestionsJson::Begin(std::string& sourcePath, std::string& sourceText) {
    error_.clear();
    written_.clear();
    questions.questions.clear();
    noQuest.fill(0);
    if (outputPath.empty() && !ToolFiles::IsPlainName(fileNameToSave))
        return Fail("the output name \"" + fileNameToSave + "\" is not a plain file name");

    if (!oldQuestionsDatabaseName.empty()) {
        std::string error;
        auto path = files_.FindDatabase(oldQuestionsDatabaseName, error);
        if (!path) return Fail(error);
        auto old = ToolFiles::ReadDatabase(*path, error);
        if (!old) return Fail(error);
        int32_t index = 0;
        for (const auto& q : old->questions) {
            auto copy = std::make_shared<Quest>(*q);
            copy->id = index++;
            copy->p.clear();  // percentages are filled again later, for the whole database
            questions.questions.push_back(std::move(copy));
        }
        newId = static_cast<int32_t>(questions.questions.size());
    }

    std::string error;
    auto path = files_.FindDatabase(newQuestionsDatabaseName, error);
    if (!path) return Fail(error);
    auto text = ToolFiles::ReadText(*path, error);
    if (!text) return Fail(error);
    sourcePath = *path;
    sourceText = std::move(*text);
    return true;
}

Quest& ParseQuestionsJson::Append(std::string q, int32_t d) {
    auto quest = std::make_shared<Quest>();
    quest->id = newId++;
    quest->q = std::move(q);
    quest->d = d;
    questions.questions.push_back(quest);
    return *quest;
}

bool ParseQuestionsJson::Save() {
    const std::string path = outputPath.empty()
                                 ? ToolFiles::Join(files_.assetFolder, fileNameToSave + ".json")
                                 : outputPath;
    std::string error;
    if (!ToolFiles::WriteText(path, questions.ToJson(), error)) return Fail(error);
    written_ = path;
    host::Log::Info(kTag, "AssetPath:" + path);
    return true;
}

bool ParseQuestionsJson::JsonSimpleParse() {
    std::string path, text;
    if (!Begin(path, text)) return false;
    std::string why;
    auto source = QuestJson::Parse(text, why);
    if (!source) return Fail(path + ": " + why);
    for (const auto& s : source->questions) {
        Quest& q = Append(s->q, s->d);
        AnswerShuffle::Apply(q, {s->a1, s->a2, s->a3, s->a4}, RightByNumber(*s), random_);
    }
    return Save();
}

bool ParseQuestionsJson::JsonParseWithDiffAdopt() {
    std::string path, text;
    if (!Begin(path, text)) return false;
    std::string why;
    auto source = QuestJson::Parse(text, why);
    if (!source) return Fail(path + ": " + why);
    DifficultyQuota quota(DifficultyQuota::ThreeLevels());
    for (const auto& s : source->questions) {
        Quest& q = Append(s->q, quota.Next(s->d));
        AnswerShuffle::Apply(q, {s->a1, s->a2, s->a3, s->a4}, s->a1, random_);
    }
    noQuest = quota.Given();
    return Save();
}

bool ParseQuestionsJson::GeoJsonerParseWithDiffAdopt() {
    std::string path, text;
    if (!Begin(path, text)) return false;
    std::string why;
    auto source = GeoJsoner::Parse(text, why);
    if (!source) return Fail(path + ": " + why);
    DifficultyQuota quota(DifficultyQuota::SixLevels());
    for (const auto& feature : source->features) {
        const GeoJsoner::Propin& p = feature.properties;
        Quest& q = Append(p.question, quota.Next(p.difficulty));
        AnswerShuffle::Apply(q, {p.answer1, p.answer2, p.answer3, p.answer4}, p.answer1, random_);
    }
    noQuest = quota.Given();
    return Save();
}

bool ParseQuestionsJson::ParseOtherJson() {
    std::string path, text;
    if (!Begin(path, text)) return false;
    std::string why;
    auto source = SomeQuestJson::Parse(text, why);
    if (!source) return Fail(path + ": " + why);
    for (size_t i = 0; i < source->questions.size(); ++i) {
        const SomeQuestJson::Questi& s = source->questions[i];
        const auto& wrong = s.otherAnswers.otherAnswer;
        if (wrong.size() < 3)
            return Fail(path + ": question " + std::to_string(i + 1) + " has " +
                        std::to_string(wrong.size()) +
                        " wrong answers in \"otherAnswer\", three are needed");
        int32_t d = 0;
        if (!ParseLevel(s.level, d) || d == 0) {
            d = 0;
            host::Log::Warning(kTag, "DIFFICULTY PARSE FAILED: question " + std::to_string(i + 1) +
                                         " of " + path + ", level \"" + s.level + "\"");
        }
        Quest& q = Append(s.ask, d);
        AnswerShuffle::Apply(q, {s.correctAnswer, wrong[0], wrong[1], wrong[2]}, s.correctAnswer,
                             random_);
    }
    return Save();
}
