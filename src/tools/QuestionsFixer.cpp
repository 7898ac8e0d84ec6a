#include "tools/QuestionsFixer.h"

#include "host/log.h"

namespace {
constexpr std::string_view kTag = "QuestionsFixer";
}

bool QuestionsFixer::IsListeningQuestion(const Quest& quest) {
    const std::string_view q = quest.q;
    return q.starts_with("Duyduğunuz") || q.find("duyduğunuz") != std::string_view::npos;
}

bool QuestionsFixer::FixQuestions() {
    error_.clear();
    written_.clear();
    removed_ = 0;
    questions.questions.clear();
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
    for (auto& q : database->questions) {
        if (IsListeningQuestion(*q))
            ++removed_;
        else
            questions.questions.push_back(q);
    }
    host::Log::Info(kTag, "removed questions: " + std::to_string(removed_));
    const std::string out =
        outputPath.empty() ? ToolFiles::Join(files_.assetFolder, "databaseTR.json") : outputPath;
    if (!ToolFiles::WriteText(out, questions.ToJson(), error)) return fail(error);
    written_ = out;
    host::Log::Info(kTag, "AssetPath:" + out);
    return true;
}
