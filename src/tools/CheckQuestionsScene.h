#pragma once
// The question review scene: an editor walks through a database one question at a time
// and keeps or skips each; kept questions collect into a new database (after an optional
// base one, to resume a review), with a running count per difficulty to balance the
// fifteen. At start it also writes a plain-text listing of the database for proofreading.
//
// The files come from the settings "review.input" (the database under review),
// "review.output" (the result's name in the asset folder), "review.base" (a database to
// append to, may be empty) and "review.startQuestNo" (where a resumed review goes on).

#include <array>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

#include "host/component.h"
#include "questions/Quest.h"
#include "tools/ToolFiles.h"

namespace host {
class Binder;
class Button;
class Engine;
class InputField;
class Label;
}  // namespace host

class CheckQuestionsScene : public host::Component {
 public:
    host::Label* noText = nullptr;
    host::Label* questText = nullptr;
    host::Label* answer1Text = nullptr;
    host::Label* answer2Text = nullptr;
    host::Label* answer3Text = nullptr;
    host::Label* answer4Text = nullptr;
    host::Label* rightAnwerText = nullptr;
    host::Label* diffText = nullptr;
    host::Label* diffsTexts = nullptr;
    // What the last operation did, for the editor.
    host::Label* statusText = nullptr;
    // Takes the keyboard: S show, K or Enter keep, N or Space skip, W save, L listing.
    host::InputField* keysField = nullptr;

    std::string databaseName;
    std::string baseToAddName;
    int32_t startQuestNo = 0;
    std::string saveToName;

    QuestJson loadedQuestions;
    QuestJson questionsToSave;
    Quest questionToShow;
    int32_t questionNo = 0;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void WriteState(nlohmann::json& out) const override;

    // Fetches the labels, buttons and the keys field of the "review" layout.
    void Bind(host::Binder& binder);
    // "CheckQuestionsScene.ShowQuestion" and the other controls, for the layout's buttons
    // and the console; short names (Show, Keep, Skip, Save, Listing) too.
    void RegisterActions(host::Engine& engine);

    void LoadQuestions();
    void ShowQuestion();
    void AddQuest();
    void NextQuest();
    void SaveNewDataBase();
    void SaveFileForCheck();
    // One key of the keyboard map; false for a key that means nothing here.
    bool OnKey(std::string_view key);

    // "1 - n || 2 - n || ... 15 - n || ": kept questions per difficulty.
    static std::string CountsText(const QuestJson& kept);
    // The proofreading listing: q and a1..a4 of each question, one a line, and one more
    // line end at the end.
    static std::string ListingText(const QuestJson& database);

    bool Loaded() const { return loaded_; }
    bool Showing() const { return showing_; }
    const std::string& SavedPath() const { return savedPath_; }
    const std::string& ListingPath() const { return listingPath_; }

 private:
    void NextQuestUnchecked();
    void SetStatus(std::string_view text);
    void SetLabel(host::Label* label, std::string_view text);
    bool Ready(std::string_view what);

    ToolFiles files_;
    bool loaded_ = false;
    bool showing_ = false;
    bool textInput_ = false;
    std::string savedPath_;
    std::string listingPath_;
};
