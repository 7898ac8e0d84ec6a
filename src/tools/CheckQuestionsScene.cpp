/*
 * Lets a person go through a question database one entry at a time, keeping or skipping each, and
 * writes the kept ones to a new database. Awake fills in the settings, Start loads the files and
 * hooks up the keyboard, and after that typed keys and registered actions lead to the same
 * operations. questionNo is the position in the loaded list, and showing_ says that the question
 * there is on screen and undecided. A decision needs showing_, clears it and moves on to the next
 * question; passing the last one saves the result.
 */
#include "tools/CheckQuestionsScene.h"

#include <cctype>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>

#include "host/engine.h"
#include "host/host.h"
#include "host/layout.h"
#include "host/log.h"
#include "host/screen.h"
#include "host/settings.h"

namespace {
constexpr std::string_view kTag = "CheckQuestionsScene";
constexpr std::string_view kActionPrefix = "CheckQuestionsScene.";
}  // namespace

void CheckQuestionsScene::Awake() {
    const host::Settings& settings = *GetHost().settings;
    files_ = ToolFiles::FromSettings(settings);
    // A name already set on the component wins over its setting, and the setting only fills an
    // empty one. The start index below works the other way round: the setting replaces the field
    // whenever it is present.
    if (databaseName.empty()) databaseName = settings.Get("review.input");
    if (saveToName.empty()) saveToName = settings.Get("review.output");
    if (baseToAddName.empty()) baseToAddName = settings.Get("review.base");
    if (settings.Has("review.startQuestNo"))
        startQuestNo = settings.GetInt("review.startQuestNo", startQuestNo);
}

void CheckQuestionsScene::Start() {
    LoadQuestions();
    if (keysField) {
        keysField->multiLine = true;  // Enter arrives as a line break: keep
        keysField->onValueChanged = [this](const std::string& typed) {
            // Clearing the field below changes its value too, so an empty text must end here and
            // not count as input.
            if (typed.empty()) return;
            // `typed` is the field's own text, emptied when the field is cleared: replay a copy.
            std::string keys = keysField->Text();
            keysField->SetText("");
            // One change can bring several characters, and each acts on the state the one before
            // left: "kn" keeps the question shown and skips the one that then appears.
            for (char c : keys) OnKey(std::string_view(&c, 1));
        };
        keysField->focused = true;
    }
    GetHost().screen->StartTextInput();
    textInput_ = true;
}

void CheckQuestionsScene::Update() {
    // A tap elsewhere takes the focus away; the keyboard should keep working regardless.
    if (keysField && !keysField->focused) {
        keysField->focused = true;
        host::MarkDrawDirty();
    }
}

void CheckQuestionsScene::OnDestroy() {
    // Stops text input only if Start got as far as turning it on.
    if (textInput_) GetHost().screen->StopTextInput();
    textInput_ = false;
    // The callback holds this object's pointer, as do the registered actions, so both are taken
    // down before the object goes away.
    if (keysField) keysField->onValueChanged = nullptr;
    GetHost().engine->UnregisterActionsWithPrefix(kActionPrefix);
}

void CheckQuestionsScene::Bind(host::Binder& bind) {
    noText = bind.Bind<host::Label>("noText");
    questText = bind.Bind<host::Label>("questText");
    answer1Text = bind.Bind<host::Label>("answer1Text");
    answer2Text = bind.Bind<host::Label>("answer2Text");
    answer3Text = bind.Bind<host::Label>("answer3Text");
    answer4Text = bind.Bind<host::Label>("answer4Text");
    rightAnwerText = bind.Bind<host::Label>("rightAnwerText");
    diffText = bind.Bind<host::Label>("diffText");
    diffsTexts = bind.Bind<host::Label>("diffsTexts");
    statusText = bind.Bind<host::Label>("statusText");
    keysField = bind.Bind<host::InputField>("keysField");
    for (const char* button :
         {"showButton", "keepButton", "skipButton", "saveButton", "listingButton"})
        bind.Bind<host::Button>(button);
}

