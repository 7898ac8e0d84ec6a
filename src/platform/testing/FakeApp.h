#pragma once
// The app's platform queries for tests: records opened links, quits and sleep settings;
// platform, system language and device id are whatever the test sets (an Android phone
// in English by default, the platform the game is made for).

#include <string>
#include <vector>

#include "host/app.h"

namespace testing {

class FakeApp : public host::App {
 public:
    bool OpenUrl(const std::string& url) override;
    void Quit() override { ++quitCount_; }
    // Recorded; answers what SetCanSwitchEdition set (false, as on a phone, by default).
    bool SwitchEdition(const std::string& code) override {
        switchedEditions_.push_back(code);
        return canSwitchEdition_;
    }
    bool QuitRequested() const override { return quitCount_ > 0; }
    host::Platform GetPlatform() const override { return platform_; }
    std::string SystemLanguage() const override { return systemLanguage_; }
    std::string DeviceUniqueIdentifier() override { return deviceId_; }
    void SetSleepTimeout(int value) override;
    int SleepTimeout() const override { return sleepTimeout_; }
    void SetMultiTouch(bool enabled) override { multiTouch_ = enabled; }
    bool MultiTouch() const override { return multiTouch_; }

    void SetPlatform(host::Platform platform) { platform_ = platform; }
    void SetSystemLanguage(std::string language) { systemLanguage_ = std::move(language); }
    void SetDeviceId(std::string id) { deviceId_ = std::move(id); }
    // What OpenUrl answers: false as if no handler could take the link.
    void SetOpenResult(bool result) { openResult_ = result; }
    void SetCanSwitchEdition(bool can) { canSwitchEdition_ = can; }
    const std::vector<std::string>& SwitchedEditions() const { return switchedEditions_; }

    const std::vector<std::string>& OpenedUrls() const { return openedUrls_; }
    int QuitCount() const { return quitCount_; }
    const std::vector<int>& SleepTimeouts() const { return sleepTimeouts_; }

 private:
    host::Platform platform_ = host::Platform::Android;
    std::string systemLanguage_ = "English";
    std::string deviceId_ = "0123456789abcdef0123456789abcdef";
    bool openResult_ = true;
    bool canSwitchEdition_ = false;
    std::vector<std::string> switchedEditions_;
    std::vector<std::string> openedUrls_;
    int quitCount_ = 0;
    int sleepTimeout_ = -2;
    std::vector<int> sleepTimeouts_;
    bool multiTouch_ = true;
};

}  // namespace testing
