/*
 * Connects the game to the desktop: the system's language, links and helper programs, a lasting
 * device id and the screen saver. OpenUrl() passes a link through ResolveUrl(), which either
 * refuses it or gives the target; that goes to the link log when one is set, otherwise through
 * LaunchHandler() to Spawn(). Spawned children are remembered in a mutex-guarded list and reaped
 * on later launches, so nothing waits for them. The device id is loaded or created on first use
 * and then kept in memory.
 */
#include "platform/desktop/DesktopApp.h"

#include <SDL.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <random>
#include <system_error>
#include <vector>

#include "host/log.h"
#include "platform/desktop/AtomicFile.h"

extern char** environ;

namespace desktop {

namespace {

constexpr const char* kTag = "App";
constexpr size_t kDeviceIdLength = 32;

struct LanguageName {
    const char* code;
    const char* name;
};
// The languages of the editions, by their ISO 639-1 codes.
constexpr std::array<LanguageName, 15> kLanguages{{{"ru", "Russian"},
                                                   {"es", "Spanish"},
                                                   {"fr", "French"},
                                                   {"de", "German"},
                                                   {"it", "Italian"},
                                                   {"pt", "Portuguese"},
                                                   {"el", "Greek"},
                                                   {"pl", "Polish"},
                                                   {"ro", "Romanian"},
                                                   {"tr", "Turkish"},
                                                   {"hu", "Hungarian"},
                                                   {"vi", "Vietnamese"},
                                                   {"cs", "Czech"},
                                                   {"nl", "Dutch"},
                                                   {"en", "English"}}};

// Only `text` is lowered, so `prefix` must be given in lower case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

// Characters a URL may carry as they are (RFC 3986); anything else must arrive
// percent-encoded. Besides keeping links well-formed, this keeps spaces, quotes and
// control characters away from the handler and out of the link log's lines.
bool IsUrlCharacter(unsigned char c) {
    if (std::isalnum(c)) return true;
    // strchr() also finds the terminating zero, so a null byte needs its own test.
    return std::strchr("-._~:/?#[]@!$&'()*+,;=%", c) != nullptr && c != '\0';
}

std::string Getenv(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Accepts exactly the form NewDeviceId() produces; upper-case digits count as damage.
bool IsDeviceId(std::string_view text) {
    if (text.size() != kDeviceIdLength) return false;
    for (char c : text)
        if (!std::isxdigit(static_cast<unsigned char>(c)) ||
            std::isupper(static_cast<unsigned char>(c)))
            return false;
    return true;
}

std::string NewDeviceId() {
    std::array<unsigned char, kDeviceIdLength / 2> bytes{};
    bool filled = false;
    int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        size_t got = 0;
        while (got < bytes.size()) {
            ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
            if (n < 0 && errno == EINTR) continue;
            // End of file or an error leaves `filled` false, and the fallback then replaces all
            // the bytes, including those already read.
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        filled = got == bytes.size();
        ::close(fd);
    }
    if (!filled) {
        std::random_device device;
        for (auto& b : bytes) b = static_cast<unsigned char>(device() & 0xff);
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string id;
    for (unsigned char b : bytes) {
        // High half first: the byte 0xa7 becomes "a7".
        id += kHex[b >> 4];
        id += kHex[b & 15];
    }
    return id;
}

std::string Trimmed(std::string text) {
    auto isSpace = [](unsigned char c) { return std::isspace(c) != 0; };
    while (!text.empty() && isSpace(text.back())) text.pop_back();
    size_t start = 0;
    while (start < text.size() && isSpace(text[start])) ++start;
    return text.substr(start);
}

// Guards gChildren. ReapFinishedChildren() takes it itself and it is not recursive, so do not call
// that while holding it.
std::mutex gChildrenMutex;
std::vector<pid_t> gChildren;

// A finished child stays in the process table until it is waited for. WNOHANG returns 0 for one
// still running, which stays listed; ECHILD means the pid is no longer ours to wait for, so it is
// dropped.
void ReapFinishedChildren() {
    std::lock_guard<std::mutex> lock(gChildrenMutex);
    std::erase_if(gChildren, [](pid_t pid) {
        int status = 0;
        pid_t r = ::waitpid(pid, &status, WNOHANG);
        return r == pid || (r < 0 && errno == ECHILD);
    });
}

}  // namespace

DesktopApp::DesktopApp(Options options) : options_(std::move(options)) {}

// Keeps what stands before the first separator: "pt_BR.UTF-8" gives "pt", hence Portuguese. "C"
// matches no code and gives "Unknown".
std::string DesktopApp::LanguageFromLocale(std::string_view locale) {
    size_t end = locale.find_first_of("_.@-");
    std::string code(locale.substr(0, end));
    for (char& c : code) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const auto& language : kLanguages)
        if (code == language.code) return language.name;
    return "Unknown";
}

std::string DesktopApp::SystemLanguage() const {
    // LANGUAGE is a priority list ("ru:en"); its first entry speaks for the user.
    std::string languages = Getenv("LANGUAGE");
    size_t start = 0;
    // Empty entries are skipped: ":ru:en" moves `start` to 1 and yields "ru". The first non-empty
    // entry decides even if its language is not in the table.
    while (start < languages.size()) {
        size_t end = languages.find(':', start);
        if (end == std::string::npos) end = languages.size();
        if (end > start) return LanguageFromLocale(languages.substr(start, end - start));
        start = end + 1;
    }
    // In order of precedence; the first non-empty one decides, so LC_ALL=C gives "Unknown"
    // whatever LANG says.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        std::string value = Getenv(name);
        if (!value.empty()) return LanguageFromLocale(value);
    }
    return "Unknown";
}

// Tells what may be opened and in which form: a store link becomes the configured prefix plus the
// package id, while folder, web and mail links come back unchanged. Every refusal is logged and
// returns nullopt; an empty string passes the character check and is refused at the end.
std::optional<std::string> DesktopApp::ResolveUrl(const std::string& url) const {
    for (char c : url) {
        if (!IsUrlCharacter(static_cast<unsigned char>(c))) {
            host::Log::Error(kTag, "refused a link with characters a URL cannot hold unescaped");
            return std::nullopt;
        }
    }
    constexpr std::string_view kMarket = "market://";
    if (StartsWithNoCase(url, kMarket)) {
        constexpr std::string_view kDetails = "market://details?id=";
        if (!StartsWithNoCase(url, kDetails)) {
            host::Log::Error(kTag, "cannot open " + url + " on a desktop: not an app's page");
            return std::nullopt;
        }
        std::string id = url.substr(kDetails.size());
        // Drops further parameters: "com.example.app&hl=en" becomes "com.example.app". With no
        // '&', find() gives npos and the whole text stays.
        id = id.substr(0, id.find('&'));
        // The id is glued to the store prefix, so characters that could add a path or query of
        // their own are refused.
        bool validId = !id.empty() && std::all_of(id.begin(), id.end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_';
        });
        if (!validId) {
            host::Log::Error(kTag, "refused " + url + ": not a package id");
            return std::nullopt;
        }
        if (options_.storeWebPrefix.empty()) {
            host::Log::Warning(
                kTag, "cannot open " + url + " on a desktop: no store web page is configured");
            return std::nullopt;
        }
        return options_.storeWebPrefix + id;
    }
    // A folder of this machine (the share folder) opens in the desktop's file manager.
    constexpr std::string_view kFile = "file://";
    if (StartsWithNoCase(url, kFile)) {
        const std::string path = url.substr(kFile.size());
        std::error_code ec;
        if (path.empty() || path[0] != '/' || !std::filesystem::is_directory(path, ec)) {
            host::Log::Error(kTag, "refused to open \"" + url + "\": not a folder");
            return std::nullopt;
        }
        return url;
    }
    for (std::string_view scheme : {"http://", "https://", "mailto:"}) {
        if (StartsWithNoCase(url, scheme)) {
            if (url.size() == scheme.size()) break;
            return url;
        }
    }
    host::Log::Error(kTag, "refused to open \"" + url + "\": only web, store and mail links open");
    return std::nullopt;
}

