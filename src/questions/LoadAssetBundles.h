#pragma once
// Opens the edition's data packages: the question package of a language code and the
// sound package, whose clips it hands to SoundControl when created. Both stay open until
// replaced or until this component ends.

#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/audio.h"
#include "host/component.h"
#include "host/resources.h"

class ParticlesSound;
class SoundControl;

class LoadAssetBundles : public host::Component {
 public:
    std::unique_ptr<host::Package> soundsBundle;
    std::unique_ptr<host::Package> questionsBundle;
    std::string bundlesFolder;
    SoundControl* soundScript = nullptr;
    // The result screen's fireworks: each gets the burst as its birth sound and the
    // crackle as its death sound from the same package.
    std::vector<ParticlesSound*> fireworksSounds;
    static constexpr std::string_view kFireworkBurstEntry = "FireworkBurst";
    static constexpr std::string_view kFireworkCrackleEntry = "FireworkCrackle";

    void Awake() override;
    void OnDestroy() override;
    void WriteState(nlohmann::json& out) const override;

    // Closes the open question package, opens the one of `questLang` and returns its
    // database text; nothing (logged) when the package or its entry is missing.
    std::optional<std::string> LoadQuestions(std::string_view questLang);

    // Opens the sound package and decodes its clips into soundScript's fields and the
    // fireworks' sounds. A missing package or clip is logged by name and that sound stays
    // silent. Called at creation.
    void LoadSounds();

    // The sound package's name in the platform folder.
    static constexpr std::string_view kSoundPackageName = "/sounds";
    // "/data" + the code in lower case: "TRI" -> "/datatri".
    static std::string QuestionPackageName(std::string_view questLang);
    // "database" + the code unchanged: "TRI" -> "databaseTRI".
    static std::string QuestionEntryName(std::string_view questLang);

 private:
    // One clip of the open sound package; nullptr (logged) when missing or undecodable.
    host::ClipPtr LoadClip(const std::string& entry) const;
};
