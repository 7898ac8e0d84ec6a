// The desktop HTTP client against a real cpp-httplib server on loopback: what the server
// receives (form encoding, the chunked switch, the user agent), how each outcome reads
// (answers, HTTP errors, refused connections, timeouts), and the life of requests (many at
// once, aborted, pending at destruction, redirects).

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "HttpTestSupport.h"
#include "platform/desktop/CurlHttp.h"

namespace {

using desktop::CurlHttp;
using http_test::Gate;
using http_test::LoopbackServer;
using http_test::PollUntil;
using http_test::PollUntilDone;
using http_test::RefusingPort;

// What the server saw of the last request.
struct Seen {
    std::string method;
    std::string body;
    // A multimap keeps repeated names but sorts by name, so the order of the fields has to be
    // checked on the body instead.
    std::multimap<std::string, std::string> params;
    std::map<std::string, std::string> headers;  // the few headers the tests look at
};

// The fixed seed gives the same bytes on every run, and at 200 KB the picture is too large to
// arrive in one piece.
host::Bytes PictureBytes() {
    host::Bytes bytes(200 * 1024);
    std::mt19937 random(7);
    for (auto& b : bytes) b = static_cast<uint8_t>(random());
    // A PNG signature and runs of zeros, which a text path would mangle.
    const uint8_t png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::copy(std::begin(png), std::end(png), bytes.begin());
    std::fill(bytes.begin() + 100, bytes.begin() + 200, 0);
    return bytes;
}

// The handlers run on the server's threads and share `seen` with the test thread, so both sides go
// through the mutex. The member order matters when the fixture is taken down.
class CurlHttpTest : public ::testing::Test {
 protected:
    void SetUp() override {
        auto& s = server.Server();
        s.Post("/form", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex);
            seen.method = req.method;
            seen.body = req.body;
            // Without clearing, fields of the previous form would linger and fail the comparison.
            seen.params.clear();
            for (const auto& [k, v] : req.params) seen.params.emplace(k, v);
            seen.headers.clear();
            // A header is stored only when it was sent, so a missing key in the map means a header
            // missing from the request.
            for (const char* h : {"Transfer-Encoding", "Content-Length", "Content-Type"})
                if (req.has_header(h)) seen.headers[h] = req.get_header_value(h);
            res.set_content("received", "text/plain");
        });
        s.Get("/hello", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex);
            seen.method = req.method;
            seen.headers["User-Agent"] = req.get_header_value("User-Agent");
            res.set_content("hello", "text/plain");
        });
        // Answers with whatever status the path names, so one route serves every case.
        s.Get(R"(/status/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            res.status = std::stoi(req.matches[1]);
            res.set_content("body of " + std::string(req.matches[1]), "text/plain");
        });
        // Echoes the number in the path, which lets a test notice answers handed to the wrong
        // request.
        s.Get(R"(/count/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(std::string(req.matches[1]), "text/plain");
        });
        s.Get("/picture", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(picture.begin(), picture.end()), "image/png");
        });
        s.Get("/to-picture", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("/picture");
        });
        // A redirect out of the web, to a local file, that the client has to refuse.
        s.Get("/to-file", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("file:///etc/hostname");
        });
        s.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            // Holds the server's thread here until the gate is released, which keeps the request
            // in flight for as long as a test wants.
            gate.Wait();
            res.set_content("late", "text/plain");
        });
        ASSERT_TRUE(server.Start());
    }

    // A handler still waiting at the gate would keep the server from stopping, so it is let go
    // even when a test ended early.
    void TearDown() override { gate.Release(); }

    // Returns a copy, so a test can read it and use operator[] on it without the lock.
    Seen LastSeen() {
        std::lock_guard lock(mutex);
        return seen;
    }

    host::Bytes picture = PictureBytes();
    std::mutex mutex;
    Seen seen;
    Gate gate;
    LoopbackServer server;  // after the gate: stops before the gate goes
    CurlHttp http;          // destroyed first, closing its connections
};

