#pragma once
// Opens the edition's data packages: the question package of a language code and the
// sound package, whose clips it hands to SoundControl when created. Both stay open until
// replaced or until this component ends.

#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "host/component.h"
#include "host/resources.h"

class SoundControl;

class LoadAssetBundles : public host::Component {
   public:
    std::unique_ptr<host::Package> soundsBundle;
    std::unique_ptr<host::Package> questionsBundle;
    std::string bundlesFolder;
    SoundControl* soundScript = nullptr;

    void Awake() override;
    void OnDestroy() override;
    void WriteState(nlohmann::json& out) const override;

    // Closes the open question package, opens the one of `questLang` and returns its
    // database text; nothing (logged) when the package or its entry is missing.
    std::optional<std::string> LoadQuestions(std::string_view questLang);

    // Opens the sound package and decodes its clips into soundScript's fields. A missing
    // package or clip is logged by name and that sound stays silent. Called at creation.
    void LoadSounds();

    // The sound package's name in the platform folder.
    static constexpr std::string_view kSoundPackageName = "/sounds";
    // "/data" + the code in lower case: "TRI" -> "/datatri".
    static std::string QuestionPackageName(std::string_view questLang);
    // "database" + the code unchanged: "TRI" -> "databaseTRI".
    static std::string QuestionEntryName(std::string_view questLang);
};
