#pragma once
// The app's platform queries on a desktop: links open in the desktop's handler (xdg-open,
// started directly, never through a shell), the system language from the locale variables,
// and a device id generated once and kept in the user's data folder.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/app.h"

namespace desktop {

class DesktopApp : public host::App {
 public:
    struct Options {
        // Holds the "device-id" file; empty keeps the id for this run only.
        std::string userDataFolder;
        // The store's web page for an app, to which a package id is appended; market://
        // links cannot be opened on a desktop without it.
        std::string storeWebPrefix;
        // When set, links are appended to this file, one a line, instead of being opened.
        std::string linkLog;
    };

    explicit DesktopApp(Options options);

    bool OpenUrl(const std::string& url) override;
    void Quit() override { quitRequested_ = true; }
    // Asks the frame loop to end; the program then starts itself again on `code`.
    bool SwitchEdition(const std::string& code) override;
    // The edition asked for by SwitchEdition; empty when the run just ends.
    const std::string& NextEdition() const { return nextEdition_; }
    bool QuitRequested() const override { return quitRequested_; }
    host::Platform GetPlatform() const override { return host::Platform::Desktop; }
    std::string SystemLanguage() const override;
    std::string DeviceUniqueIdentifier() override;
    void SetSleepTimeout(int value) override;
    int SleepTimeout() const override { return sleepTimeout_; }
    void SetMultiTouch(bool enabled) override { multiTouch_ = enabled; }
    bool MultiTouch() const override { return multiTouch_; }

    // "ru_RU.UTF-8" -> "Russian"; "Unknown" for a language without an edition.
    static std::string LanguageFromLocale(std::string_view locale);
    // The link that would be opened: checked, and market:// turned into the store's web
    // page; nullopt (logged) when it is refused.
    std::optional<std::string> ResolveUrl(const std::string& url) const;
    // Starts xdg-open on `target` as its only argument, without a shell and without
    // waiting; false when it could not be started or no desktop session is there to show
    // it. Finished children are reaped on later calls.
    static bool LaunchHandler(const std::string& target, std::string_view tag);
    // Starts `argv[0]` (looked up on PATH) with `argv`, its standard input read from
    // `inputFile` (or /dev/null when empty) and its output dropped, without a shell and
    // without waiting; false (logged under `tag`) when it could not be started.
    static bool Spawn(const std::vector<std::string>& argv, const std::string& inputFile,
                      std::string_view tag);

 private:
    std::string LoadOrCreateDeviceId();

    Options options_;
    bool quitRequested_ = false;
    std::string nextEdition_;
    int sleepTimeout_ = -2;
    bool multiTouch_ = true;
    std::string deviceId_;
};

}  // namespace desktop
