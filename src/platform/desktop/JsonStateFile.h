#pragma once
// A small JSON document kept in one file of the data folder (the local services' state).
// Writes are atomic: a temporary file is written and flushed to the disk, then renamed over
// the old one, so a crash leaves either the old or the new document, never half of one. A
// file that is not a JSON object is moved aside (never deleted) and logged, and the state
// starts again empty.

#include <nlohmann/json.hpp>
#include <string>

namespace desktop {

class JsonStateFile {
 public:
    enum class LoadStatus { Missing, Loaded, MovedAside, Unusable };

    // `tag` is the log tag of the owner ("GamesService").
    JsonStateFile(std::string path, std::string tag);

    // Reads the document into `out` (an empty object unless Loaded). Unusable means the file
    // could not be read or moved aside: it is left untouched and Save() refuses to replace it.
    LoadStatus Load(nlohmann::json& out);
    // Writes the document atomically, creating the folder when needed; false (logged) when it
    // could not be written, and the old file stays as it was.
    bool Save(const nlohmann::json& document);

    const std::string& Path() const { return path_; }
    // Where the last damaged file was moved to; empty when none was.
    const std::string& MovedAsideTo() const { return movedAsideTo_; }

 private:
    bool MoveAside(const std::string& reason);

    std::string path_;
    std::string tag_;
    std::string movedAsideTo_;
    bool writable_ = true;
};

}  // namespace desktop
