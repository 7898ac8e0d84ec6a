#include "app/DesktopHost.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "app/EditionResources.h"
#include "host/clock.h"
#include "host/engine.h"
#include "host/log.h"
#include "host/random.h"
#include "host/routines.h"
#include "localisation/Localisation.h"
#include "platform/desktop/CurlHttp.h"
#include "platform/desktop/DataFolderLock.h"
#include "platform/desktop/DesktopApp.h"
#include "platform/desktop/DesktopResources.h"
#include "platform/desktop/DesktopShare.h"
#include "platform/desktop/EspeakSpeech.h"
#include "platform/desktop/HttpGamesService.h"
#include "platform/desktop/HttpPlayerBackend.h"
#include "platform/desktop/HttpPush.h"
#include "platform/desktop/IcmpPing.h"
#include "platform/desktop/LocalAdNetwork.h"
#include "platform/desktop/SdlAudio.h"
#include "platform/desktop/SdlScreen.h"
#include "platform/desktop/SodiumSecurePrefs.h"
#include "platform/desktop/SqlitePrefs.h"
#include "platform/desktop/SystemClock.h"
#include "platform/desktop/WebReachability.h"

namespace fs = std::filesystem;

struct DesktopHost::Parts {
    // First, so it is released last: after every store below has been flushed and closed.
    desktop::DataFolderLock lock;
    std::unique_ptr<host::Clock> clock;
    std::unique_ptr<host::PcgRandom> random;
    // The ad provider's fills: a stream of its own, so when and how often ads load never
    // changes what a seeded game deals.
    std::unique_ptr<host::PcgRandom> adRandom;
    std::unique_ptr<desktop::SqlitePrefs> prefs;
    std::unique_ptr<desktop::SodiumSecurePrefs> securePrefs;
    std::unique_ptr<desktop::DesktopResources> baseResources;
    std::unique_ptr<EditionResources> editionResources;
    std::unique_ptr<desktop::SdlScreen> screen;
    std::unique_ptr<desktop::SdlAudio> audio;
    std::unique_ptr<desktop::CurlHttp> http;
    std::unique_ptr<desktop::DesktopApp> app;
    std::unique_ptr<desktop::HttpGamesService> gamesService;
    std::unique_ptr<desktop::HttpPlayerBackend> playerBackend;
    std::unique_ptr<desktop::LocalAdNetwork> adNetwork;
    std::unique_ptr<desktop::HttpPush> push;
    std::unique_ptr<desktop::EspeakSpeech> speech;
    std::unique_ptr<desktop::DesktopShare> share;
    std::unique_ptr<desktop::IcmpPing> ping;
    std::unique_ptr<desktop::WebReachability> reachability;
};

