#pragma once
// The desktop HTTP client: libcurl's multi interface driven from Poll() on the main thread, so
// transfers advance once per frame and no thread of ours ever touches a request. HTTPS always
// verifies the peer's certificate and host name against the system's CA bundle.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/http.h"

namespace desktop {

class CurlHttp : public host::Http {
 public:
    struct Options {
        long connectTimeoutMs = 10000;
        long totalTimeoutMs = 30000;
        // Empty: "Velquor/" and the build's version.
        std::string userAgent;
        // Empty: the system's CA bundle. Otherwise a PEM file of the only trusted roots, for a
        // web service behind a private authority.
        std::string caBundlePath;
        long maxRedirects = 5;
        // More requests to one host wait in line for a free connection, as in a browser; a
        // burst of reports never opens dozens of sockets to the service at once.
        long maxConnectionsPerHost = 6;
    };

    CurlHttp();
    explicit CurlHttp(Options options);
    // Requests still in flight are cleaned up and finish as aborted.
    ~CurlHttp() override;
    CurlHttp(const CurlHttp&) = delete;
    CurlHttp& operator=(const CurlHttp&) = delete;

    host::RequestPtr Get(const std::string& url) override;
    host::RequestPtr Post(const std::string& url, const host::Form& form,
                          bool chunkedTransfer = true) override;
    host::RequestPtr GetPicture(const std::string& url) override;
    // A request the caller built: GET, POST, PUT, PATCH or DELETE, its own headers (no form
    // type is added), and the body as given. Headers with line breaks are refused.
    host::RequestPtr Send(host::RequestPtr request) override;
    void Abort(const host::RequestPtr& request) override;
    void Poll() override;
    size_t Pending() const override;

    const Options& GetOptions() const { return options_; }

 private:
    struct Transfer;

    host::RequestPtr Start(host::RequestPtr request, bool custom = false);
    bool Configure(Transfer& transfer);
    void Finish(Transfer& transfer, int curlCode);
    void Release(Transfer& transfer);

    Options options_;
    void* multi_ = nullptr;  // CURLM*, kept opaque so curl's header stays in the .cpp
    std::map<void*, std::unique_ptr<Transfer>> transfers_;  // by easy handle
    // Requests that could not even be started; they fail on the next Poll(), never inside the
    // call that made them.
    std::vector<host::RequestPtr> failedToStart_;
};

}  // namespace desktop
