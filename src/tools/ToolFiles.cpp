/*
 * Finds, reads and writes the files of the content tools. FromSettings turns settings into
 * folders, the Find methods turn a name into a path, and the Read and Write methods work on that
 * path. Failures come back as an empty result or false with a message in `error`, and file system
 * queries use the error_code overloads so that a bad path is reported and not thrown. Writing goes
 * to a temporary file that is renamed over the target at the end.
 */
#include "tools/ToolFiles.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/settings.h"

namespace fs = std::filesystem;

namespace {

// A path that cannot be examined counts as no file.
bool IsFile(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

// An empty value is returned as it is, because joining it to the root would name the root itself.
// Otherwise "data/Databases" under /src/p gives /src/p/data/Databases, and "../x" is folded to
// /src/x by text alone, without following symbolic links.
std::string Resolve(const host::Settings& settings, std::string_view key,
                    const std::string& fallback) {
    std::string value = settings.Get(key, fallback);
    if (value.empty()) return value;
    fs::path p(value);
    if (p.is_relative()) p = fs::path(ToolFiles::ProjectRoot()) / p;
    return p.lexically_normal().string();
}

}  // namespace

// Goes one level up from the data folder. The macro must not end in a slash, or parent_path would
// strip only that slash.
std::string ToolFiles::ProjectRoot() {
    return fs::path(VELQUOR_SOURCE_DATA_DIR).parent_path().string();
}

ToolFiles ToolFiles::FromSettings(const host::Settings& settings) {
    ToolFiles files;
    files.databasesFolder = Resolve(settings, "tools.databasesFolder", "data/Databases");
    files.assetFolder = Resolve(settings, "tools.assetFolder", "build/tool-assets");
    files.outputFolder = Resolve(settings, "tools.outputFolder", "build/tool-output");
    files.localisationFolder = Resolve(settings, "tools.localisationFolder", "data/Localisation");
    // Empty: the packages this build made.
    files.installDataFolder = Resolve(settings, "tools.installDataFolder", "");
    // The build's folder is taken as defined, without the joining and folding that Resolve does.
    if (files.installDataFolder.empty()) files.installDataFolder = VELQUOR_GEN_DATA_DIR;
    return files;
}

// An absolute name replaces the folder, as the path operator / does.
std::string ToolFiles::Join(const std::string& folder, std::string_view name) {
    return (fs::path(folder) / fs::path(std::string(name))).string();
}

// The name is tried first as a path from the working directory, then inside the folder. "EN" with
// folder /d tries EN, /d/EN, /d/EN.json and /d/EN.txt, so the JSON file wins over the text file.
std::optional<std::string> ToolFiles::FindText(std::string_view nameOrPath,
                                               const std::string& folder, std::string& error) {
    error.clear();
    const std::string given(nameOrPath);
    if (given.empty()) {
        error = "no file named";
        return std::nullopt;
    }
    if (IsFile(given)) return given;
    std::vector<std::string> tried{given};
    // An absolute path is not looked up in the folder, since Join would drop the folder anyway.
    if (!folder.empty() && fs::path(given).is_relative()) {
        for (const char* ending : {"", ".json", ".txt"}) {
            std::string candidate = Join(folder, given + ending);
            if (IsFile(candidate)) return candidate;
            tried.push_back(candidate);
        }
    }
    error = "no file " + given + " (looked for";
    for (size_t i = 0; i < tried.size(); ++i) error += (i ? ", " : " ") + tried[i];
    error += ")";
    return std::nullopt;
}

// Each of the two lookups also tries the name as a plain path. On success `error` is left as the
// caller passed it.
std::optional<std::string> ToolFiles::FindDatabase(std::string_view nameOrPath,
                                                   std::string& error) const {
    std::string first;
    if (auto found = FindText(nameOrPath, databasesFolder, first)) return found;
    // When both settings name the same folder, a second search would only repeat the first.
    if (!assetFolder.empty() && assetFolder != databasesFolder) {
        std::string second;
        if (auto found = FindText(nameOrPath, assetFolder, second)) return found;
        error = first + "; nor in the asset folder " + assetFolder;
        return std::nullopt;
    }
    error = first;
    return std::nullopt;
}

std::optional<std::string> ToolFiles::ReadText(const std::string& path, std::string& error) {
    error.clear();
    std::error_code ec;
    if (!fs::exists(path, ec)) {
        error = path + ": no such file";
        return std::nullopt;
    }
    if (!fs::is_regular_file(path, ec)) {
        error = path + ": not a file";
        return std::nullopt;
    }
    // Binary mode keeps the bytes as stored, line endings included.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot be read";
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    // The input stream is tested, not `text`: inserting an empty buffer sets the fail bit on
    // `text`, yet an empty file is a valid read that returns "".
    if (in.bad()) {
        error = path + ": read failed";
        return std::nullopt;
    }
    return text.str();
}

std::optional<QuestJson> ToolFiles::ReadDatabase(const std::string& path, std::string& error) {
    auto text = ReadText(path, error);
    if (!text) return std::nullopt;
    std::string why;
    auto database = QuestJson::Parse(*text, why);
    if (!database) {
        // ReadText already names the path in its own messages; the parser's reason does not pass
        // through it, so the path is added here.
        error = path + ": " + why;
        return std::nullopt;
    }
    return database;
}

bool ToolFiles::WriteText(const std::string& path, std::string_view text, std::string& error) {
    error.clear();
    fs::path target(path);
    std::error_code ec;
    // A bare file name has no parent folder to create.
    if (target.has_parent_path()) {
        fs::create_directories(target.parent_path(), ec);
        if (ec) {
            error = path + ": cannot create the folder " + target.parent_path().string() + ": " +
                    ec.message();
            return false;
        }
    }
    if (fs::is_directory(target, ec)) {
        error = path + ": is a folder";
        return false;
    }
    // Staying in the target's folder keeps the rename within one file system, and the process id
    // keeps two running tools from sharing a temporary file. EN.json becomes EN.json.part4711 for
    // process 4711.
    fs::path temp = target;
    temp += ".part" + std::to_string(::getpid());
    {
        // The enclosing block closes the stream before the rename.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) {
            error = path + ": cannot be written";
            return false;
        }
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        // Pushes out buffered bytes now, so that a full disk shows in the stream's state while the
        // temporary can still be dropped.
        out.flush();
        if (!out) {
            out.close();
            fs::remove(temp, ec);
            error = path + ": write failed";
            return false;
        }
    }
    fs::rename(temp, target, ec);
    if (ec) {
        // A separate code, so that removing the temporary does not overwrite the reason the rename
        // failed.
        std::error_code ignored;
        fs::remove(temp, ignored);
        error = path + ": cannot replace the file: " + ec.message();
        return false;
    }
    return true;
}

