#pragma once
// The app's own platform queries: links, quit, platform, system language, device id,
// screen sleep and multi-touch.

#include <string>

namespace host {

enum class Platform { Android, IPhone, Desktop };

class App {
 public:
    virtual ~App() = default;
    // Opens a link with the system's handler; returns false when none could take it.
    virtual bool OpenUrl(const std::string& url) = 0;
    virtual void Quit() = 0;
    // Ends this run and starts the game again on another edition, in that edition's own
    // data folder. False where the platform cannot (a phone build is one edition: its
    // other editions are other apps).
    virtual bool SwitchEdition(const std::string& code) {
        (void)code;
        return false;
    }
    virtual bool QuitRequested() const = 0;
    virtual Platform GetPlatform() const = 0;
    // The system language in English ("Russian", "German", ...; "Unknown" when unset).
    virtual std::string SystemLanguage() const = 0;
    // A stable id of this device, generated once and stored.
    virtual std::string DeviceUniqueIdentifier() = 0;
    // -1 never sleep, -2 system setting, otherwise seconds.
    virtual void SetSleepTimeout(int value) = 0;
    virtual int SleepTimeout() const = 0;
    virtual void SetMultiTouch(bool enabled) = 0;
    virtual bool MultiTouch() const = 0;
};

}  // namespace host