void CheckQuestionsScene::RegisterActions(host::Engine& engine) {
    // Clears this scene's earlier actions first, so registering again replaces them and leaves
    // none bound to a previous object.
    engine.UnregisterActionsWithPrefix(kActionPrefix);
    // Each operation has two names, the method's own and a short one:
    // "CheckQuestionsScene.AddQuest" and "CheckQuestionsScene.Keep" do the same.
    const std::pair<const char*, void (CheckQuestionsScene::*)()> operations[] = {
        {"ShowQuestion", &CheckQuestionsScene::ShowQuestion},
        {"AddQuest", &CheckQuestionsScene::AddQuest},
        {"NextQuest", &CheckQuestionsScene::NextQuest},
        {"SaveNewDataBase", &CheckQuestionsScene::SaveNewDataBase},
        {"SaveFileForCheck", &CheckQuestionsScene::SaveFileForCheck},
        {"Show", &CheckQuestionsScene::ShowQuestion},
        {"Keep", &CheckQuestionsScene::AddQuest},
        {"Skip", &CheckQuestionsScene::NextQuest},
        {"Save", &CheckQuestionsScene::SaveNewDataBase},
        {"Listing", &CheckQuestionsScene::SaveFileForCheck},
    };
    for (const auto& operation : operations)
        engine.RegisterAction(
            std::string(kActionPrefix) + operation.first,
            [this, op = operation.second](const std::vector<std::string>&) { (this->*op)(); });
}

void CheckQuestionsScene::SetLabel(host::Label* label, std::string_view text) {
    if (label) label->SetText(text);
}

void CheckQuestionsScene::SetStatus(std::string_view text) { SetLabel(statusText, text); }

std::string CheckQuestionsScene::CountsText(const QuestJson& kept) {
    // Sixteen slots let the difficulty serve directly as the index, with slot 0 unused. The test
    // below keeps a difficulty outside 1..15 from writing past the array; such a question is kept
    // but not counted.
    std::array<int, 16> counts{};
    for (const auto& q : kept.questions)
        if (q->d >= 1 && q->d <= 15) ++counts[static_cast<size_t>(q->d)];
    std::string text;
    for (int d = 1; d <= 15; ++d)
        text += std::to_string(d) + " - " + std::to_string(counts[static_cast<size_t>(d)]) + " || ";
    return text;
}

std::string CheckQuestionsScene::ListingText(const QuestJson& database) {
    std::string text;
    // Five lines a question, with no gap between questions and one empty line at the end: two
    // questions give ten lines and then the empty one.
    for (const auto& q : database.questions)
        for (const std::string* line : {&q->q, &q->a1, &q->a2, &q->a3, &q->a4}) {
            text += *line;
            text += '\n';
        }
    text += '\n';
    return text;
}

void CheckQuestionsScene::LoadQuestions() {
    questionNo = 0;
    // Everything is reset before the first step that can fail, and loaded_ turns true only after
    // both files were read, so a failed load leaves show, keep, skip, save and listing refusing to
    // work.
    loaded_ = false;
    showing_ = false;
    loadedQuestions.questions.clear();
    questionsToSave.questions.clear();
    auto fail = [this](const std::string& why) {
        host::Log::Error(kTag, why);
        SetLabel(questText, "Nothing to review.");
        SetStatus(why);
    };
    if (databaseName.empty()) return fail("no database to review: set review.input");
    if (!baseToAddName.empty()) {
        std::string error;
        auto path = files_.FindDatabase(baseToAddName, error);
        if (!path) return fail(error);
        auto base = ToolFiles::ReadDatabase(*path, error);
        if (!base) return fail(error);
        // The start index matters only together with a base, for resuming a review: with a base of
        // 40 kept questions and a start of 120, the review goes on at index 120 and new ones are
        // added after the 40. An index past the end is let through here and reported by
        // ShowQuestion.
        if (startQuestNo < 0)
            return fail("review.startQuestNo is " + std::to_string(startQuestNo) + ", below 0");
        questionsToSave = std::move(*base);
        questionNo = startQuestNo;
    }
    std::string error;
    auto path = files_.FindDatabase(databaseName, error);
    if (!path) return fail(error);
    auto database = ToolFiles::ReadDatabase(*path, error);
    if (!database) return fail(error);
    loadedQuestions = std::move(*database);
    // From here on the name is the path that was found; the listing's file name, the status line
    // and the state are taken from it.
    databaseName = *path;
    loaded_ = true;
    SetLabel(diffsTexts, CountsText(questionsToSave));
    SetLabel(noText,
             std::to_string(questionNo) + "/" + std::to_string(loadedQuestions.questions.size()));
    SetLabel(questText, "Show (S) the question to decide on it.");
    for (host::Label* label :
         {answer1Text, answer2Text, answer3Text, answer4Text, rightAnwerText, diffText})
        SetLabel(label, "");
    // Has to come after loaded_ is set, or it would refuse to write, and after databaseName holds
    // the found path.
    SaveFileForCheck();
    SetStatus("Reviewing " + std::to_string(loadedQuestions.questions.size()) + " questions of " +
              databaseName +
              (questionsToSave.questions.empty()
                   ? std::string()
                   : ", after " + std::to_string(questionsToSave.questions.size()) + " kept ones"));
}

