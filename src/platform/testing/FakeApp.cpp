/*
 * Records opened links and sleep settings in call order; OpenUrl answers the preset result.
 */
#include "platform/testing/FakeApp.h"

namespace testing {

bool FakeApp::OpenUrl(const std::string& url) {
    openedUrls_.push_back(url);
    return openResult_;
}

void FakeApp::SetSleepTimeout(int value) {
    sleepTimeout_ = value;
    sleepTimeouts_.push_back(value);
}

}  // namespace testing
