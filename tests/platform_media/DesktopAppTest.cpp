// The desktop's app queries: the stored device id, the system language, and links, which
// are checked and never reach a shell.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "MediaTestSupport.h"
#include "platform/desktop/DesktopApp.h"
#include "platform/testing/FakeApp.h"

namespace {

using desktop::DesktopApp;
using media_test::LogRecorder;
using media_test::ReadFile;
using media_test::TempFolder;
using media_test::WriteFile;

// Checks the desktop app queries against real files and environment variables, and then what the
// fake app records. DesktopApp is given a data folder for the device id, the beginning of a store
// page address and a link log. With a link log, OpenUrl writes accepted links there instead of
// starting a handler, so a case can compare the file with what it asked for. The environment
// belongs to the whole process, so the locale and session cases put the old values back. A device
// id counts as well formed when it is exactly 32 lower-case hex digits.
bool IsLowerHex32(const std::string& id) {
    return id.size() == 32 && id.find_first_not_of("0123456789abcdef") == std::string::npos;
}

TEST(DeviceId, GeneratedOnceAndReadBackOnLaterStarts) {
    TempFolder data;
    std::string folder = data / "velquor/en";  // created on first use
    std::string first;
    {
        // The inner scope ends this app before the next one starts, so the later one can have the
        // id only from the file.
        DesktopApp app({folder, "", ""});
        first = app.DeviceUniqueIdentifier();
        EXPECT_TRUE(IsLowerHex32(first)) << first;
        EXPECT_EQ(app.DeviceUniqueIdentifier(), first);
    }
    EXPECT_EQ(ReadFile(folder + "/device-id"), first + "\n");
    struct stat st {};
    ASSERT_EQ(::stat((folder + "/device-id").c_str(), &st), 0);
    // The mask drops the file type and leaves the permission bits: the owner may read and write,
    // and nobody else has access.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    DesktopApp again({folder, "", ""});
    EXPECT_EQ(again.DeviceUniqueIdentifier(), first);

    // Another device (another data folder) gets another id.
    DesktopApp other({data / "elsewhere", "", ""});
    EXPECT_NE(other.DeviceUniqueIdentifier(), first);
}

TEST(DeviceId, DamagedFileIsReplacedAndLogged) {
    // The last entry is built with an explicit length, 16 + 1 + 14 = 31 bytes, since a plain C
    // string would end at the NUL. Its literal is split after \0 because the digits that follow
    // would otherwise be read as part of an octal escape.
    const std::vector<std::string> damaged = {
        "",
        "not an id",
        "0123456789abcdef0123456789abcde",    // 31
        "0123456789abcdef0123456789abcdef0",  // 33
        "0123456789ABCDEF0123456789ABCDEF",   // upper case is not what we write
        std::string("0123456789abcdef\0"
                    "123456789abcde",
                    31),
    };
    for (const std::string& content : damaged) {
        // A new folder in each pass, so the id written for one case cannot serve the next.
        TempFolder data;
        WriteFile(data / "device-id", content);
        LogRecorder log;
        DesktopApp app({data.Path(), "", ""});
        std::string id = app.DeviceUniqueIdentifier();
        EXPECT_TRUE(IsLowerHex32(id)) << content;
        EXPECT_TRUE(log.AnyContains("[App] the device id in")) << content;
        EXPECT_EQ(ReadFile(data / "device-id"), id + "\n") << content;
        // And the replacement is what the next start reads.
        DesktopApp next({data.Path(), "", ""});
        EXPECT_EQ(next.DeviceUniqueIdentifier(), id);
    }
    // Surrounding white space from a hand edit is fine.
    TempFolder data;
    // The blanks and the CRLF are trimmed before the id is checked, so this one is kept and not
    // replaced.
    WriteFile(data / "device-id", "  00112233445566778899aabbccddeeff \r\n");
    DesktopApp app({data.Path(), "", ""});
    EXPECT_EQ(app.DeviceUniqueIdentifier(), "00112233445566778899aabbccddeeff");
}

TEST(DeviceId, UnwritableFolderStillGivesAnIdForThisRun) {
    TempFolder data;
    // A plain file where a folder is needed makes creating the path fail for any user, including
    // root, whom permission bits would not stop.
    WriteFile(data / "blocked", "a file, not a folder");
    LogRecorder log;
    DesktopApp app({data / "blocked/velquor", "", ""});
    std::string id = app.DeviceUniqueIdentifier();
    EXPECT_TRUE(IsLowerHex32(id));
    // Nothing could be stored, so the second answer has to come from memory.
    EXPECT_EQ(app.DeviceUniqueIdentifier(), id);
    EXPECT_TRUE(log.AnyContains("cannot store the device id"));
}

// Sets the locale variables for one case and puts the old values back.
class LocaleEnvironment {
 public:
    // All four variables are cleared before the case's own are set, so the machine's locale cannot
    // leak into a result.
    LocaleEnvironment(std::vector<std::pair<const char*, const char*>> values) {
        for (const char* name : kNames) {
            const char* old = std::getenv(name);
            // Copies the value, since the pointer may not outlive unsetenv, and keeps "not set"
            // apart from "set but empty".
            saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
            ::unsetenv(name);
        }
        for (auto& [name, value] : values) ::setenv(name, value, 1);
    }
    // A variable that did not exist before is removed again; leaving it empty would not be the
    // same state.
    ~LocaleEnvironment() {
        for (auto& [name, value] : saved_) {
            if (value)
                ::setenv(name, value->c_str(), 1);
            else
                ::unsetenv(name);
        }
    }

