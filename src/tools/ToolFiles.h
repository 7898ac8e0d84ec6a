#pragma once
// Where the content tools read and write: the question sources ("Databases"), the asset
// folder that receives converted databases, the developer output folder for listings, and
// the dictionaries. Every write replaces its file in one step, so a tool that stops half
// way never leaves half a database behind.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "questions/Quest.h"

namespace host {
class Settings;
}

class ToolFiles {
 public:
    std::string databasesFolder;
    std::string assetFolder;
    std::string outputFolder;
    std::string localisationFolder;
    // Holds androidBundles/ (or iosBundles/): the packages that `check` opens.
    std::string installDataFolder;

    // The folders from the "tools." settings; relative ones are taken from the project root.
    static ToolFiles FromSettings(const host::Settings& settings);
    // The folder that holds data/ and build/ of the source tree this program was built from.
    static std::string ProjectRoot();

    // A database given by path, or by resource name in the databases folder and then the
    // asset folder ("EN", "EN.json"). Nothing, with what was tried in `error`, when absent.
    std::optional<std::string> FindDatabase(std::string_view nameOrPath, std::string& error) const;
    // The same for any text, looked up in `folder` when it is not a path to a file.
    static std::optional<std::string> FindText(std::string_view nameOrPath,
                                               const std::string& folder, std::string& error);

    // Whole-file reads; on failure nothing, and `error` names the file and the reason.
    static std::optional<std::string> ReadText(const std::string& path, std::string& error);
    static std::optional<QuestJson> ReadDatabase(const std::string& path, std::string& error);
    // Writes through a temporary file in the same folder, creating the folder when needed.
    static bool WriteText(const std::string& path, std::string_view text, std::string& error);

    // A file's name without folder and without a ".json" or ".txt" ending: the resource name.
    static std::string ResourceName(std::string_view path);
    // A single file name: not empty, no folder separator, not "." or "..", no NUL.
    static bool IsPlainName(std::string_view name);
    // The .json and .txt files of a folder in name order.
    static std::optional<std::vector<std::string>> ListTexts(const std::string& folder,
                                                             std::string& error);
    static std::string Join(const std::string& folder, std::string_view name);
};
