/*
 * Connects a text field, two labels and four named actions to a speech reader. The actions and the
 * back key end in the same methods, which hand the field's text to the reader or load the game
 * scene. Update polls the reader instead of being told of changes, and rewrites the labels only
 * when the number it derives from the reader differs from the last one. The back handler taken in
 * Start captures this object, so OnDestroy gives it up.
 */
#include "tools/SpeechDemoScene.h"

#include <nlohmann/json.hpp>

#include "audio/SpeechReader.h"
#include "host/engine.h"
#include "host/layout.h"
#include "host/log.h"
#include "host/scene.h"
#include "host/screen.h"
#include "localisation/Localisation.h"

namespace {
constexpr const char* kTag = "SpeechDemo";
// The scene the back button returns to.
constexpr const char* kGameScene = "Game";
// Locales listed under the status; the rest are counted.
constexpr size_t kVoicesShown = 24;
}  // namespace

void SpeechDemoScene::Bind(host::Binder& bind) {
    speechText = bind.Bind<host::InputField>("speechText");
    speechStatus = bind.Bind<host::Label>("speechStatus");
    speechVoices = bind.Bind<host::Label>("speechVoices");
}

// The registered closures hold a raw this, so the scene must still exist whenever the engine runs
// one of them.
void SpeechDemoScene::RegisterActions(host::Engine& engine) {
    const std::pair<const char*, void (SpeechDemoScene::*)()> operations[] = {
        {"Speak", &SpeechDemoScene::Speak},
        {"Queue", &SpeechDemoScene::Queue},
        {"Stop", &SpeechDemoScene::Stop},
        {"Back", &SpeechDemoScene::Back},
    };
    for (const auto& operation : operations)
        engine.RegisterAction(
            std::string("SpeechDemo.") + operation.first,
            [this, op = operation.second](const std::vector<std::string>&) { (this->*op)(); });
}

// Text already in the field is kept; a quote goes only into an empty one.
void SpeechDemoScene::Start() {
    // Something to read in the edition's own language: one of its quotes.
    if (speechText && speechText->Text().empty() && Localisation::_instance)
        speechText->SetText(Localisation::_instance->GetQuote());
    if (Localisation::_instance && speechText)
        speechText->font = Localisation::_instance->GetLabelFont();
    // The id is kept for OnDestroy, where 0 means there is nothing to remove.
    backHandler_ = GetScene().GetEngine().AddBackHandler([this] {
        Back();
        return true;
    });
}

void SpeechDemoScene::OnDestroy() {
    if (backHandler_) GetScene().GetEngine().RemoveBackHandler(backHandler_);
    backHandler_ = 0;
}

// A missing field reads as empty text, which Speak and Queue then treat as nothing to read.
std::string SpeechDemoScene::Text() const {
    return speechText ? speechText->Text() : std::string();
}

void SpeechDemoScene::Speak() {
    if (!reader) return host::Log::Error(kTag, "no reader in this scene");
    if (Text().empty()) return host::Log::Info(kTag, "nothing to read");
    reader->Speak(Text());
}

void SpeechDemoScene::Queue() {
    if (!reader) return host::Log::Error(kTag, "no reader in this scene");
    if (Text().empty()) return host::Log::Info(kTag, "nothing to read");
    reader->AddToQueue(Text());
}

void SpeechDemoScene::Stop() {
    if (reader) reader->StopSpeak();
}

void SpeechDemoScene::Back() { GetScene().GetEngine().LoadScene(kGameScene); }

void SpeechDemoScene::Update() {
    // The labels follow the reader's state, which changes once or twice in a visit.
    int state = -2;
    // An error wins over locales that are already listed. The starting value -3 matches no state,
    // so the first Update writes the labels even without a reader.
    if (reader)
        state = reader->_initializeError ? -1 : static_cast<int>(reader->_localeStrings.size());
    if (state == shownState_) return;
    shownState_ = state;
    std::string status, voices;
    if (!reader) {
        status = "No voice on this device";
    } else if (reader->_initializeError) {
        status = "The voice could not start";
    } else if (reader->_localeStrings.empty()) {
        status = "Starting the voice…";
    } else {
        status = "Ready · " + std::to_string(reader->_localeStrings.size()) + " voices";
        // With 30 locales, 24 names are joined by commas and " … +6" follows; with 24 or fewer
        // there is no tail.
        for (size_t i = 0; i < reader->_localeStrings.size() && i < kVoicesShown; ++i)
            voices += (i ? ", " : "") + reader->_localeStrings[i];
        if (reader->_localeStrings.size() > kVoicesShown)
            voices += " … +" + std::to_string(reader->_localeStrings.size() - kVoicesShown);
    }
    // Kept apart from the label, so WriteState can report the status even when no label is bound.
    shownStatus_ = status;
    if (speechStatus) speechStatus->SetText(status);
    if (speechVoices) speechVoices->SetText(voices);
}

void SpeechDemoScene::WriteState(nlohmann::json& out) const {
    out["text"] = Text();
    out["status"] = shownStatus_;
}
