// Answers of the player-account backend, read by every call that parses one: the status comes
// from the first byte, the body is the rest. The login is answered first from the input, then,
// when that did not log in, by a fixed good answer, so the calls that need a session run too.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "host/http.h"
#include "host/log.h"
#include "platform/desktop/HttpPlayerBackend.h"

namespace {

// Finishes every request at once with the answer set for it.
class AnsweringHttp : public host::Http {
 public:
    long status = 200;
    bool networkError = false;
    std::string body;

    host::RequestPtr Get(const std::string& url) override { return Refused(url); }
    host::RequestPtr Post(const std::string& url, const host::Form&, bool) override {
        return Refused(url);
    }
    host::RequestPtr GetPicture(const std::string& url) override { return Refused(url); }
    host::RequestPtr Send(host::RequestPtr request) override {
        request->isDone = true;
        request->isNetworkError = networkError;
        if (networkError) {
            request->error = "Couldn't connect to server";
            return request;
        }
        request->responseCode = status;
        request->isHttpError = status >= 400;
        if (request->isHttpError) request->error = "HTTP " + std::to_string(status);
        request->text = body;
        return request;
    }
    void Abort(const host::RequestPtr& request) override {
        request->isDone = request->aborted = request->isNetworkError = true;
    }
    void Poll() override {}
    size_t Pending() const override { return 0; }

 private:
    static host::RequestPtr Refused(const std::string& url) {
        auto r = host::MakeGetRequest(url);
        r->isDone = r->isNetworkError = true;
        r->error = "not served";
        return r;
    }
};

constexpr long kStatuses[] = {200, 201, 204, 0, 199, 302, 400, 401, 404, 500, 503, -1};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    host::Log::SetStderr(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const long status = kStatuses[data[0] % std::size(kStatuses)];
    const std::string fuzzed(reinterpret_cast<const char*>(data) + 1, size - 1);

    AnsweringHttp http;
    desktop::HttpPlayerBackend backend(http, {"http://127.0.0.1:8431", "EN"});
    auto answerWithInput = [&] {
        http.networkError = status < 0;
        http.status = status;
        http.body = fuzzed;
    };

    answerWithInput();
    backend.LoginWithDeviceId("device", true, nullptr);
    backend.Poll();
    if (!backend.IsLoggedIn()) {
        http.networkError = false;
        http.status = 200;
        http.body = R"({"playerId":"P1","sessionToken":"T1","newlyCreated":false})";
        backend.LoginWithCustomId("custom", false, nullptr);
        backend.Poll();
    }

    answerWithInput();
    backend.GetUserData(nullptr);
    backend.GetPlayerStatistics(nullptr);
    backend.GetLeaderboard("wonMoney", 0, 10, 3, nullptr);
    backend.GetLeaderboardAroundPlayer("wonMoney", 10, nullptr);
    backend.UpdateDisplayName("name", nullptr);
    backend.Poll();
    host::Log::ClearRecent();
    return 0;
}