namespace {
// The voice that reads the edition's texts aloud: the setting "speech.voice" when given,
// otherwise the edition's language as espeak-ng names its voices.
std::string SpeechVoice(const std::string& edition, const host::Settings& settings) {
    std::string voice = settings.Get("speech.voice");
    if (!voice.empty()) return voice;
    const Localisation::Edition* e = Localisation::FindEdition(edition);
    if (!e) return "en";
    std::string culture(e->moneyCulture);
    std::transform(culture.begin(), culture.end(), culture.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (culture == "es-co") return "es-419";  // Latin American Spanish
    if (culture == "en-us" || culture == "en-gb" || culture == "pt-br") return culture;
    return culture.substr(0, culture.find('-'));
}

std::string UpperEdition(std::string code) {
    std::transform(code.begin(), code.end(), code.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    code.erase(
        std::remove_if(code.begin(), code.end(), [](char c) { return c == '\n' || c == '\r'; }),
        code.end());
    return code;
}

bool ValidEditionCode(const std::string& code) {
    if (code.empty() || code.size() > 8) return false;
    return std::all_of(code.begin(), code.end(), [](unsigned char c) { return std::isalnum(c); });
}

std::string DefaultDataDir(const std::string& edition) {
    fs::path base;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        base = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        base = fs::path(home) / ".local" / "share";
    else
        base = fs::temp_directory_path();
    return (base / "velquor" / edition).string();
}
}  // namespace

std::vector<std::string> DesktopHost::DataFolders() {
    std::error_code ec;
    // An installed game finds its data beside its own binary (<prefix>/bin and
    // <prefix>/share/velquor/data), wherever the prefix was moved or installed to.
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const fs::path installed = self.parent_path().parent_path() / "share" / "velquor" / "data";
        if (fs::is_directory(installed, ec)) return {installed.string()};
    }
    if (fs::is_directory(VELQUOR_GEN_DATA_DIR, ec) && fs::is_directory(VELQUOR_SOURCE_DATA_DIR, ec))
        return {VELQUOR_GEN_DATA_DIR, VELQUOR_SOURCE_DATA_DIR};
    return {VELQUOR_INSTALL_DATA_DIR};
}

DesktopHost::DesktopHost(const Options& options) : parts_(std::make_unique<Parts>()) {
    Parts& p = *parts_;
    std::vector<std::string> folders = DataFolders();

    // Settings first: everything else is configured from them.
    for (const std::string& folder : folders) {
        std::error_code ec;
        if (!fs::is_directory(fs::path(folder) / "config", ec)) continue;
        for (const std::string& problem :
             settings_.LoadFolder((fs::path(folder) / "config").string()))
            host::Log::Error("Settings", problem);
    }
    settings_.ApplyEnvironment();
    for (auto& [k, v] : options.settings) settings_.Set(k, v);
    // Tests and tools drive the game through the console from fresh data folders; they start
    // as a player outside the consent area would, unless a run names the answer (empty: ask
    // the location endpoint, as a player's game does).
    if ((options.control || !options.script.empty()) && !settings_.Has("consent.locationAnswer"))
        settings_.Set("consent.locationAnswer", "outside");

    // Packages are read from the first data folder (the build's generated data, or the install).
    p.baseResources = std::make_unique<desktop::DesktopResources>(folders, folders.front());
    host::Resources* resources = p.baseResources.get();
    if (!options.edition.empty()) {
        edition_ = UpperEdition(options.edition);
        if (!ValidEditionCode(edition_)) {
            error_ = "--edition takes an edition code such as EN or TRI";
            return;
        }
        p.editionResources = std::make_unique<EditionResources>(*p.baseResources, edition_);
        resources = p.editionResources.get();
    } else if (auto lang = p.baseResources->LoadText("lang")) {
        edition_ = UpperEdition(*lang);
    }
    if (!ValidEditionCode(edition_)) edition_ = "EN";

    dataDir_ = options.dataDir.empty() ? DefaultDataDir(edition_) : options.dataDir;
    std::error_code ec;
    fs::create_directories(dataDir_, ec);
    if (ec) {
        error_ = "cannot create the data folder " + dataDir_ + ": " + ec.message();
        return;
    }
    // A player's terminal gets what needs their attention; the log file keeps everything. The
    // console, scripts and tool scenes are for developers, who read the whole story there.
    const bool developer = options.control || !options.script.empty() || !options.scene.empty();
    const std::string terminal =
        settings_.Get("log.terminalLevel", developer ? "debug" : "warning");
    host::LogLevel terminalLevel = host::LogLevel::Warning;
    if (terminal == "debug")
        terminalLevel = host::LogLevel::Debug;
    else if (terminal == "info")
        terminalLevel = host::LogLevel::Info;
    else if (terminal == "error")
        terminalLevel = host::LogLevel::Error;
    else if (terminal != "warning")
        host::Log::Warning("App", "log.terminalLevel is \"" + terminal +
                                      "\"; it takes debug, info, warning or error");
    host::Log::SetStderrMinimumLevel(terminalLevel);
    int logLimit = settings_.GetInt("log.rotateAtBytes", 4 << 20);
    if (!host::Log::OpenFile((fs::path(dataDir_) / "velquor.log").string(),
                             static_cast<uint64_t>(std::max(logLimit, 0))))
        host::Log::Warning("App", "cannot write the log file in " + dataDir_);
    // Before any store reads the folder: a second process would start from the first one's
    // values and each would overwrite what the other saved.
    switch (p.lock.Acquire(dataDir_)) {
        case desktop::DataFolderLock::Outcome::Held:
            break;
        case desktop::DataFolderLock::Outcome::Busy:
            host::Log::Error("App", "another velquor process holds the data folder " + dataDir_ +
                                        " (" + p.lock.Path() + "); this one does not start");
            error_ = "velquor is already running with the data folder " + dataDir_;
            return;
        case desktop::DataFolderLock::Outcome::Failed:
            // A folder the game may not lock still works as before; only a second process on it
            // would go unnoticed.
            host::Log::Warning(
                "App", "cannot lock the data folder: " + p.lock.Path() + ": " + p.lock.Reason());
            break;
    }

    if (options.virtualTime) {
        auto vc = std::make_unique<host::VirtualClock>(
            host::TimePoint(std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::system_clock::now().time_since_epoch())));
        virtualClock_ = vc.get();
        p.clock = std::move(vc);
    } else {
        p.clock = std::make_unique<desktop::SystemClock>();
    }
    uint64_t seed =
        options.hasSeed
            ? options.seed
            : static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    p.random = std::make_unique<host::PcgRandom>(seed);
    p.adRandom = std::make_unique<host::PcgRandom>(seed ^ 0x9E3779B97F4A7C15ULL);

