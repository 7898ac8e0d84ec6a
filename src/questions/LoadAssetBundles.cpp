/*
 * Reads sound clips and question text out of packages opened through the host's resources.
 * Creation records the folder and runs the sound load, which decodes each listed clip into the
 * sound control's fields and then gives two more to the fireworks. Questions load only when a
 * caller asks, and the text goes back to that caller unparsed. Each kind has one package slot,
 * emptied before the next open, so a failed open leaves it null.
 */
#include "questions/LoadAssetBundles.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "audio/ParticlesSound.h"
#include "audio/SoundControl.h"
#include "host/audio.h"
#include "host/host.h"
#include "host/log.h"

namespace {

constexpr std::string_view kTag = "LoadAssetBundles";

// The code becomes part of a file name, and the stored preference it comes from is
// outside our control: only short letter-and-digit codes are let through.
bool IsEditionCode(std::string_view code) {
    // A dot, slash or accented letter fails here, so the code cannot point the package name at
    // another folder. An empty code fails too.
    return !code.empty() && code.size() <= 8 && std::all_of(code.begin(), code.end(), [](char ch) {
        return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9');
    });
}

}  // namespace

std::string LoadAssetBundles::QuestionPackageName(std::string_view questLang) {
    std::string name = "/data";
    // Only A to Z are lowered, whatever the locale; the entry name keeps the code's own case, so
    // the two names can differ.
    for (char ch : questLang)
        name += (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch;
    return name;
}

std::string LoadAssetBundles::QuestionEntryName(std::string_view questLang) {
    return "database" + std::string(questLang);
}

void LoadAssetBundles::Awake() {
    // Set before the load, whose error message prints this folder.
    bundlesFolder = GetHost().resources->BundlesFolder();
    LoadSounds();
}

void LoadAssetBundles::LoadSounds() {
    soundsBundle.reset();
    soundsBundle = GetHost().resources->OpenPackage(kSoundPackageName);
    if (!soundsBundle) {
        host::Log::Error(kTag, "Sound package " + bundlesFolder + std::string(kSoundPackageName) +
                                   " could not be opened: the game runs without sound effects");
        return;
    }
    // Leaving here also skips the fireworks' sounds, though the package stays open.
    if (!soundScript) {
        host::Log::Error(kTag, "No SoundControl to take the clips of " + soundsBundle->Path());
        return;
    }
    int loaded = 0;
    for (const SoundControl::ClipField& f : SoundControl::ClipFields()) {
        host::ClipPtr clip = LoadClip(std::string(f.entry));
        // A failed clip leaves its field untouched, so on a repeated load the earlier sound
        // remains.
        if (!clip) continue;
        soundScript->*f.field = std::move(clip);
        ++loaded;
    }
    host::Log::Info(kTag, std::to_string(loaded) + " of " +
                              std::to_string(SoundControl::ClipFields().size()) +
                              " sound clips loaded from " + soundsBundle->Path());
    if (fireworksSounds.empty()) return;
    // Both are loaded once, however many fireworks take them. Unlike the fields above, they are
    // assigned even when null, so a failed load clears the old sound.
    host::ClipPtr burst = LoadClip(std::string(kFireworkBurstEntry));
    host::ClipPtr crackle = LoadClip(std::string(kFireworkCrackleEntry));
    for (ParticlesSound* fx : fireworksSounds) {
        if (!fx) continue;
        fx->OnBirthSound = burst;
        fx->OnDeathSound = crackle;
    }
}

// Needs an open sound package: soundsBundle is used unchecked, and LoadSounds tests it before
// calling.
host::ClipPtr LoadAssetBundles::LoadClip(const std::string& entry) const {
    std::optional<host::Bytes> bytes = soundsBundle->ReadBytes(entry);
    if (!bytes) {
        host::Log::Error(kTag, "Sound package " + soundsBundle->Path() + " has no clip " + entry +
                                   ": that sound stays silent");
        return nullptr;
    }
    host::ClipPtr clip = GetHost().audio->LoadClip(entry, *bytes);
    if (!clip)
        host::Log::Error(kTag, "Sound clip " + entry + " of " + soundsBundle->Path() +
                                   " could not be decoded: that sound stays silent");
    return clip;
}

std::optional<std::string> LoadAssetBundles::LoadQuestions(std::string_view questLang) {
    // Dropped before the code is checked, so a refused code also leaves no question package open.
    questionsBundle.reset();
    const std::string package = QuestionPackageName(questLang);
    const std::string entry = QuestionEntryName(questLang);
    // The names built above serve only the message when the code is refused; nothing has been
    // opened with them yet.
    if (!IsEditionCode(questLang)) {
        host::Log::Error(kTag, "Refusing edition code \"" + std::string(questLang) +
                                   "\": not a language code (package " + bundlesFolder + package +
                                   ", entry " + entry + ")");
        return std::nullopt;
    }
    questionsBundle = GetHost().resources->OpenPackage(package);
    if (!questionsBundle) {
        host::Log::Error(kTag, "Question package " + bundlesFolder + package +
                                   " could not be opened (entry " + entry + " not read)");
        return std::nullopt;
    }
    std::optional<std::string> text = questionsBundle->ReadText(entry);
    // The package stays open on this path, unlike the two failures above.
    if (!text) {
        host::Log::Error(kTag,
                         "Question package " + questionsBundle->Path() + " has no entry " + entry);
        return std::nullopt;
    }
    return text;
}

void LoadAssetBundles::OnDestroy() {
    questionsBundle.reset();
    soundsBundle.reset();
}

void LoadAssetBundles::WriteState(nlohmann::json& out) const {
    out["bundlesFolder"] = bundlesFolder;
    // A JSON null here means that no package is open.
    out["questionsBundle"] = questionsBundle ? nlohmann::json(questionsBundle->Path()) : nullptr;
    out["soundsBundle"] = soundsBundle ? nlohmann::json(soundsBundle->Path()) : nullptr;
}