TEST_F(CurlHttpTest, FormFieldsReachTheServerDecodedInTheirOrder) {
    // Separators inside values, several alphabets, reserved characters, an empty value, both kinds
    // of line break, and a name that itself needs encoding.
    const std::vector<host::Form> forms = {
        {{"comment", "a b&c=d+é"}, {"questionId", "1234"}, {"language", "RU"}},
        {{"question", "Сколько будет 2+2?"}, {"rightAnswer", "100% «четыре»"}},
        {{"reserved", "?#[]@!$'()*,;/:~"}, {"empty", ""}, {"lines", "one\ntwo\r\nthree"}},
        {{"ключ & name", "ελληνικά 日本語 🎉"}},
    };
    // Framing must not change the content, so every form goes out both ways.
    for (bool chunked : {true, false}) {
        for (const auto& form : forms) {
            SCOPED_TRACE(host::EncodeForm(form) + (chunked ? " chunked" : " sized"));
            auto r = http.Post(server.Url("/form"), form, chunked);
            ASSERT_TRUE(PollUntilDone(http, r));
            EXPECT_FALSE(r->isNetworkError) << r->error;
            EXPECT_EQ(r->responseCode, 200);
            EXPECT_EQ(r->text, "received");

            Seen s = LastSeen();
            EXPECT_EQ(s.method, "POST");
            EXPECT_EQ(s.headers["Content-Type"],
                      "application/x-www-form-urlencoded; charset=utf-8");
            // The body is the form's encoding, fields in the order given...
            EXPECT_EQ(s.body, host::EncodeForm(form));
            // ...and the server's own decoder gets every text back byte for byte.
            std::multimap<std::string, std::string> expected(form.begin(), form.end());
            // Both sides are sorted by name, so this compares names and values only; the body
            // check above covers their order.
            EXPECT_EQ(s.params, expected);
        }
    }
}

TEST_F(CurlHttpTest, ChunkedSwitchChoosesHowTheBodyIsFramed) {
    const host::Form form = {{"playerId", "g0815"}, {"nickname", "Quiz Night"}, {"xp", "25"}};
    // The encoded body is playerId=g0815&nickname=Quiz+Night&xp=25, so the sized case must declare
    // 40 bytes.
    const std::string body = host::EncodeForm(form);
    struct Case {
        bool chunked;
        const char* transferEncoding;  // nullptr: header absent
        std::string contentLength;     // empty: header absent
    };
    // The two headers exclude each other: a chunked body declares no length, and a sized one names
    // no transfer encoding.
    const Case cases[] = {
        {true, "chunked", ""},
        {false, nullptr, std::to_string(body.size())},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chunked ? "chunked" : "sized");
        auto r = http.Post(server.Url("/form"), form, c.chunked);
        ASSERT_TRUE(PollUntilDone(http, r));
        ASSERT_FALSE(r->isNetworkError) << r->error;
        EXPECT_TRUE(r->chunkedTransfer == c.chunked);
        Seen s = LastSeen();
        EXPECT_EQ(s.body, body);
        if (c.transferEncoding) {
            EXPECT_EQ(s.headers["Transfer-Encoding"], c.transferEncoding);
        } else {
            // Uses count because operator[] would create the missing entry and hide the difference
            // between absent and empty.
            EXPECT_EQ(s.headers.count("Transfer-Encoding"), 0u);
        }
        if (c.contentLength.empty()) {
            EXPECT_EQ(s.headers.count("Content-Length"), 0u);
        } else {
            EXPECT_EQ(s.headers["Content-Length"], c.contentLength);
        }
    }
}

