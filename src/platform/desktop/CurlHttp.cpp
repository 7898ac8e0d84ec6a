/*
 * Runs HTTP requests side by side on one thread through a curl multi handle. Get(), Post(),
 * GetPicture() and Send() normally lead to Start(), which wraps the request in a Transfer,
 * configures an easy handle and files it in transfers_. Nothing moves until Poll() is called: it
 * drives curl, whose callbacks fill the Transfer, then Finish() puts the outcome into the caller's
 * request and Release() frees the handles. Requests that cannot start wait in failedToStart_ for
 * the next Poll(). Abort() and the destructor end requests early.
 */
#include "platform/desktop/CurlHttp.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <utility>

#include "host/log.h"

#ifndef VELQUOR_VERSION
#define VELQUOR_VERSION "0"
#endif

namespace desktop {

namespace {

constexpr const char* kTag = "Http";
constexpr const char* kAborted = "aborted";

CURLM* Multi(void* m) { return static_cast<CURLM*>(m); }

// curl's global setup must run once per process; the static result gives later clients the same
// answer, a failure included.
bool GlobalInit() {
    static std::once_flag once;
    static CURLcode code = CURLE_OK;
    std::call_once(once, [] { code = curl_global_init(CURL_GLOBAL_DEFAULT); });
    return code == CURLE_OK;
}

void MarkAborted(host::WebRequest& r) {
    r.isDone = true;
    r.aborted = true;
    r.isNetworkError = true;
    r.isHttpError = false;
    r.error = kAborted;
}

}  // namespace

// curl keeps raw pointers to this object (callback data, error buffer), so it must stay at one
// address until Release(). The owning unique_ptr may move between Start(), the map and Poll()
// without moving the object itself.
struct CurlHttp::Transfer {
    host::RequestPtr request;
    CURL* easy = nullptr;
    // curl does not copy the list, so it has to outlive the transfer.
    curl_slist* headers = nullptr;
    bool custom = false;     // built by the caller (Send): its own method, headers and type
    size_t sent = 0;         // bytes of the request body handed to curl so far
    std::string received;    // the response body
    std::string statusLine;  // the last status line, "HTTP/1.1 500 Internal Server Error"
    char errorBuffer[CURL_ERROR_SIZE] = {};

    // Returning fewer bytes than were offered would make curl fail the transfer, so the full count
    // is reported.
    static size_t Write(char* data, size_t size, size_t count, void* self) {
        static_cast<Transfer*>(self)->received.append(data, size * count);
        return size * count;
    }

    // Hands out the next piece of the body. With 100 bytes of which 64 were sent, min() gives at
    // most the remaining 36; once all are sent it returns 0, which tells curl the body is
    // complete.
    static size_t Read(char* buffer, size_t size, size_t count, void* self) {
        auto* t = static_cast<Transfer*>(self);
        const std::string& body = t->request->body;
        size_t n = std::min(size * count, body.size() - t->sent);
        std::memcpy(buffer, body.data() + t->sent, n);
        t->sent += n;
        return n;
    }

    // Rewinds the body when curl has to send it again (a redirect or a retried connection).
    static int Seek(void* self, curl_off_t offset, int origin) {
        auto* t = static_cast<Transfer*>(self);
        if (origin != SEEK_SET || offset < 0 ||
            static_cast<size_t>(offset) > t->request->body.size())
            return CURL_SEEKFUNC_CANTSEEK;
        t->sent = static_cast<size_t>(offset);
        return CURL_SEEKFUNC_OK;
    }

