// The loading screen's two questions on a real server: the version list from the operator's
// file and the consent location from the settings.

#include <gtest/gtest.h>
#include <httplib.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "support/ServerProcess.h"
#include "support/TempFolder.h"

using test_support::ServerEngines;
using test_support::ServerProcess;

namespace {

// Each test starts its own server process for the engine named by the test parameter, sends plain
// HTTP requests to its port on the local machine and compares the parsed JSON answers. The fixture
// holds no state, so what a test shares with its server is the settings given at start and the
// version file, which the tests write while the server is running. The last statement runs every
// test once for each engine in the list.
class ConsentRoutes : public ::testing::TestWithParam<std::string> {};

// The form text goes out exactly as given. The result tests false when no response arrived, so
// callers assert it before they read the status or body.
httplib::Result PostVersionQuery(httplib::Client& client, const std::string& form) {
    return client.Post("/admin/getjson.php", form, "application/x-www-form-urlencoded");
}

TEST_P(ConsentRoutes, VersionListComesFromTheOperatorsFile) {
    // Declared before the server, so it is destroyed after it and the folder outlives the process
    // that reads from it.
    test_support::TempFolder folder("versions");
    const std::string file = folder / "versions.json";
    ServerProcess server(GetParam(), {"--set", "versions.file=" + file});
    ASSERT_TRUE(server.Running()) << server.ErrorLog();
    httplib::Client client("127.0.0.1", server.Port());

    // No file yet: nothing announced.
    auto empty = PostVersionQuery(client, "tag_name=version");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->status, 200);
    EXPECT_EQ(nlohmann::json::parse(empty->body), nlohmann::json::parse(R"({"Additions":[]})"));

    // The operator's entries, in order; a member that is not a text reads as empty and an
    // entry that is not an object is left out.
    std::ofstream(file) << R"({"Additions": [
        {"link": "https://velquor.app/get/en", "title": "Velquor 2", "description": "New",
         "newVersion": "true", "appid": "com.velquor.quiz.EN"},
        "not an entry",
        {"link": "https://velquor.app/get/ru", "newVersion": true, "appid": "com.velquor.quiz.RU"}
    ]})";
    // The temporary stream above closed at its semicolon, so the text is on disk before this
    // request. The same server answered an empty list a moment ago, so the file must be read again
    // without a restart.
    auto list = PostVersionQuery(client, "tag_name=version");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->status, 200);
    // Copied into a value, since a reference into the temporary parsed document would dangle after
    // this statement.
    const nlohmann::json additions = nlohmann::json::parse(list->body)["Additions"];
    // Three entries go in and the bare string drops out, leaving two. The assertion also guards
    // the indexing below.
    ASSERT_EQ(additions.size(), 2u) << list->body;
    EXPECT_EQ(additions[0]["newVersion"], "true");
    EXPECT_EQ(additions[0]["appid"], "com.velquor.quiz.EN");
    EXPECT_EQ(additions[0]["title"], "Velquor 2");
    EXPECT_EQ(additions[1]["newVersion"], "");
    // Here the member is absent altogether, unlike newVersion, which is present as a boolean; both
    // read as empty text.
    EXPECT_EQ(additions[1]["description"], "");
    EXPECT_EQ(additions[1]["link"], "https://velquor.app/get/ru");

    // Another tag, no form at all and a different letter case are each refused, so the tag must
    // match exactly.
    struct Case {
        const char* form;
        int status;
    } refused[] = {{"tag_name=news", 400}, {"", 400}, {"tag_name=Version", 400}};
    for (const Case& c : refused) {
        SCOPED_TRACE(c.form);
        auto r = PostVersionQuery(client, c.form);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, c.status);
        EXPECT_TRUE(nlohmann::json::parse(r->body)["error"].is_string());
    }

    // A broken file is the operator's fault: a server failure, the cause in the error log only.
    std::ofstream(file) << "{\"Additions\": ";
    auto broken = PostVersionQuery(client, "tag_name=version");
    ASSERT_TRUE(broken);
    EXPECT_EQ(broken->status, 500);
    // The answer to the client must not reveal the file name.
    EXPECT_EQ(broken->body.find("versions.json"), std::string::npos) << broken->body;
}

TEST_P(ConsentRoutes, VersionListDefaultsToTheDataFolder) {
    ServerProcess server(GetParam());
    ASSERT_TRUE(server.Running()) << server.ErrorLog();
    // The server must exist first, because its own folder is where the file goes when
    // versions.file is not set.
    std::ofstream(server.Folder() / "versions.json")
        << R"({"Additions": [{"link": "l", "title": "t", "description": "d",
                              "newVersion": "true", "appid": "com.velquor.quiz.GR"}]})";
    httplib::Client client("127.0.0.1", server.Port());
    auto r = PostVersionQuery(client, "tag_name=version");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(nlohmann::json::parse(r->body)["Additions"][0]["appid"], "com.velquor.quiz.GR");
}

TEST_P(ConsentRoutes, LocationAnswersFromTheSetting) {
    struct Case {
        std::vector<std::string> args;
        bool inArea;
    } cases[] = {
        {{}, true},  // unset: the safe answer, the consent is asked
        {{"--set", "consent.inEeaOrUnknown=false"}, false},
        {{"--set", "consent.inEeaOrUnknown=true"}, true},
    };
    for (const Case& c : cases) {
        // The setting is passed on the command line, so each case needs a fresh process.
        ServerProcess server(GetParam(), c.args);
        ASSERT_TRUE(server.Running()) << server.ErrorLog();
        httplib::Client client("127.0.0.1", server.Port());
        auto r = client.Get("/consent/location");
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 200);
        // The whole object is compared, so an extra member would fail as well.
        EXPECT_EQ(nlohmann::json::parse(r->body),
                  nlohmann::json({{"is_request_in_eea_or_unknown", c.inArea}}));
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, ConsentRoutes, ::testing::ValuesIn(ServerEngines()));

}  // namespace