// Only records the edition and asks for the end of this run; nothing restarts inside the call.
bool DesktopApp::SwitchEdition(const std::string& code) {
    host::Log::Info(kTag, "restarting on the edition " + code);
    nextEdition_ = code;
    quitRequested_ = true;
    return true;
}

// With a link log set, links are written there instead of being opened, and the result says
// whether the line was stored whole.
bool DesktopApp::OpenUrl(const std::string& url) {
    auto target = ResolveUrl(url);
    if (!target) return false;
    if (!options_.linkLog.empty()) {
        std::error_code ec;
        auto folder = std::filesystem::path(options_.linkLog).parent_path();
        if (!folder.empty()) std::filesystem::create_directories(folder, ec);
        int fd = ::open(options_.linkLog.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        std::string line = *target + "\n";
        bool ok =
            fd >= 0 && ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
        if (fd >= 0) ::close(fd);
        if (!ok) host::Log::Error(kTag, "cannot append to the link log " + options_.linkLog);
        return ok;
    }
    return LaunchHandler(*target, kTag);
}

bool DesktopApp::LaunchHandler(const std::string& target, std::string_view tag) {
    ReapFinishedChildren();
    if (Getenv("DISPLAY").empty() && Getenv("WAYLAND_DISPLAY").empty()) {
        host::Log::Info(tag, "no desktop session to show " + target);
        return false;
    }
    return Spawn({"xdg-open", target}, "", tag);
}

// Starts a program without waiting for it: true means it was started, not that it succeeded. The
// program is looked up in PATH, and its errors still go to our standard error.
bool DesktopApp::Spawn(const std::vector<std::string>& argv, const std::string& inputFile,
                       std::string_view tag) {
    ReapFinishedChildren();
    if (argv.empty()) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child must not read our input or write into our output: the automation
    // console answers on standard output.
    const char* input = inputFile.empty() ? "/dev/null" : inputFile.c_str();
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, input, O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    // posix_spawnp() wants writable char pointers, so they point into this copy, which must not
    // change until the call returns.
    std::vector<std::string> args = argv;
    std::vector<char*> pointers;
    pointers.reserve(args.size() + 1);
    for (std::string& a : args) pointers.push_back(a.data());
    pointers.push_back(nullptr);
    pid_t pid = 0;
    int rc = ::posix_spawnp(&pid, args[0].c_str(), &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp() returns the error number itself, so errno is not consulted.
    if (rc != 0) {
        host::Log::Error(tag, "cannot start " + args[0] + " for " +
                                  (argv.size() > 1 ? argv.back() : std::string()) + ": " +
                                  std::strerror(rc));
        return false;
    }
    std::lock_guard<std::mutex> lock(gChildrenMutex);
    gChildren.push_back(pid);
    return true;
}

// The cached copy keeps the answer the same for the whole run, even when the id could not be
// stored.
std::string DesktopApp::DeviceUniqueIdentifier() {
    if (deviceId_.empty()) deviceId_ = LoadOrCreateDeviceId();
    return deviceId_;
}

std::string DesktopApp::LoadOrCreateDeviceId() {
    if (options_.userDataFolder.empty()) {
        host::Log::Warning(kTag, "no user data folder: the device id lasts for this run only");
        return NewDeviceId();
    }
    std::string path = options_.userDataFolder + "/device-id";
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) {
        std::ifstream in(path, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string id = Trimmed(text);
        if (in && IsDeviceId(id)) return id;
        host::Log::Warning(kTag, "the device id in " + path + " is damaged; a new one replaces it");
    }
    std::string id = NewDeviceId();
    // Only the owner may read the file. Trimmed() takes the newline off again on the next load.
    if (!AtomicFile::Write(path, id + "\n", 0600))
        host::Log::Error(kTag,
                         "cannot store the device id in " + path + ": it lasts for this run only");
    return id;
}

void DesktopApp::SetSleepTimeout(int value) {
    sleepTimeout_ = value;
    // SDL's screen saver calls need the video subsystem; before that the value is only remembered.
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return;
    // -1 keeps the screen on; every other value lets it blank again.
    if (value == -1)
        SDL_DisableScreenSaver();
    else
        SDL_EnableScreenSaver();
}

}  // namespace desktop
