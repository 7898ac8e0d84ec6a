// The scripted HTTP client that feature tests lean on: it must behave like the real one where
// a caller can tell (nothing finishes inside a call, outcomes read the same) and answer exactly
// what the test scripted.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/testing/FakeHttp.h"

namespace {

using testing::FakeHttp;
using Response = FakeHttp::Response;

// The rule exists before the request is sent, yet the result must wait for Poll(). Until then the
// request counts as pending but not as waiting, since waiting means that no answer has been chosen
// for it.
TEST(FakeHttp, AnswersLandOnTheNextPollNeverInsideTheCall) {
    FakeHttp http;
    http.AnswerUrl("https://svc/a", Response::Ok("A"));
    auto r = http.Get("https://svc/a");
    EXPECT_FALSE(r->isDone);
    EXPECT_EQ(http.Pending(), 1u);
    EXPECT_EQ(http.Waiting(), 0u);
    http.Poll();
    EXPECT_TRUE(r->isDone);
    EXPECT_EQ(r->text, "A");
    EXPECT_EQ(r->responseCode, 200);
    EXPECT_EQ(http.Pending(), 0u);
}

// An exact URL beats a prefix, a longer prefix beats a shorter one, and setting the same prefix
// again replaces its answer, whatever the order in which the rules were added.
TEST(FakeHttp, TheMostSpecificRuleAnswers) {
    FakeHttp http;
    http.AnswerPrefix("https://svc/", Response::Status(202));
    http.AnswerPrefix("https://svc/rating/", Response::Status(203));
    http.AnswerUrl("https://svc/rating/get_data.php", Response::Status(201));
    http.AnswerPrefix("https://svc/rating/", Response::Status(204));  // replaces 203
    struct Case {
        const char* url;
        long status;  // 0: left waiting
    };
    const Case cases[] = {
        {"https://svc/rating/get_data.php", 201},
        {"https://svc/rating/get_data.php?x=1", 204},
        {"https://svc/rating/get_scores.php", 204},
        {"https://svc/call-back/soso.php", 202},
        {"https://other/", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        auto r = http.Get(c.url);
        http.Poll();
        // Status 0 serves both checks: a request left waiting is not done and its responseCode is
        // still 0.
        EXPECT_EQ(r->isDone, c.status != 0);
        EXPECT_EQ(r->responseCode, c.status);
    }
    // The catch-all is tried with a new request to the same URL that found no rule in the loop.
    http.AnswerOthers(Response::Status(299));
    auto r = http.Get("https://other/");
    http.Poll();
    EXPECT_EQ(r->responseCode, 299);
    // Clearing drops the exact rule, the prefixes and the catch-all together; if one of them
    // survived, the next request would be answered.
    http.ClearAnswers();
    r = http.Get("https://svc/rating/get_data.php");
    http.Poll();
    EXPECT_FALSE(r->isDone);
}

TEST(FakeHttp, UnansweredRequestsWaitForTheTest) {
    FakeHttp http;
    auto first = http.Get("https://svc/x");
    auto second = http.Get("https://svc/x");
    auto third = http.Post("https://svc/y", {{"k", "v"}});
    // Polling repeatedly must not finish requests that have no answer.
    for (int i = 0; i < 10; ++i) http.Poll();
    EXPECT_EQ(http.Waiting(), 3u);
    EXPECT_FALSE(first->isDone);

    // Two requests share this URL. Responding by URL picks the oldest unanswered one, so the first
    // gets "one" and the second keeps waiting.
    EXPECT_TRUE(http.Respond("https://svc/x", Response::Ok("one")));  // the oldest
    // The number is the position in sending order, counted from 0, so 2 is the POST. Positions do
    // not shift when an earlier request is answered, which is why 0 is refused next.
    EXPECT_TRUE(http.Respond(2, Response::Status(500, "down")));
    EXPECT_FALSE(http.Respond(0, Response::Ok()));  // answered already
    EXPECT_FALSE(http.Respond(7, Response::Ok()));
    EXPECT_FALSE(http.Respond("https://svc/none", Response::Ok()));
    // Respond() chooses the outcome but does not deliver it; that too is left to Poll().
    EXPECT_FALSE(first->isDone);
    http.Poll();
    EXPECT_EQ(first->text, "one");
    EXPECT_FALSE(second->isDone);
    EXPECT_TRUE(third->isHttpError);
    EXPECT_EQ(http.Waiting(), 1u);
}

TEST(FakeHttp, OutcomesReadAsFromTheRealClient) {
    FakeHttp http;
    http.AnswerUrl("https://svc/500", Response::Status(500, "oops"));
    http.AnswerUrl("https://svc/418", Response::Status(418));
    http.AnswerUrl("https://svc/down", Response::NetworkError("Couldn't connect to server"));
    // The length 6 is given because the data contains a zero byte; built from the bare literal,
    // the string would end after "PNG".
    http.AnswerUrl("https://svc/pic", Response::Ok(std::string("\x89PNG\0\1", 6)));
    auto e500 = http.Get("https://svc/500");
    auto e418 = http.Get("https://svc/418");
    auto down = http.Post("https://svc/down", {{"a", "b"}});
    auto pic = http.GetPicture("https://svc/pic");
    http.Poll();

    EXPECT_TRUE(e500->isHttpError);
    EXPECT_FALSE(e500->isNetworkError);
    // A status with a known reason phrase gives a full status line, while 418 below gives just the
    // number.
    EXPECT_EQ(e500->error, "HTTP/1.1 500 Internal Server Error");
    EXPECT_EQ(e500->text, "oops");
    EXPECT_EQ(e418->error, "HTTP 418");

    EXPECT_TRUE(down->isNetworkError);
    EXPECT_FALSE(down->isHttpError);
    EXPECT_EQ(down->responseCode, 0);
    EXPECT_EQ(down->error, "Couldn't connect to server");

    // A picture request delivers its body as bytes in data and leaves text empty, so callers must
    // read the right field.
    EXPECT_EQ(pic->data, (host::Bytes{0x89, 'P', 'N', 'G', 0, 1}));
    EXPECT_TRUE(pic->text.empty());
}

// Abort() completes a request immediately, without a Poll(), and marks it as a network error with
// the text "aborted". This holds for a request with no answer and for one whose answer was due on
// the next poll.
TEST(FakeHttp, AbortWinsOverAWaitingOrAnAnsweredRequest) {
    FakeHttp http;
    http.AnswerUrl("https://svc/answered", Response::Ok("late"));
    auto waiting = http.Get("https://svc/waiting");
    auto answered = http.Get("https://svc/answered");
    http.Abort(waiting);
    http.Abort(answered);
    for (const auto& r : {waiting, answered}) {
        EXPECT_TRUE(r->isDone);
        EXPECT_TRUE(r->aborted);
        EXPECT_TRUE(r->isNetworkError);
        EXPECT_EQ(r->error, "aborted");
    }
    EXPECT_EQ(http.Pending(), 0u);
    // An aborted request keeps its position but can no longer be answered.
    EXPECT_FALSE(http.Respond(0, Response::Ok()));
    // The scripted "late" must not overwrite the aborted result on a later poll.
    http.Poll();
    EXPECT_EQ(answered->text, "");
}

// The values contain the characters that form encoding treats specially (space, &, =, + and %), an
// empty value and non-ASCII text, so a decoder that split or unescaped wrongly would not give back
// the same form.
TEST(FakeHttp, RecordsWhatWasSentAndDecodesForms) {
    FakeHttp http;
    const host::Form form = {{"version", "1.2.3.7"},
                             {"comment", "a b&c=d+é 100%"},
                             {"questionId", "1234"},
                             {"empty", ""},
                             {"ключ", "значение=?"}};
    http.Post("https://svc/call-back/soso.php", form);
    // The last argument switches chunked transfer off; the first POST leaves it out and is
    // recorded as chunked.
    http.Post("https://svc/rating/set_player_rating.php", {{"playerId", "p"}}, false);
    http.GetPicture("https://cdn/avatar.png");

    ASSERT_EQ(http.Requests().size(), 3u);
    const auto& report = http.Requests()[0];
    EXPECT_EQ(report.method, "POST");
    EXPECT_TRUE(report.chunkedTransfer);
    EXPECT_EQ(report.body, host::EncodeForm(form));
    EXPECT_EQ(FakeHttp::ParseForm(report.body), form);
    EXPECT_FALSE(http.Requests()[1].chunkedTransfer);
    EXPECT_TRUE(http.Last()->wantPicture);
    EXPECT_EQ(http.Last()->method, "GET");
    // Three requests were recorded, but the picture went to another host, so two match the prefix.
    EXPECT_EQ(http.RequestsTo("https://svc/").size(), 2u);

    // Decoding is lenient with what the encoder never writes.
    EXPECT_EQ(FakeHttp::ParseForm("a=%zz&b&&c=%4"),
              (host::Form{{"a", "%zz"}, {"b", ""}, {"c", "%4"}}));
    // With the record emptied, Last() returns null, so callers must check it before reading a
    // request.
    http.ClearRecorded();
    EXPECT_EQ(http.Last(), nullptr);
}

}  // namespace