TEST_F(CurlHttpTest, AnswersAndHttpErrorsReadAsTheServerSentThem) {
    struct Case {
        long status;
        bool httpError;
        std::string error;
    };
    // Any 2xx status leaves the error empty; from the 4xx and 5xx answers the error is the status
    // line as received.
    const Case cases[] = {
        {200, false, ""},
        {201, false, ""},
        {404, true, "HTTP/1.1 404 Not Found"},
        {500, true, "HTTP/1.1 500 Internal Server Error"},
        {503, true, "HTTP/1.1 503 Service Unavailable"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        auto r = http.Get(server.Url("/status/" + std::to_string(c.status)));
        ASSERT_TRUE(PollUntilDone(http, r));
        // An answer arrived, so even a 503 is no network error. Callers can tell the two kinds
        // apart by these flags.
        EXPECT_FALSE(r->isNetworkError);
        EXPECT_EQ(r->isHttpError, c.httpError);
        EXPECT_EQ(r->responseCode, c.status);
        EXPECT_EQ(r->error, c.error);
        // The body of an error page is still there to log.
        EXPECT_EQ(r->text, "body of " + std::to_string(c.status));
    }
}

TEST_F(CurlHttpTest, NoAnswerIsANetworkErrorWithCurlsReason) {
    RefusingPort refusing;
    ASSERT_NE(refusing.Port(), 0);
    const std::string refused = "http://127.0.0.1:" + std::to_string(refusing.Port()) + "/x";
    struct Case {
        std::string name;
        std::function<host::RequestPtr()> send;
    };
    // The requests fail at different points, on connecting, on parsing the address and on the
    // protocol, yet all must read the same to the caller.
    const Case cases[] = {
        {"refused GET", [&] { return http.Get(refused); }},
        {"refused POST",
         [&] {
             return http.Post(refused, {{"a", "b"}}, false);
         }},
        {"refused picture", [&] { return http.GetPicture(refused); }},
        {"malformed address", [&] { return http.Get("http://[::1/"); }},
        {"other protocol", [&] { return http.Get("file:///etc/hostname"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = c.send();
        ASSERT_TRUE(PollUntilDone(http, r));
        // Failures are reported through the request and only after polling, even for an address
        // that could never be sent.
        EXPECT_TRUE(r->isNetworkError);
        EXPECT_FALSE(r->isHttpError);
        EXPECT_FALSE(r->aborted);
        // Zero stands for no answer at all, since no HTTP status has that value.
        EXPECT_EQ(r->responseCode, 0);
        EXPECT_FALSE(r->error.empty());
        EXPECT_TRUE(r->text.empty());
        EXPECT_TRUE(r->data.empty());
    }
    auto r = http.Get(refused);
    ASSERT_TRUE(PollUntilDone(http, r));
    // Leaves out the first letter so that both "Connect" and "connect" match, wherever curl puts
    // the word in its message.
    EXPECT_NE(r->error.find("onnect"), std::string::npos) << r->error;
}

TEST_F(CurlHttpTest, PictureBytesArriveExactly) {
    // The second path reaches the same picture through a redirect, whose own body must not end up
    // in the data.
    for (const char* path : {"/picture", "/to-picture"}) {
        SCOPED_TRACE(path);
        auto r = http.GetPicture(server.Url(path));
        ASSERT_TRUE(PollUntilDone(http, r));
        ASSERT_FALSE(r->isNetworkError) << r->error;
        EXPECT_EQ(r->responseCode, 200);
        EXPECT_TRUE(r->wantPicture);
        // Compares every byte, so a cut at a zero or a changed line ending would fail.
        EXPECT_EQ(r->data, picture);
    }
}

TEST_F(CurlHttpTest, RedirectsAreFollowedOnlyToWebAddresses) {
    auto r = http.Get(server.Url("/to-file"));
    ASSERT_TRUE(PollUntilDone(http, r));
    // The refused redirect ends the whole request as a network error instead of handing back the
    // redirect answer.
    EXPECT_TRUE(r->isNetworkError);
    // Text here would mean that the local file had been read.
    EXPECT_TRUE(r->text.empty());
}

TEST_F(CurlHttpTest, ManyRequestsInFlightAllComplete) {
    constexpr int kCount = 40;
    std::vector<host::RequestPtr> requests;
    for (int i = 0; i < kCount; ++i) {
        if (i % 2) {
            requests.push_back(http.Get(server.Url("/count/" + std::to_string(i))));
        } else {
            // Only even numbers get here, so i % 4 is 2 or 0 and converts to true or false:
            // request 2 goes chunked, request 4 sized.
            requests.push_back(http.Post(server.Url("/form"), {{"i", std::to_string(i)}}, i % 4));
        }
    }
    // Nothing has been polled yet, so all forty must still be counted.
    EXPECT_EQ(http.Pending(), static_cast<size_t>(kCount));
    ASSERT_TRUE(PollUntil([&] { http.Poll(); }, [&] { return http.Pending() == 0; }, 10));
    for (int i = 0; i < kCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(requests[i]->isDone);
        EXPECT_FALSE(requests[i]->isNetworkError) << requests[i]->error;
        // Request 7 must hold "7", which shows that answers did not get swapped between requests.
        EXPECT_EQ(requests[i]->text, i % 2 ? std::to_string(i) : "received");
    }
}

TEST_F(CurlHttpTest, RequestsFinishOnlyInsidePoll) {
    auto r = http.Get(server.Url("/hello"));
    EXPECT_FALSE(r->isDone);
    // A request counts as pending from the moment it is made, before the first poll.
    EXPECT_EQ(http.Pending(), 1u);
    // Time passing is not enough: nothing moves without a frame.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(r->isDone);
    ASSERT_TRUE(PollUntilDone(http, r));
    EXPECT_EQ(r->text, "hello");
    EXPECT_EQ(http.Pending(), 0u);
    // Finding the prefix at position 0 is a starts-with test, which leaves the version after the
    // slash open.
    EXPECT_EQ(LastSeen().headers["User-Agent"].rfind("Velquor/", 0), 0u)
        << LastSeen().headers["User-Agent"];
}

TEST_F(CurlHttpTest, AbortEndsARequestInFlightAsAborted) {
    auto slow = http.Get(server.Url("/slow"));
    auto other = http.Get(server.Url("/hello"));
    // Waits until the handler has the request, so the abort hits one that is truly in flight and
    // not one still queued.
    ASSERT_TRUE(PollUntil([&] { http.Poll(); }, [&] { return gate.Arrived() == 1; }));
    http.Abort(slow);
    // The abort takes effect at once, with no poll in between.
    EXPECT_TRUE(slow->isDone);
    EXPECT_TRUE(slow->aborted);
    // An aborted request also counts as a network error, so code that checks only that flag still
    // sees a failure.
    EXPECT_TRUE(slow->isNetworkError);
    EXPECT_EQ(slow->error, "aborted");

    // The other request is untouched, and the aborted one stays as it is.
    ASSERT_TRUE(PollUntilDone(http, other));
    EXPECT_EQ(other->text, "hello");
    // Now the server may send its "late" answer, and the polls that follow give it every chance to
    // reach the aborted request.
    gate.Release();
    for (int i = 0; i < 20; ++i) http.Poll();
    EXPECT_EQ(slow->text, "");
    EXPECT_EQ(slow->responseCode, 0);
    EXPECT_EQ(http.Pending(), 0u);

    // Aborting a finished or a foreign request changes nothing.
    http.Abort(other);
    // The request had already finished, so its result must not be turned into an abort afterwards.
    EXPECT_FALSE(other->aborted);
    // This request was never given to the client, which therefore has nothing to cancel.
    http.Abort(std::make_shared<host::WebRequest>());
    http.Abort(nullptr);
}

TEST_F(CurlHttpTest, TimeoutEndsARequestTheServerSitsOn) {
    CurlHttp::Options options;
    // The gate stays shut until TearDown, so only this limit can end the request. It is set on a
    // separate client and leaves the fixture's one alone.
    options.totalTimeoutMs = 300;
    CurlHttp impatient(options);
    auto r = impatient.Get(server.Url("/slow"));
    ASSERT_TRUE(PollUntilDone(impatient, r));
    EXPECT_TRUE(r->isNetworkError);
    // A timeout is told from an abort by this flag, since both set the network error.
    EXPECT_FALSE(r->aborted);
    EXPECT_NE(r->error.find("timed out"), std::string::npos) << r->error;
}

TEST_F(CurlHttpTest, RequestsPendingAtDestructionFinishAsAborted) {
    // Declared outside the block, so the requests can still be read after their client is gone.
    host::RequestPtr atServer, notStarted;
    {
        CurlHttp shortLived;
        atServer = shortLived.Get(server.Url("/slow"));
        ASSERT_TRUE(PollUntil([&] { shortLived.Poll(); }, [&] { return gate.Arrived() == 1; }));
        // Made after the last poll, so the client is destroyed with one request waiting at the
        // server and one it has not begun to move.
        notStarted = shortLived.Post(server.Url("/form"), {{"a", "b"}});
    }
    // Code waiting on isDone would otherwise wait forever, because no client is left to poll.
    for (const auto& r : {atServer, notStarted}) {
        EXPECT_TRUE(r->isDone);
        EXPECT_TRUE(r->aborted);
        EXPECT_TRUE(r->isNetworkError);
        EXPECT_EQ(r->error, "aborted");
    }
}

}  // namespace