bool CheckQuestionsScene::Ready(std::string_view what) {
    if (!loaded_) {
        host::Log::Warning(kTag, std::string(what) + ": no database is loaded");
        SetStatus("No database is loaded.");
        return false;
    }
    if (!showing_) {
        host::Log::Warning(kTag, std::string(what) + ": no question is shown");
        // Two cases leave nothing to decide: the position has run past the last question, or the
        // current one was not shown yet, as right after loading.
        SetStatus(questionNo >= static_cast<int32_t>(loadedQuestions.questions.size())
                      ? "That's all: every question is decided."
                      : "Show (S) a question first.");
        return false;
    }
    return true;
}

void CheckQuestionsScene::ShowQuestion() {
    if (!loaded_) {
        // Called only for its message: with nothing loaded, Ready logs and shows the reason and
        // returns false.
        Ready("show");
        return;
    }
    const auto count = static_cast<int32_t>(loadedQuestions.questions.size());
    // Must come before the lookup below, because questionNo can start beyond the list and stands
    // at its size once the review is over.
    if (questionNo < 0 || questionNo >= count) {
        host::Log::Warning(kTag, "no question at index " + std::to_string(questionNo) + " of " +
                                     std::to_string(count));
        SetStatus("No question at index " + std::to_string(questionNo) +
                  ": the review is at its end.");
        return;
    }
    // A copy, so what AddQuest keeps is the question as it was shown.
    questionToShow = *loadedQuestions.questions[static_cast<size_t>(questionNo)];
    showing_ = true;
    SetLabel(questText, questionToShow.q);
    SetLabel(answer1Text, "A:" + questionToShow.a1);
    SetLabel(answer2Text, "B:" + questionToShow.a2);
    SetLabel(answer3Text, "C:" + questionToShow.a3);
    SetLabel(answer4Text, "D:" + questionToShow.a4);
    SetLabel(rightAnwerText, "Right: " + std::to_string(questionToShow.c));
    SetLabel(diffText, "Diff:" + std::to_string(questionToShow.d));
    SetLabel(noText, std::to_string(questionNo) + "/" + std::to_string(count));
}

void CheckQuestionsScene::AddQuest() {
    if (!Ready("keep")) return;
    // A new object is made for each kept question, so the result shares none with the loaded list.
    questionsToSave.questions.push_back(std::make_shared<Quest>(questionToShow));
    SetLabel(diffsTexts, CountsText(questionsToSave));
    SetStatus("Kept id " + std::to_string(questionToShow.id) + "; " +
              std::to_string(questionsToSave.questions.size()) + " kept.");
    // Cleared before moving on: ShowQuestion sets it again for the next question, and after the
    // last one it stays false, so another keep is refused and cannot add the same question twice.
    showing_ = false;
    NextQuestUnchecked();
}

void CheckQuestionsScene::NextQuest() {
    if (!Ready("skip")) return;
    SetStatus("Skipped id " + std::to_string(questionToShow.id) + ".");
    showing_ = false;
    NextQuestUnchecked();
}

