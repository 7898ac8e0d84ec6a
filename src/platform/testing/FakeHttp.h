#pragma once
// An HTTP client for tests: records every request and answers from scripted responses. Like
// the real client it never finishes a request inside Get/Post: an answered request completes
// on the next Poll(), and one nobody answers stays pending until the test calls Respond(), so
// a test can look at a routine while it waits.
//
//   http.AnswerPrefix("https://svc/rating/", FakeHttp::Response::Status(500, "down"));
//   http.AnswerUrl("https://svc/call-back/soso.php", FakeHttp::Response::Ok());
//   ... run a frame ...
//   EXPECT_EQ(FakeHttp::ParseForm(http.Last()->body)[0].first, "version");

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/http.h"

namespace testing {

class FakeHttp : public host::Http {
 public:
    struct Response {
        long status = 200;
        std::string body;  // text, or the bytes of a picture
        bool networkError = false;
        std::string error;  // the reason of a network error

        static Response Ok(std::string body = {});
        static Response Status(long status, std::string body = {});
        static Response NetworkError(std::string error = "Couldn't connect to server");
    };

    struct Recorded {
        std::string method;
        std::string url;
        std::string body;
        bool chunkedTransfer = true;
        bool wantPicture = false;
        host::RequestPtr request;
    };

    host::RequestPtr Get(const std::string& url) override;
    host::RequestPtr Post(const std::string& url, const host::Form& form,
                          bool chunkedTransfer = true) override;
    host::RequestPtr GetPicture(const std::string& url) override;
    void Abort(const host::RequestPtr& request) override;
    void Poll() override;
    // Requests not finished yet, answered or not.
    size_t Pending() const override;

    // Standing answers for every later request: an exact URL wins over a prefix, and a longer
    // prefix over a shorter one. Setting the same URL or prefix again replaces its answer.
    void AnswerUrl(std::string url, Response response);
    void AnswerPrefix(std::string prefix, Response response);
    // The answer of requests no rule matches; without one they wait for Respond().
    void AnswerOthers(std::optional<Response> response);
    void ClearAnswers();

    // Answers a request that is still waiting: the index-th recorded one, or the oldest with
    // this exact URL. False when there is no such waiting request.
    bool Respond(size_t index, Response response);
    bool Respond(std::string_view url, Response response);
    // Requests recorded and neither answered nor aborted.
    size_t Waiting() const;

    const std::vector<Recorded>& Requests() const { return recorded_; }
    const Recorded* Last() const { return recorded_.empty() ? nullptr : &recorded_.back(); }
    // Recorded requests whose URL begins with `prefix`.
    std::vector<const Recorded*> RequestsTo(std::string_view prefix) const;
    void ClearRecorded();

    // Decodes an application/x-www-form-urlencoded body into its fields, in order.
    static host::Form ParseForm(std::string_view body);
    // The error text of an HTTP error status, as the desktop client reports it.
    static std::string StatusError(long status);

 private:
    struct Scheduled {
        host::RequestPtr request;
        Response response;
    };

    host::RequestPtr Record(host::RequestPtr request);
    const Response* Match(const std::string& url) const;
    bool IsWaiting(const host::RequestPtr& request) const;

    std::vector<Recorded> recorded_;
    std::vector<std::pair<std::string, Response>> exact_;
    std::vector<std::pair<std::string, Response>> prefixes_;
    std::optional<Response> others_;
    std::vector<Scheduled> scheduled_;  // answered, completing on the next Poll()
    std::vector<host::RequestPtr> waiting_;
};

}  // namespace testing