    p.prefs =
        std::make_unique<desktop::SqlitePrefs>((fs::path(dataDir_) / "prefs.sqlite").string());
    p.securePrefs = std::make_unique<desktop::SodiumSecurePrefs>(*p.prefs);
    // Stretching the pass phrase takes a good part of start-up; it runs beside the window,
    // fonts and loading screen, and the menu's Open() finds the key ready.
    p.securePrefs->Prepare(settings_.Get("secure.passPhrase"), settings_.Get("secure.salt"));

    desktop::SdlScreenOptions so;
    so.headless = options.headless;
    so.width = options.headless ? 1080 : options.windowWidth;
    so.height = options.headless ? 1920 : options.windowHeight;
    so.dataFolders = folders;
    so.resources = resources;
    p.screen = std::make_unique<desktop::SdlScreen>(so);
    if (!p.screen->Ok()) {
        error_ = options.headless ? "cannot set up off-screen drawing"
                                  : "cannot open a window (no display?)";
        return;
    }

    desktop::SdlAudio::Options ao;
    ao.forceSilent = options.headless && options.virtualTime;  // scripted runs stay silent
    p.audio = std::make_unique<desktop::SdlAudio>(ao);
    p.http = std::make_unique<desktop::CurlHttp>();

    desktop::DesktopApp::Options appOptions;
    appOptions.userDataFolder = dataDir_;
    appOptions.storeWebPrefix = settings_.Get("edition.storeWebPrefix");
    if (options.control || !options.script.empty())
        appOptions.linkLog = (fs::path(dataDir_) / "links.log").string();
    p.app = std::make_unique<desktop::DesktopApp>(appOptions);

