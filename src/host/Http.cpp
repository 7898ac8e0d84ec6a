/*
 * Builds web requests and encodes their form bodies, and gives HTTP clients a basic Send that
 * passes plain GETs on and fails the rest.
 */
#include "host/http.h"

namespace host {

// Works byte by byte, so a character of several bytes becomes several escapes. "a b/" gives
// "a+b%2F", as '/' is 0x2F: the high half picks '2', the low half 'F'.
std::string UrlEscape(std::string_view text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// A refused request comes back already done with its error set, so the caller handles it like one
// that failed on the way. Null comes back as null.
RequestPtr Http::Send(RequestPtr request) {
    if (!request) return request;
    if (request->method == "GET" && request->headers.empty()) return Get(request->url);
    request->isDone = true;
    request->isNetworkError = true;
    request->error = "this HTTP client cannot send custom " + request->method + " requests";
    return request;
}

RequestPtr MakeGetRequest(const std::string& url) {
    auto r = std::make_shared<WebRequest>();
    r->method = "GET";
    r->url = url;
    return r;
}

RequestPtr MakeFormPost(const std::string& url, const Form& form, bool chunkedTransfer) {
    auto r = std::make_shared<WebRequest>();
    r->method = "POST";
    r->url = url;
    r->body = EncodeForm(form);
    r->chunkedTransfer = chunkedTransfer;
    return r;
}

RequestPtr MakePictureRequest(const std::string& url) {
    RequestPtr r = MakeGetRequest(url);
    r->wantPicture = true;
    return r;
}

std::string EncodeForm(const Form& form) {
    std::string out;
    for (const auto& [k, v] : form) {
        if (!out.empty()) out += '&';
        out += UrlEscape(k);
        out += '=';
        out += UrlEscape(v);
    }
    return out;
}

}  // namespace host
