#pragma once
// The share sheet for tests: records every request; availability and the answer are set
// by the test.

#include <string>
#include <utility>
#include <vector>

#include "host/share.h"

namespace testing {

class FakeShare : public host::Share {
 public:
    struct Request {
        std::string filePath;
        std::string subject;
        std::string text;
    };

    bool IsAvailable() const override { return available_; }
    std::string CacheFolder() override { return cacheFolder_; }
    bool ShareFile(const std::string& filePath, const std::string& subject,
                   const std::string& text) override;

    void SetAvailable(bool available) { available_ = available; }
    void SetResult(bool result) { result_ = result; }
    void SetCacheFolder(std::string folder) { cacheFolder_ = std::move(folder); }
    const std::vector<Request>& Requests() const { return requests_; }

 private:
    bool available_ = true;
    bool result_ = true;
    std::string cacheFolder_ = "cache";
    std::vector<Request> requests_;
};

}  // namespace testing
