// The server's frame on a real process: health, JSON errors for what no route takes, the body
// limit, the command line, and logs that carry no secret.

#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>
#include <string>

#include "support/ServerProcess.h"

using test_support::ServerEngines;
using test_support::ServerProcess;

namespace {

class ServerBasics : public ::testing::TestWithParam<std::string> {};

TEST_P(ServerBasics, AnswersHealthAndRefusesInJson) {
    ServerProcess server(GetParam(), {"--set", "bodyLimitBytes=1024", "--set",
                                      "adminToken=very-secret-admin-token"});
    ASSERT_TRUE(server.Running()) << server.ErrorLog();
    httplib::Client client("127.0.0.1", server.Port());

    auto health = client.Get("/health");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
    auto body = nlohmann::json::parse(health->body);
    EXPECT_EQ(body["status"], "ok");
    EXPECT_EQ(body["engine"], GetParam());

    struct Case {
        const char* what;
        int status;
        httplib::Result result;
    };
    Case cases[] = {
        {"no such path", 404, client.Get("/no/such/path")},
        {"a body over the limit", 413,
         client.Post("/health", std::string(4096, 'x'), "application/json")},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.result);
        EXPECT_EQ(c.result->status, c.status);
        auto error = nlohmann::json::parse(c.result->body, nullptr, false);
        ASSERT_TRUE(error.is_object()) << c.result->body;
        EXPECT_TRUE(error["error"].is_string());
    }

    server.Stop();
    std::string logs = server.AccessLog() + server.ErrorLog();
    EXPECT_NE(logs.find("\"path\":\"/health\""), std::string::npos) << logs;
    EXPECT_EQ(logs.find("very-secret-admin-token"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Engines, ServerBasics, ::testing::ValuesIn(ServerEngines()));

std::string RunServer(const std::string& args, int& status) {
    std::string cmd = std::string(VELQUOR_SERVER_BINARY) + " " + args + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    std::string out;
    char buf[512];
    while (p && fgets(buf, sizeof buf, p)) out += buf;
    status = p ? pclose(p) : -1;
    return out;
}

TEST(ServerCommandLine, HelpAndBadOptions) {
    int status = 0;
    std::string help = RunServer("--help", status);
    EXPECT_EQ(status, 0);
    for (const char* option : {"--port", "--data-dir", "--database", "--config", "--set"})
        EXPECT_NE(help.find(option), std::string::npos) << option;

    struct Case {
        const char* args;
        const char* says;
    } cases[] = {
        {"--port seventy", "--port takes a number"},
        {"--port 70000", "--port takes a number"},
        {"--frobnicate", "unknown option --frobnicate"},
        {"--config /no/such/file.json", "cannot read the settings file"},
        {"--set novalue", "--set takes key=value"},
        {"--data-dir /tmp --database postgresql://velquor:hunter2@127.0.0.1:1/none",
         "cannot open the database postgresql://velquor:***@127.0.0.1:1/none"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        std::string out = RunServer(c.args, status);
        EXPECT_NE(status, 0);
        EXPECT_NE(out.find(c.says), std::string::npos) << out;
        EXPECT_EQ(out.find("hunter2"), std::string::npos) << out;
    }
}

}  // namespace
