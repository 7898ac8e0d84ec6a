/*
 * Lists each database as plain text, six lines and an empty one per question, and writes it to a
 * .txt file named after the resource. CutToText finds, reads, lists and writes one database at a
 * time and stops at the first failure.
 */
#include "tools/DatabaseCutToText.h"

#include "host/log.h"

namespace {
constexpr std::string_view kTag = "DatabaseCutToText";
}

std::string DatabaseCutToText::Listing(const QuestJson& database) {
    std::string text;
    for (const auto& q : database.questions) {
        for (const std::string& line : {std::to_string(q->id), q->q, q->a1, q->a2, q->a3, q->a4}) {
            text += line;
            text += '\n';
        }
        text += '\n';
    }
    return text;
}

bool DatabaseCutToText::CutToText() {
    error_.clear();
    written_.clear();
    // Records and logs the message, then returns false so that callers can return its result
    // directly. Files written before the failure stay on disk and in written_.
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
        const std::string out =
            ToolFiles::Join(ToolFiles::Join(files_.outputFolder, "QuestionsCut"),
                            ToolFiles::ResourceName(*path) + ".txt");
        if (!ToolFiles::WriteText(out, Listing(*database), error)) return fail(error);
        written_.push_back(out);
        host::Log::Info(kTag, "AssetPath:" + out);
    }
    return true;
}
