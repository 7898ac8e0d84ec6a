/*
 * ShareFile() records the request before working out its answer, so refused requests are listed
 * too.
 */
#include "platform/testing/FakeShare.h"

namespace testing {

bool FakeShare::ShareFile(const std::string& filePath, const std::string& subject,
                          const std::string& text) {
    requests_.push_back({filePath, subject, text});
    return available_ && result_;
}

}  // namespace testing