    p.gamesService = std::make_unique<desktop::HttpGamesService>(
        *p.http, desktop::HttpGamesService::Config{settings_.Get("web.baseAddress"), dataDir_,
                                                   settings_.Get("gamesService.playerName")});
    desktop::HttpPlayerBackend::Config backendConfig;
    backendConfig.baseAddress = settings_.Get("web.baseAddress");
    backendConfig.titleId = edition_;
    host::GamesService* games = p.gamesService.get();
    backendConfig.customIdCredential = [games] { return games->SessionToken(); };
    p.playerBackend = std::make_unique<desktop::HttpPlayerBackend>(*p.http, backendConfig);
    host::Clock* clock = p.clock.get();
    desktop::LocalAdNetwork::Options adOptions;
    adOptions.fillRate = settings_.GetDouble("ads.fillRate", adOptions.fillRate);
    adOptions.loadDelaySeconds =
        settings_.GetDouble("ads.loadDelaySeconds", adOptions.loadDelaySeconds);
    adOptions.interstitialCloseSeconds =
        settings_.GetDouble("ads.interstitialCloseSeconds", adOptions.interstitialCloseSeconds);
    adOptions.interstitialSeconds =
        settings_.GetDouble("ads.interstitialSeconds", adOptions.interstitialSeconds);
    adOptions.rewardedSeconds =
        settings_.GetDouble("ads.rewardedSeconds", adOptions.rewardedSeconds);
    p.adNetwork = std::make_unique<desktop::LocalAdNetwork>(
        *p.adRandom, [clock] { return clock->RealTime(); }, adOptions);
    desktop::HttpPush::Config pushConfig;
    pushConfig.baseAddress = settings_.Get("web.baseAddress");
    pushConfig.dataFolder = dataDir_;
    pushConfig.pollSeconds = settings_.GetDouble("push.pollSeconds", pushConfig.pollSeconds);
    pushConfig.now = [clock] { return clock->RealTime(); };
    p.push = std::make_unique<desktop::HttpPush>(*p.http, pushConfig);
    desktop::EspeakSpeech::Options speechOptions;
    speechOptions.voice = SpeechVoice(edition_, settings_);
    speechOptions.recordFolder = settings_.Get("speech.recordFolder");
    p.speech = std::make_unique<desktop::EspeakSpeech>(*p.audio, speechOptions);
    desktop::DesktopShare::Options shareOptions;
    shareOptions.shareFolder = (fs::path(dataDir_) / "shared").string();
    shareOptions.cacheFolder = (fs::path(dataDir_) / "cache").string();
    // A run without a window has no desktop to show the folder on: it says where the
    // picture went, or notes the link where the console's runs keep them.
    desktop::DesktopApp* app = p.app.get();
    const bool headless = options.headless;
    const bool linksLogged = !appOptions.linkLog.empty();
    shareOptions.openLink = [app, headless, linksLogged](const std::string& url) {
        if (headless && !linksLogged) {
            host::Log::Info("Share", "no window: the shared picture is in " + url);
            return true;
        }
        return app->OpenUrl(url);
    };
    shareOptions.copyToClipboard = !options.headless;
    p.share = std::make_unique<desktop::DesktopShare>(shareOptions);
    p.ping = std::make_unique<desktop::IcmpPing>();
    desktop::WebReachability::Options reach;
    reach.now = [clock] { return clock->RealTime(); };  // rechecks follow a virtual clock too
    p.reachability = std::make_unique<desktop::WebReachability>(
        *p.http, settings_.Get("web.baseAddress"), reach);

    host_.clock = p.clock.get();
    host_.random = p.random.get();
    host_.prefs = p.prefs.get();
    host_.securePrefs = p.securePrefs.get();
    host_.resources = resources;
    host_.screen = p.screen.get();
    host_.audio = p.audio.get();
    host_.http = p.http.get();
    host_.app = p.app.get();
    host_.settings = &settings_;
    host_.gamesService = p.gamesService.get();
    host_.playerBackend = p.playerBackend.get();
    host_.adNetwork = p.adNetwork.get();
    host_.push = p.push.get();
    host_.speech = p.speech.get();
    host_.share = p.share.get();
    host_.ping = p.ping.get();
    host_.reachability = p.reachability.get();
    scheduler_ = std::make_unique<host::Scheduler>([clock] { return clock->GameTime(); },
                                                   [clock] { return clock->RealTime(); });
    host_.scheduler = scheduler_.get();
    engine_ = std::make_unique<host::Engine>(host_);
    // The backend's answers come after the HTTP client has moved them (the engine polls HTTP
    // first).
    engine_->AddPoller([&p] {
        p.gamesService->Poll();
        p.playerBackend->Poll();
        p.adNetwork->Poll();
        p.push->Poll();
        p.speech->Poll();
        p.ping->Poll();
        p.reachability->Poll();
    });
    host::Log::Info("App",
                    "Velquor " VELQUOR_VERSION " edition " + edition_ + ", data in " + dataDir_);
}

std::string DesktopHost::NextEdition() const {
    return parts_ && parts_->app ? parts_->app->NextEdition() : std::string();
}

DesktopHost::~DesktopHost() {
    if (engine_) engine_->Shutdown();
    engine_.reset();
    scheduler_.reset();
    host::Log::CloseFile();
}

void DesktopHost::SetOnline(bool online) {
    if (parts_->ping) parts_->ping->SetForcedOffline(!online);
    if (parts_->reachability) parts_->reachability->SetForcedOffline(!online);
}