    // curl calls this once per header line. A new status line marks the start of another answer,
    // so after a 302 followed by a 200 only the second one's line and body remain.
    static size_t Header(char* data, size_t size, size_t count, void* self) {
        std::string_view line(data, size * count);
        if (line.starts_with("HTTP/")) {
            while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
                line.remove_suffix(1);
            auto* t = static_cast<Transfer*>(self);
            t->statusLine.assign(line);
            // A redirect's or an interim answer's body is not the response.
            t->received.clear();
        }
        return size * count;
    }
};

CurlHttp::CurlHttp() : CurlHttp(Options{}) {}

CurlHttp::CurlHttp(Options options) : options_(std::move(options)) {
    if (options_.userAgent.empty()) options_.userAgent = std::string("Velquor/") + VELQUOR_VERSION;
    if (!GlobalInit()) {
        host::Log::Error(kTag, "curl could not be initialised; every request will fail");
        return;
    }
    multi_ = curl_multi_init();
    if (!multi_) {
        host::Log::Error(kTag, "curl multi handle could not be created");
        return;
    }
    curl_multi_setopt(Multi(multi_), CURLMOPT_MAX_HOST_CONNECTIONS, options_.maxConnectionsPerHost);
}

// Easy handles must leave the multi handle before it is cleaned up, hence the order. Callers may
// still hold their requests, so those are marked finished as well.
CurlHttp::~CurlHttp() {
    for (auto& [easy, transfer] : transfers_) {
        MarkAborted(*transfer->request);
        Release(*transfer);
    }
    transfers_.clear();
    for (auto& r : failedToStart_) MarkAborted(*r);
    failedToStart_.clear();
    if (multi_) curl_multi_cleanup(Multi(multi_));
}

host::RequestPtr CurlHttp::Get(const std::string& url) { return Start(host::MakeGetRequest(url)); }

host::RequestPtr CurlHttp::Post(const std::string& url, const host::Form& form,
                                bool chunkedTransfer) {
    return Start(host::MakeFormPost(url, form, chunkedTransfer));
}

host::RequestPtr CurlHttp::GetPicture(const std::string& url) {
    return Start(host::MakePictureRequest(url));
}

host::RequestPtr CurlHttp::Send(host::RequestPtr request) {
    if (!request) return request;
    static const char* kMethods[] = {"GET", "POST", "PUT", "PATCH", "DELETE"};
    bool known = std::any_of(std::begin(kMethods), std::end(kMethods),
                             [&](const char* m) { return request->method == m; });
    // A header name or value with a line break would smuggle in headers of its own.
    bool cleanHeaders = std::all_of(request->headers.begin(), request->headers.end(), [](auto& h) {
        auto clean = [](const std::string& s) {
            return s.find_first_of("\r\n") == std::string::npos;
        };
        return !h.first.empty() && h.first.find(':') == std::string::npos && clean(h.first) &&
               clean(h.second);
    });
    if (!known || !cleanHeaders) {
        host::Log::Error(
            kTag, std::string("refused a request to ") + request->url +
                      (known ? ": a header holds a line break or colon" : ": unknown method"));
        failedToStart_.push_back(request);
        return request;
    }
    return Start(std::move(request), true);
}

// Gives the request back whether or not it started; a failure shows only in the request after the
// next Poll().
host::RequestPtr CurlHttp::Start(host::RequestPtr request, bool custom) {
    auto transfer = std::make_unique<Transfer>();
    transfer->request = request;
    transfer->custom = custom;
    transfer->easy = multi_ ? curl_easy_init() : nullptr;
    if (!transfer->easy || !Configure(*transfer) ||
        curl_multi_add_handle(Multi(multi_), transfer->easy) != CURLM_OK) {
        host::Log::Error(kTag, "could not start " + request->method + " " + request->url);
        Release(*transfer);
        failedToStart_.push_back(request);
        return request;
    }
    // curl reports a finished transfer by its easy handle, so Poll() needs it as the key.
    void* key = transfer->easy;
    transfers_.emplace(key, std::move(transfer));
    return request;
}

bool CurlHttp::Configure(Transfer& t) {
    CURL* e = t.easy;
    const host::WebRequest& r = *t.request;
    bool ok = true;
    // One refused option spoils the whole start, so a request does not go out with, say, its
    // protocol limits missing.
    auto set = [&ok](CURLcode code) { ok = ok && code == CURLE_OK; };

    set(curl_easy_setopt(e, CURLOPT_URL, r.url.c_str()));
    set(curl_easy_setopt(e, CURLOPT_PRIVATE, &t));
    set(curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errorBuffer));
    set(curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L));
    // URLs can come from outside (avatar addresses from the backend): never let one read a
    // local file or speak another protocol, not even through a redirect.
    set(curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https"));
    set(curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https"));
    set(curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, options_.maxRedirects > 0 ? 1L : 0L));
    set(curl_easy_setopt(e, CURLOPT_MAXREDIRS, options_.maxRedirects));
    set(curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L));
    set(curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L));
    if (!options_.caBundlePath.empty())
        set(curl_easy_setopt(e, CURLOPT_CAINFO, options_.caBundlePath.c_str()));
    // The chunked-transfer switch only means something in HTTP/1.1, and the service is small
    // enough that nothing is gained from a newer protocol.
    set(curl_easy_setopt(e, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1)));
    set(curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, options_.connectTimeoutMs));
    set(curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, options_.totalTimeoutMs));
    set(curl_easy_setopt(e, CURLOPT_USERAGENT, options_.userAgent.c_str()));
    set(curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, ""));
    set(curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::Write));
    set(curl_easy_setopt(e, CURLOPT_WRITEDATA, &t));
    set(curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Transfer::Header));
    set(curl_easy_setopt(e, CURLOPT_HEADERDATA, &t));

    for (const auto& [name, value] : r.headers)
        t.headers = curl_slist_append(t.headers, (name + ": " + value).c_str());
    // CURLOPT_POST makes curl fetch a body through Read(). PUT, PATCH and DELETE use the same path
    // under another method name, so they carry a body too, possibly an empty one.
    if (r.method != "GET") {
        set(curl_easy_setopt(e, CURLOPT_POST, 1L));
        if (r.method != "POST") set(curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, r.method.c_str()));
        set(curl_easy_setopt(e, CURLOPT_READFUNCTION, &Transfer::Read));
        set(curl_easy_setopt(e, CURLOPT_READDATA, &t));
        set(curl_easy_setopt(e, CURLOPT_SEEKFUNCTION, &Transfer::Seek));
        set(curl_easy_setopt(e, CURLOPT_SEEKDATA, &t));
        if (!t.custom)
            t.headers = curl_slist_append(
                t.headers, "Content-Type: application/x-www-form-urlencoded; charset=utf-8");
        // Waiting for "100 Continue" costs a round trip (or a second with servers that never
        // send it) for bodies this small.
        t.headers = curl_slist_append(t.headers, "Expect:");
        // Chunked bodies announce no length and end when Read() returns 0. Otherwise the size is
        // set, and curl sends it as Content-Length.
        if (r.chunkedTransfer) {
            t.headers = curl_slist_append(t.headers, "Transfer-Encoding: chunked");
        } else {
            set(curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE,
                                 static_cast<curl_off_t>(r.body.size())));
        }
        // At least one header was appended above, so a null list means that the last append ran
        // out of memory.
        if (!t.headers) return false;
        set(curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.headers));
    } else {
        set(curl_easy_setopt(e, CURLOPT_HTTPGET, 1L));
        if (t.headers) set(curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.headers));
    }
    return ok;
}

