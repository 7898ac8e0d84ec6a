/*
 * Records requests and completes them from scripted responses. A request is matched against the
 * standing answers when it is made: with an answer it is scheduled, without one it waits until
 * Respond schedules it. Poll writes the scheduled responses into the shared request objects, which
 * is where the caller sees the result. Abort takes a request out of either list and finishes it at
 * once.
 */
#include "platform/testing/FakeHttp.h"

#include <algorithm>
#include <utility>

namespace testing {

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string Unescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '+') {
            // Form encoding writes a space as a plus sign; a literal plus arrives as %2B.
            out += ' ';
        } else if (c == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
                   HexValue(text[i + 2]) >= 0) {
            // Two hex digits make one byte: %41 gives 4 * 16 + 1 = 65, the letter A. A percent
            // sign without two hex digits after it is kept as it stands.
            out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

void Complete(host::WebRequest& r, const FakeHttp::Response& response) {
    r.isDone = true;
    // A network error ends here, so the response code and body of the request are left untouched
    // and isHttpError isn't set.
    if (response.networkError) {
        r.isNetworkError = true;
        r.error = response.error.empty() ? "network error" : response.error;
        return;
    }
    r.responseCode = response.status;
    if (r.wantPicture) {
        r.data.assign(response.body.begin(), response.body.end());
    } else {
        r.text = response.body;
    }
    // An error status keeps its body as well, so a 500 with the text "down" yields both that text
    // and an error.
    if (response.status >= 400) {
        r.isHttpError = true;
        r.error = FakeHttp::StatusError(response.status);
    }
}

}  // namespace

FakeHttp::Response FakeHttp::Response::Ok(std::string body) { return Status(200, std::move(body)); }

FakeHttp::Response FakeHttp::Response::Status(long status, std::string body) {
    Response r;
    r.status = status;
    r.body = std::move(body);
    return r;
}

FakeHttp::Response FakeHttp::Response::NetworkError(std::string error) {
    Response r;
    r.status = 0;
    r.networkError = true;
    r.error = std::move(error);
    return r;
}

std::string FakeHttp::StatusError(long status) {
    static const std::pair<long, const char*> reasons[] = {
        {400, "Bad Request"},         {401, "Unauthorized"},          {403, "Forbidden"},
        {404, "Not Found"},           {405, "Method Not Allowed"},    {408, "Request Timeout"},
        {429, "Too Many Requests"},   {500, "Internal Server Error"}, {502, "Bad Gateway"},
        {503, "Service Unavailable"}, {504, "Gateway Timeout"},
    };
    // 404 gives "HTTP/1.1 404 Not Found", while a status outside the table, such as 418, gives
    // "HTTP 418".
    for (const auto& [code, reason] : reasons)
        if (code == status) return "HTTP/1.1 " + std::to_string(code) + " " + reason;
    return "HTTP " + std::to_string(status);
}

host::RequestPtr FakeHttp::Get(const std::string& url) { return Record(host::MakeGetRequest(url)); }

host::RequestPtr FakeHttp::Post(const std::string& url, const host::Form& form,
                                bool chunkedTransfer) {
    return Record(host::MakeFormPost(url, form, chunkedTransfer));
}

host::RequestPtr FakeHttp::GetPicture(const std::string& url) {
    return Record(host::MakePictureRequest(url));
}

host::RequestPtr FakeHttp::Record(host::RequestPtr r) {
    recorded_.push_back({r->method, r->url, r->body, r->chunkedTransfer, r->wantPicture, r});
    // The answer is chosen and copied now. Rules set or cleared later don't alter a scheduled
    // response, nor do they pick up a request that is already waiting.
    if (const Response* answer = Match(r->url)) {
        scheduled_.push_back({r, *answer});
    } else {
        waiting_.push_back(r);
    }
    return r;
}

const FakeHttp::Response* FakeHttp::Match(const std::string& url) const {
    for (const auto& [u, response] : exact_)
        if (u == url) return &response;
    const Response* best = nullptr;
    size_t bestLength = 0;
    for (const auto& [prefix, response] : prefixes_) {
        if (url.starts_with(prefix) && (!best || prefix.size() > bestLength)) {
            best = &response;
            bestLength = prefix.size();
        }
    }
    if (best) return best;
    return others_ ? &*others_ : nullptr;
}