 private:
    // Only these are saved and put back, so a case that sets some other variable would leave it
    // changed for later tests.
    static constexpr const char* kNames[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST(SystemLanguage, LocaleNamesOfTheEditions) {
    struct Case {
        const char* locale;
        const char* language;
    };
    // The language code alone decides, whatever its case and whatever region, encoding or modifier
    // follows: es_CO and es_ES are both Spanish, and EN_us is English. The code has to match as a
    // whole, so rus is not taken for ru. The locales C and POSIX name no language and give
    // Unknown.
    for (Case c : {Case{"ru_RU.UTF-8", "Russian"},
                   Case{"es_CO.UTF-8", "Spanish"},
                   Case{"es_ES", "Spanish"},
                   Case{"fr_FR.UTF-8", "French"},
                   Case{"de_DE@euro", "German"},
                   Case{"it_IT", "Italian"},
                   Case{"pt_BR.UTF-8", "Portuguese"},
                   Case{"pt_PT", "Portuguese"},
                   Case{"el_GR.UTF-8", "Greek"},
                   Case{"pl_PL", "Polish"},
                   Case{"ro_RO", "Romanian"},
                   Case{"tr_TR.UTF-8", "Turkish"},
                   Case{"hu_HU", "Hungarian"},
                   Case{"vi_VN", "Vietnamese"},
                   Case{"cs_CZ.UTF-8", "Czech"},
                   Case{"nl_NL", "Dutch"},
                   Case{"en_GB.UTF-8", "English"},
                   Case{"en", "English"},
                   Case{"EN_us", "English"},
                   Case{"en-US", "English"},
                   Case{"ja_JP.UTF-8", "Unknown"},
                   Case{"C", "Unknown"},
                   Case{"C.UTF-8", "Unknown"},
                   Case{"POSIX", "Unknown"},
                   Case{"", "Unknown"},
                   Case{"rus", "Unknown"}}) {
        EXPECT_EQ(DesktopApp::LanguageFromLocale(c.locale), c.language) << c.locale;
    }
}

TEST(SystemLanguage, VariablesInTheirOrder) {
    struct Case {
        std::vector<std::pair<const char*, const char*>> env;
        const char* language;
    };
    // LANGUAGE comes before LC_ALL, then LC_MESSAGES, then LANG. LANGUAGE is a list separated by
    // colons whose first usable entry counts, so pl:en beats LC_ALL=fr_FR and gives Polish. A
    // variable that is set but empty is passed over like one that is not set.
    std::vector<Case> cases = {
        {{{"LANG", "ru_RU.UTF-8"}}, "Russian"},
        {{{"LANG", "ru_RU.UTF-8"}, {"LC_MESSAGES", "de_DE.UTF-8"}}, "German"},
        {{{"LANG", "ru_RU.UTF-8"}, {"LC_MESSAGES", "de_DE"}, {"LC_ALL", "fr_FR"}}, "French"},
        {{{"LANG", "ru_RU"}, {"LC_ALL", "fr_FR"}, {"LANGUAGE", "pl:en"}}, "Polish"},
        {{{"LANGUAGE", "::hu_HU:en"}}, "Hungarian"},  // empty entries are skipped
        {{{"LANGUAGE", ""}, {"LANG", "nl_NL"}}, "Dutch"},
        {{{"LC_ALL", ""}, {"LANG", "tr_TR"}}, "Turkish"},
        {{}, "Unknown"},
    };
    // One app serves all the cases, so the language must be read from the environment at the time
    // of the call and not kept from construction.
    DesktopApp app({"", "", ""});
    for (const Case& c : cases) {
        // Lives for one pass only: the old values are back before the next case saves them again.
        LocaleEnvironment env(c.env);
        EXPECT_EQ(app.SystemLanguage(), c.language);
    }
}

TEST(OpenUrl, LinksGoToTheLinkLogWithoutSpawning) {
    TempFolder folder;
    // The logs folder does not exist yet, so writing the first link has to create it.
    std::string linkLog = folder / "logs/links.txt";
    DesktopApp app({folder.Path(), "https://store.example/apps/details?id=", linkLog});
    // Each link is paired with the line expected in the log. Web and mail links pass unchanged,
    // down to the case of their letters. A market link becomes the store page prefix plus its id,
    // and its other parameters, such as hl=ru, are dropped.
    const std::vector<std::pair<std::string, std::string>> accepted = {
        {"https://velquor.example/privacy_policy.html",
         "https://velquor.example/privacy_policy.html"},
        {"http://example.org/a?b=c&d=%20e#f", "http://example.org/a?b=c&d=%20e#f"},
        {"HTTPS://Example.org/", "HTTPS://Example.org/"},
        {"mailto:support@velquor.example?subject=Velquor%20feedback",
         "mailto:support@velquor.example?subject=Velquor%20feedback"},
        {"market://details?id=com.velquor.quiz.en",
         "https://store.example/apps/details?id=com.velquor.quiz.en"},
        {"market://details?id=com.velquor.quiz.ru&hl=ru",
         "https://store.example/apps/details?id=com.velquor.quiz.ru"},
    };
    std::string expected;
    for (const auto& [url, opened] : accepted) {
        EXPECT_TRUE(app.OpenUrl(url)) << url;
        expected += opened + "\n";
    }
    // The whole file is compared once at the end, so a missing, extra or reordered line fails too.
    EXPECT_EQ(ReadFile(linkLog), expected);
}

TEST(OpenUrl, DangerousOrForeignLinksAreRefused) {
    TempFolder folder;
    std::string linkLog = folder / "links.txt";
    DesktopApp app({folder.Path(), "https://store.example/apps/details?id=", linkLog});
    // Refusals cover foreign schemes, spaces, quotes, control characters, raw non-ASCII text,
    // words that look like options, and links without a host or package id. In a web link,
    // characters such as ; $ ( and ) are no ground by themselves, since the handler case below
    // opens one that has them. The last entry has an explicit length, 20 + 1 + 2 = 23 bytes, so
    // that what follows the NUL is part of the link.
    const std::vector<std::string> refused = {
        "file:///etc/passwd",
        "; rm -rf ~",
        "https://example.org/; rm -rf ~",
        "https://example.org/$(touch pwned)",
        "https://example.org/`id`",
        "https://example.org/\"quoted\"",
        "https://example.org/\nhttps://injected.example/",
        "https://example.org/\t",
        "https://пример.рф/",  // must arrive percent-encoded
        "javascript:alert(1)",
        "-help",
        "--version https://example.org",
        "https://",
        "",
        "ftp://example.org/file",
        "market://search?q=quiz",
        "market://details?id=",
        "market://details?id=com.velquor;reboot",
        std::string("https://example.org/\0/x", 23),
    };
    for (const std::string& url : refused) {
        // A recorder for each link, so every refusal has to log a line of its own.
        LogRecorder log;
        EXPECT_FALSE(app.OpenUrl(url)) << url;
        EXPECT_TRUE(log.AnyContains("[App]")) << url;
    }
    // The file is created by the first accepted link, so its absence shows that none got through.
    EXPECT_FALSE(std::filesystem::exists(linkLog));
}

TEST(OpenUrl, StoreLinksNeedAConfiguredStorePage) {
    TempFolder folder;
    DesktopApp app({folder.Path(), "", folder / "links.txt"});
    LogRecorder log;
    EXPECT_FALSE(app.OpenUrl("market://details?id=com.velquor.quiz.en"));
    EXPECT_TRUE(log.AnyContains("no store web page is configured"));
    // Only market links depend on the store page. The same app still opens a web link, and the log
    // then holds that link alone.
    EXPECT_TRUE(app.OpenUrl("https://example.org/"));
    EXPECT_EQ(ReadFile(folder / "links.txt"), "https://example.org/\n");
}

TEST(OpenUrl, TheHandlerGetsTheLinkAsItsOnlyArgument) {
    TempFolder folder;
    // In place before the app is asked to open anything. No link log is given in this case, so the
    // link goes to the handler.
    media_test::FakeDesktopHandler handler(folder);
    DesktopApp app({"", "https://store.example/apps/details?id=", ""});
    // Characters a shell would act on arrive untouched, as one argument.
    std::string url = "https://example.org/a;b&c=$HOME'x'(1)*";
    EXPECT_TRUE(app.OpenUrl(url));
    // The count of arguments comes first and then the link. A shell would have split it at the
    // semicolon or expanded $HOME, and the comparison would fail.
    EXPECT_EQ(handler.Arguments(), (std::vector<std::string>{"1", url}));
}

TEST(OpenUrl, NoDesktopSessionMeansNothingIsStarted) {
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // Copied before the variables are removed, as the pointers may not stay valid. No value means
    // the variable was not set, and then nothing is put back.
    std::optional<std::string> savedDisplay =
        display ? std::optional<std::string>(display) : std::nullopt;
    std::optional<std::string> savedWayland =
        wayland ? std::optional<std::string>(wayland) : std::nullopt;
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    DesktopApp app({"", "", ""});
    LogRecorder log;
    // A well-formed link, so the refusal can come only from the lack of a session.
    EXPECT_FALSE(app.OpenUrl("https://example.org/"));
    EXPECT_TRUE(log.AnyContains("no desktop session"));
    if (savedDisplay) ::setenv("DISPLAY", savedDisplay->c_str(), 1);
    if (savedWayland) ::setenv("WAYLAND_DISPLAY", savedWayland->c_str(), 1);
}

TEST(DesktopAppState, QuitPlatformSleepAndTouch) {
    DesktopApp app({"", "", ""});
    EXPECT_EQ(app.GetPlatform(), host::Platform::Desktop);
    EXPECT_FALSE(app.QuitRequested());
    // Quit only records the request and returns; ending the program is left to whoever reads
    // QuitRequested.
    app.Quit();
    EXPECT_TRUE(app.QuitRequested());
    EXPECT_EQ(app.SleepTimeout(), -2);
    app.SetSleepTimeout(-1);  // no video yet: only kept
    EXPECT_EQ(app.SleepTimeout(), -1);
    app.SetSleepTimeout(30);
    EXPECT_EQ(app.SleepTimeout(), 30);
    app.SetMultiTouch(false);
    EXPECT_FALSE(app.MultiTouch());
}

TEST(FakeAppRecords, LinksQuitsAndSettings) {
    testing::FakeApp app;
    EXPECT_EQ(app.GetPlatform(), host::Platform::Android);
    EXPECT_EQ(app.SystemLanguage(), "English");
    // The fake's default id has the same form as a real one, so code that checks the form works
    // with either.
    EXPECT_TRUE(IsLowerHex32(app.DeviceUniqueIdentifier()));
    app.SetPlatform(host::Platform::IPhone);
    app.SetSystemLanguage("Russian");
    // Taken as given, without the check on hex digits.
    app.SetDeviceId("device-7");
    EXPECT_TRUE(app.OpenUrl("market://details?id=com.velquor.quiz.ru"));
    // Changes only the answer OpenUrl gives from now on, which lets a test play through a refused
    // link.
    app.SetOpenResult(false);
    EXPECT_FALSE(app.OpenUrl("https://example.org/"));
    app.SetSleepTimeout(-1);
    app.SetSleepTimeout(-2);
    app.Quit();
    EXPECT_EQ(app.GetPlatform(), host::Platform::IPhone);
    EXPECT_EQ(app.SystemLanguage(), "Russian");
    EXPECT_EQ(app.DeviceUniqueIdentifier(), "device-7");
    // Both links are recorded, including the one answered with false, so this lists what was asked
    // for and not what succeeded. The market link is kept as passed, without being turned into a
    // store page.
    EXPECT_EQ(app.OpenedUrls(), (std::vector<std::string>{"market://details?id=com.velquor.quiz.ru",
                                                          "https://example.org/"}));
    // The fake keeps the values in the order they were set, so a test can see a setting that was
    // later undone.
    EXPECT_EQ(app.SleepTimeouts(), (std::vector<int>{-1, -2}));
    EXPECT_TRUE(app.QuitRequested());
    EXPECT_EQ(app.QuitCount(), 1);
}

}  // namespace