void CurlHttp::Poll() {
    // These come before the early return below, so they finish even when there is no multi handle.
    for (auto& r : failedToStart_) {
        r->isDone = true;
        r->isNetworkError = true;
        r->error = "the request could not be started";
    }
    failedToStart_.clear();
    if (!multi_ || transfers_.empty()) return;

    int running = 0;
    CURLMcode code = curl_multi_perform(Multi(multi_), &running);
    if (code != CURLM_OK)
        host::Log::Error(kTag, std::string("transfers stalled: ") + curl_multi_strerror(code));

    int queued = 0;
    while (CURLMsg* msg = curl_multi_info_read(Multi(multi_), &queued)) {
        if (msg->msg != CURLMSG_DONE) continue;
        auto it = transfers_.find(msg->easy_handle);
        if (it == transfers_.end()) continue;
        std::unique_ptr<Transfer> transfer = std::move(it->second);
        transfers_.erase(it);
        // The result is read before Release(), because removing the easy handle invalidates `msg`.
        Finish(*transfer, msg->data.result);
        Release(*transfer);
    }
}

// Turns curl's verdict into the request's fields. After a curl error no response code or body is
// stored; a 404 is a completed transfer, so its body is delivered along with isHttpError.
void CurlHttp::Finish(Transfer& t, int curlCode) {
    host::WebRequest& r = *t.request;
    r.isDone = true;
    if (curlCode != CURLE_OK) {
        r.isNetworkError = true;
        r.error = t.errorBuffer[0]
                      ? std::string(t.errorBuffer)
                      : std::string(curl_easy_strerror(static_cast<CURLcode>(curlCode)));
        // The caller decides how loud a failure is; offline play makes them routine.
        host::Log::Debug(kTag, r.method + " " + r.url + " failed: " + r.error);
        return;
    }
    long status = 0;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
    r.responseCode = status;
    if (r.wantPicture) {
        r.data.assign(t.received.begin(), t.received.end());
    } else {
        r.text = std::move(t.received);
    }
    if (status >= 400) {
        r.isHttpError = true;
        // Gives the server's own words, such as "HTTP/1.1 404 Not Found", or just "HTTP 404"
        // without a status line.
        r.error = t.statusLine.empty() ? "HTTP " + std::to_string(status) : t.statusLine;
    }
}

// Ends a request inside this call, without waiting for Poll(). Finished, null and unknown requests
// are left alone, so a second call does nothing.
void CurlHttp::Abort(const host::RequestPtr& request) {
    if (!request || request->isDone) return;
    for (auto it = transfers_.begin(); it != transfers_.end(); ++it) {
        if (it->second->request != request) continue;
        std::unique_ptr<Transfer> transfer = std::move(it->second);
        transfers_.erase(it);
        Release(*transfer);
        MarkAborted(*request);
        return;
    }
    // A request waiting to fail can be aborted too; taking it off the list keeps Poll() from
    // overwriting the aborted error.
    auto failed = std::find(failedToStart_.begin(), failedToStart_.end(), request);
    if (failed != failedToStart_.end()) {
        failedToStart_.erase(failed);
        MarkAborted(*request);
    }
}

// Detaches the easy handle from the multi handle before destroying it, and frees the header list
// last, since the handle refers to it. The nulled fields let a second call find nothing to do.
void CurlHttp::Release(Transfer& t) {
    if (t.easy) {
        if (multi_) curl_multi_remove_handle(Multi(multi_), t.easy);
        curl_easy_cleanup(t.easy);
        t.easy = nullptr;
    }
    if (t.headers) {
        curl_slist_free_all(t.headers);
        t.headers = nullptr;
    }
}

// Counts the requests waiting to fail, since they too need another Poll() to finish.
size_t CurlHttp::Pending() const { return transfers_.size() + failedToStart_.size(); }

}  // namespace desktop
