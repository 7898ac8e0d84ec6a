#pragma once
// HTTP client polled once per frame. A request is a shared object whose fields fill
// in when it finishes; a routine waits with
//   co_await host::WaitUntil{[r = request.get()] { return r->isDone; }};

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/resources.h"

namespace host {

using Form = std::vector<std::pair<std::string, std::string>>;

struct WebRequest {
    std::string method;  // "GET" or "POST"
    std::string url;
    std::string body;  // the URL-encoded form of a POST, or the body given to Send()
    // Extra request headers, sent as given ({"Authorization", "Bearer ..."}); the body's
    // "Content-Type" goes here too for Send().
    std::vector<std::pair<std::string, std::string>> headers;
    bool chunkedTransfer = true;
    bool wantPicture = false;

    bool isDone = false;
    bool isNetworkError = false;  // no answer: refused, unreachable, timed out, TLS failure
    bool isHttpError = false;     // an answer with status 400 or above
    long responseCode = 0;
    std::string error;  // the reason of either error, empty otherwise
    std::string text;   // the response body as text
    Bytes data;         // the response body as bytes (pictures)
    bool aborted = false;
};

using RequestPtr = std::shared_ptr<WebRequest>;

// The requests every transport builds the same way for its Get, Post and GetPicture.
RequestPtr MakeGetRequest(const std::string& url);
RequestPtr MakeFormPost(const std::string& url, const Form& form, bool chunkedTransfer);
RequestPtr MakePictureRequest(const std::string& url);

class Http {
 public:
    virtual ~Http() = default;
    virtual RequestPtr Get(const std::string& url) = 0;
    // POST of a URL-encoded form (application/x-www-form-urlencoded, UTF-8).
    virtual RequestPtr Post(const std::string& url, const Form& form,
                            bool chunkedTransfer = true) = 0;
    virtual RequestPtr GetPicture(const std::string& url) = 0;
    // Sends a request the caller built (any method, body and headers) and returns the request
    // to wait on: the given one in clients that override this. The default serves a GET
    // without headers through Get() and finishes anything else at once as a network error.
    virtual RequestPtr Send(RequestPtr request);
    // Stops a request; it finishes as a network error "aborted".
    virtual void Abort(const RequestPtr& request) = 0;
    // Advances transfers and completes finished requests. Called once per frame.
    virtual void Poll() = 0;
    virtual size_t Pending() const = 0;
};

// application/x-www-form-urlencoded encoding of a form, UTF-8 bytes percent-escaped.
std::string EncodeForm(const Form& form);
std::string UrlEscape(std::string_view text);

}  // namespace host