void CheckQuestionsScene::NextQuestUnchecked() {
    ++questionNo;
    // Of 3 questions, deciding index 1 shows index 2; deciding index 2 makes questionNo 3, which
    // ends the review and saves.
    if (questionNo < static_cast<int32_t>(loadedQuestions.questions.size())) {
        ShowQuestion();
        return;
    }
    host::Log::Info(kTag, "That's all!!!");
    SetLabel(questText, "That's all!");
    // Saves without being asked; its status line replaces the "Kept" or "Skipped" one set just
    // before.
    SaveNewDataBase();
}

void CheckQuestionsScene::SaveNewDataBase() {
    if (!loaded_) {
        Ready("save");
        return;
    }
    // The name is joined to the asset folder below, so anything but a plain file name is refused
    // before a path is built.
    if (!ToolFiles::IsPlainName(saveToName)) {
        const std::string why =
            "the result's name \"" + saveToName + "\" (review.output) is not a plain file name";
        host::Log::Error(kTag, why);
        SetStatus(why);
        return;
    }
    // "kept" becomes "kept.json", while "kept.txt" stays as it is.
    const bool hasEnding = std::filesystem::path(saveToName).has_extension();
    const std::string path =
        ToolFiles::Join(files_.assetFolder, hasEnding ? saveToName : saveToName + ".json");
    std::string error;
    // Writes the whole result, base questions included, and can run at any point of the review. It
    // leaves questionNo and showing_ alone, so the review continues where it was.
    if (!ToolFiles::WriteText(path, questionsToSave.ToJson(), error)) {
        host::Log::Error(kTag, error);
        SetStatus(error);
        return;
    }
    savedPath_ = path;
    host::Log::Info(kTag, "AssetPath:" + path);
    SetStatus("Saved " + std::to_string(questionsToSave.questions.size()) + " questions to " +
              path);
}

void CheckQuestionsScene::SaveFileForCheck() {
    if (!loaded_) {
        Ready("listing");
        return;
    }
    // The resource name drops folder and ending, so a database at data/Databases/EN.json is listed
    // in the output folder as "EN".
    const std::string path =
        ToolFiles::Join(files_.outputFolder, ToolFiles::ResourceName(databaseName));
    std::string error;
    if (!ToolFiles::WriteText(path, ListingText(loadedQuestions), error)) {
        host::Log::Error(kTag, error);
        SetStatus(error);
        return;
    }
    listingPath_ = path;
    host::Log::Info(kTag, "FILE SAVED");
    SetStatus("Listing written to " + path);
}

bool CheckQuestionsScene::OnKey(std::string_view key) {
    if (key.empty()) return false;
    // Only the first character counts, in either case. The cast is needed because tolower is
    // undefined for a negative char, which a byte of non-ASCII text can be.
    switch (std::tolower(static_cast<unsigned char>(key.front()))) {
        case 's':
            ShowQuestion();
            return true;
        case 'k':
        case '\n':
        case '\r':
            AddQuest();
            return true;
        case 'n':
        case ' ':
            NextQuest();
            return true;
        case 'w':
            SaveNewDataBase();
            return true;
        case 'l':
            SaveFileForCheck();
            return true;
        default:
            return false;
    }
}

void CheckQuestionsScene::WriteState(nlohmann::json& out) const {
    out["databaseName"] = databaseName;
    out["baseToAddName"] = baseToAddName;
    out["startQuestNo"] = startQuestNo;
    out["saveToName"] = saveToName;
    out["questionNo"] = questionNo;
    out["loadedQuestions"] = loadedQuestions.questions.size();
    out["questionsToSave"] = questionsToSave.questions.size();
    // The id while a question awaits its decision, null before the first one is shown and after
    // the last is decided.
    out["questionToShow"] = showing_ ? nlohmann::json(questionToShow.id) : nlohmann::json(nullptr);
    out["loaded"] = loaded_;
    out["savedPath"] = savedPath_;
    out["listingPath"] = listingPath_;
}
