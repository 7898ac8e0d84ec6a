// HTTPS through the desktop client against a loopback TLS server whose certificate is made for
// the test: an untrusted certificate, a name the certificate does not cover and a server that
// does not speak TLS all fail as network errors; only a trusted certificate for the right
// address gets through.

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "HttpTestSupport.h"
#include "platform/desktop/CurlHttp.h"

namespace {

using desktop::CurlHttp;
using http_test::LoopbackServer;
using http_test::PollUntilDone;

// A throwaway self-signed certificate for 127.0.0.1 only (no host name), with its key.
struct Certificate {
    // Both pointers belong to this struct and go back to OpenSSL in the destructor; the free
    // functions accept null, so a half-built certificate can still be destroyed.
    EVP_PKEY* key = nullptr;
    X509* cert = nullptr;

    Certificate() {
        key = EVP_EC_gen("P-256");
        cert = X509_new();
        if (!key || !cert) return;
        // The X.509 version field counts from zero, so 2 means version 3, the version that may
        // carry extensions such as the address entry added below.
        X509_set_version(cert, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
        // Validity starts 60 seconds in the past, so a clock read slightly earlier does not find
        // the certificate not yet valid, and ends 3600 seconds ahead.
        X509_gmtime_adj(X509_getm_notBefore(cert), -60);
        X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
        X509_set_pubkey(cert, key);
        X509_NAME* name = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("Velquor test"), -1, -1,
                                   0);
        // With the issuer equal to the subject and the signature made by its own key, the
        // certificate is self-signed, so the same PEM file can serve as the CA bundle that trusts
        // it.
        X509_set_issuer_name(cert, name);
        X509V3_CTX ctx;
        X509V3_set_ctx_nodb(&ctx);
        X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
        // The address is stored as an IP entry, which is what a client compares when the URL holds
        // a literal address. X509_add_ext stores a copy, so this extension is still ours to free.
        if (X509_EXTENSION* san =
                X509V3_EXT_conf_nid(nullptr, &ctx, NID_subject_alt_name, "IP:127.0.0.1")) {
            X509_add_ext(cert, san, -1);
            X509_EXTENSION_free(san);
        }
        // Signing comes last because the signature covers the names, dates, key and extension;
        // changing any of them afterwards would invalidate it.
        X509_sign(cert, key, EVP_sha256());
    }
    ~Certificate() {
        X509_free(cert);
        EVP_PKEY_free(key);
    }
    // A copy would hold the same raw pointers and free them a second time.
    Certificate(const Certificate&) = delete;
    Certificate& operator=(const Certificate&) = delete;

    bool WritePem(const std::string& path) const {
        FILE* f = std::fopen(path.c_str(), "w");
        if (!f) return false;
        bool ok = PEM_write_X509(f, cert) == 1;
        // Buffered data may reach the disk as late as fclose, so its result counts as well; it is
        // called first so that the file is closed even when writing the PEM failed.
        return std::fclose(f) == 0 && ok;
    }
};

class CurlHttpTlsTest : public ::testing::Test {
 protected:
    void SetUp() override {
        ASSERT_NE(certificate.cert, nullptr);
        // mkdtemp replaces the X characters in place, so the template has to be a writable array
        // and not a pointer to a literal.
        char folder[] = "/tmp/velquor-tls-XXXXXX";
        ASSERT_NE(::mkdtemp(folder), nullptr);
        dir = folder;
        caPath = dir + "/ca.pem";
        ASSERT_TRUE(certificate.WritePem(caPath));

        tls = std::make_unique<LoopbackServer>(
            std::make_unique<httplib::SSLServer>(certificate.cert, certificate.key));
        tls->Server().Get("/hello", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("hello over TLS", "text/plain");
        });
        ASSERT_TRUE(tls->Start());
        plain.Server().Get("/hello", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("hello", "text/plain");
        });
        ASSERT_TRUE(plain.Start());
    }

    void TearDown() override {
        // TearDown also runs after a failed assertion in SetUp; dir is still empty if no folder
        // was created, and then there is nothing to remove.
        if (!dir.empty()) std::filesystem::remove_all(dir);
    }

    // Declared before the servers and so destroyed after them: the TLS server is built from these
    // raw pointers.
    Certificate certificate;
    std::string dir;
    std::string caPath;
    std::unique_ptr<LoopbackServer> tls;
    LoopbackServer plain;
};

TEST_F(CurlHttpTlsTest, OnlyATrustedCertificateForTheRightAddressGetsThrough) {
    const std::string port = std::to_string(tls->Port());
    struct Case {
        std::string name;
        std::string url;
        bool trustTestCertificate;
        bool succeeds;
    };
    const Case cases[] = {
        {"system roots do not know a self-signed certificate",
         "https://127.0.0.1:" + port + "/hello", false, false},
        {"the certificate covers 127.0.0.1", "https://127.0.0.1:" + port + "/hello", true, true},
        {"the certificate does not cover localhost", "https://localhost:" + port + "/hello", true,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CurlHttp::Options options;
        if (c.trustTestCertificate) options.caBundlePath = caPath;
        CurlHttp http(options);
        auto r = http.Get(c.url);
        ASSERT_TRUE(PollUntilDone(http, r));
        // One flag drives three checks. For localhost, succeeds is false, so the request must be a
        // network error with empty text and code 0: the handshake fails before any HTTP response
        // exists.
        EXPECT_EQ(r->isNetworkError, !c.succeeds) << r->error;
        EXPECT_EQ(r->text, c.succeeds ? "hello over TLS" : "");
        EXPECT_EQ(r->responseCode, c.succeeds ? 200 : 0);
    }
}

TEST_F(CurlHttpTlsTest, AServerThatDoesNotSpeakTlsIsANetworkError) {
    CurlHttp http;
    // Asks for https on the port of the plain HTTP server, so the TLS handshake is met with
    // something that is not TLS.
    auto r = http.Get(plain.Url("/hello", "https"));
    ASSERT_TRUE(PollUntilDone(http, r));
    EXPECT_TRUE(r->isNetworkError);
    // A network error and an HTTP error exclude each other here: no status line was ever received.
    EXPECT_FALSE(r->isHttpError);
    EXPECT_FALSE(r->error.empty());
}

}  // namespace