void FakeHttp::Abort(const host::RequestPtr& request) {
    if (!request || request->isDone) return;
    auto w = std::find(waiting_.begin(), waiting_.end(), request);
    auto s = std::find_if(scheduled_.begin(), scheduled_.end(),
                          [&](const Scheduled& x) { return x.request == request; });
    // A request in neither list isn't pending in this client, so it is left unchanged.
    if (w == waiting_.end() && s == scheduled_.end()) return;
    if (w != waiting_.end()) waiting_.erase(w);
    if (s != scheduled_.end()) scheduled_.erase(s);
    // Finished without waiting for Poll. As the request has left both lists, no later response can
    // overwrite this result.
    request->isDone = true;
    request->aborted = true;
    request->isNetworkError = true;
    request->error = "aborted";
}

void FakeHttp::Poll() {
    std::vector<Scheduled> due;
    // Emptying the list first means that a response is applied once and the requests stop counting
    // as pending.
    due.swap(scheduled_);
    for (auto& s : due) Complete(*s.request, s.response);
}

size_t FakeHttp::Pending() const { return scheduled_.size() + waiting_.size(); }

size_t FakeHttp::Waiting() const { return waiting_.size(); }

void FakeHttp::AnswerUrl(std::string url, Response response) {
    for (auto& [u, r] : exact_) {
        if (u == url) {
            r = std::move(response);
            return;
        }
    }
    exact_.emplace_back(std::move(url), std::move(response));
}

void FakeHttp::AnswerPrefix(std::string prefix, Response response) {
    for (auto& [p, r] : prefixes_) {
        if (p == prefix) {
            r = std::move(response);
            return;
        }
    }
    prefixes_.emplace_back(std::move(prefix), std::move(response));
}

void FakeHttp::AnswerOthers(std::optional<Response> response) { others_ = std::move(response); }

void FakeHttp::ClearAnswers() {
    exact_.clear();
    prefixes_.clear();
    others_.reset();
}

bool FakeHttp::IsWaiting(const host::RequestPtr& request) const {
    return std::find(waiting_.begin(), waiting_.end(), request) != waiting_.end();
}

bool FakeHttp::Respond(size_t index, Response response) {
    // The index counts recorded requests, including those already answered. If a rule answered the
    // first and the second waits, Respond(1) reaches the second and Respond(0) returns false.
    if (index >= recorded_.size()) return false;
    const host::RequestPtr& r = recorded_[index].request;
    if (!IsWaiting(r)) return false;
    waiting_.erase(std::find(waiting_.begin(), waiting_.end(), r));
    scheduled_.push_back({r, std::move(response)});
    return true;
}

bool FakeHttp::Respond(std::string_view url, Response response) {
    // Waiting requests stand in the order they were made, so the first match is the oldest. It is
    // scheduled before the erase, which invalidates the iterator.
    for (auto it = waiting_.begin(); it != waiting_.end(); ++it) {
        if ((*it)->url != url) continue;
        scheduled_.push_back({*it, std::move(response)});
        waiting_.erase(it);
        return true;
    }
    return false;
}

std::vector<const FakeHttp::Recorded*> FakeHttp::RequestsTo(std::string_view prefix) const {
    std::vector<const Recorded*> out;
    for (const auto& r : recorded_)
        if (std::string_view(r.url).starts_with(prefix)) out.push_back(&r);
    return out;
}

// Waiting and scheduled requests stay pending. A waiting one can then be answered by URL but no
// longer by index.
void FakeHttp::ClearRecorded() { recorded_.clear(); }

host::Form FakeHttp::ParseForm(std::string_view body) {
    host::Form form;
    while (!body.empty()) {
        size_t end = body.find('&');
        // Fields are split before they are decoded, so an escaped & or = stays inside its value:
        // "a=1&b&c=x%3Dy" gives a with "1", b with an empty value and c with "x=y". Without a
        // further & the rest of the body is the last pair.
        std::string_view pair = body.substr(0, end);
        size_t eq = pair.find('=');
        // Doubled separators produce no field: "a=1&&b=2" gives two.
        if (!pair.empty()) {
            form.emplace_back(Unescape(pair.substr(0, eq)), eq == std::string_view::npos
                                                                ? std::string()
                                                                : Unescape(pair.substr(eq + 1)));
        }
        if (end == std::string_view::npos) break;
        body.remove_prefix(end + 1);
    }
    return form;
}

}  // namespace testing