// One ending at most is cut: "data/EN.json" gives "EN" and "EN.txt.json" gives "EN.txt". A file
// called just ".json" keeps its name, since the result would be empty.
std::string ToolFiles::ResourceName(std::string_view path) {
    fs::path p{std::string(path)};
    std::string name = p.filename().string();
    for (std::string_view ending : {std::string_view(".json"), std::string_view(".txt")}) {
        if (name.size() > ending.size() &&
            name.compare(name.size() - ending.size(), ending.size(), ending) == 0) {
            name.erase(name.size() - ending.size());
            break;
        }
    }
    return name;
}

// The backslash is refused as well, though POSIX allows it in a file name.
bool ToolFiles::IsPlainName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (char c : name)
        if (c == '/' || c == '\\' || c == '\0') return false;
    return true;
}

std::optional<std::vector<std::string>> ToolFiles::ListTexts(const std::string& folder,
                                                             std::string& error) {
    error.clear();
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        error = folder + ": no such folder";
        return std::nullopt;
    }
    std::vector<std::string> files;
    // A failed open or step sets `ec` and ends the loop; the check after it turns a partial list
    // into an error.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        std::string ext = it->path().extension().string();
        if (ext == ".json" || ext == ".txt") files.push_back(it->path().string());
    }
    if (ec) {
        error = folder + ": cannot be listed: " + ec.message();
        return std::nullopt;
    }
    // Directory order is unspecified, so sorting makes the result repeatable.
    std::sort(files.begin(), files.end());
    return files;
}
