/*
 * Loads small dictionaries from a temporary folder through the real desktop loader and checks the
 * texts, notices, stored language and log lines that follow. An Edition sets up a host whose
 * preferences name a language, with one Localisation among three listeners that note each notice
 * they hear. LogCapture counts log lines by level and content, so a test can demand that a problem
 * is reported exactly once. The suite writes the dictionaries once and the tests only read them.
 * Two last tests exercise the notice list alone, with subscribers that change it while it is being
 * sent.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "host/log.h"
#include "host/scene.h"
#include "localisation/Localisation.h"
#include "platform/desktop/DesktopResources.h"
#include "platform/testing/MemoryPrefs.h"
#include "platform/testing/ScriptedRandom.h"
#include "platform/testing/TestHost.h"

namespace {

namespace fs = std::filesystem;
using host::LogLevel;

// A data folder of its own with the dictionaries a test writes, read through the real
// resource loader.
class DictionaryFolder {
 public:
    DictionaryFolder() {
        static int serial = 0;
        // The process id and the serial keep folders apart, both between test programs running at
        // once and within one.
        root_ = fs::temp_directory_path() / ("velquor-localisation-" + std::to_string(::getpid()) +
                                             "-" + std::to_string(++serial));
        fs::create_directories(root_ / "Localisation");
    }
    ~DictionaryFolder() {
        // With an error code, remove_all reports failure instead of throwing out of the
        // destructor.
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    // A copy would name the same folder, and the first of the two to go would delete it for both.
    DictionaryFolder(const DictionaryFolder&) = delete;
    DictionaryFolder& operator=(const DictionaryFolder&) = delete;

    void Write(const std::string& code, const std::string& text) {
        // Binary mode writes the bytes as given. The temporary stream closes at the end of the
        // statement, so the file is complete on return.
        std::ofstream(root_ / "Localisation" / ("Dictionary" + code + ".json"), std::ios::binary)
            << text;
    }
    std::string Path() const { return root_.string(); }

 private:
    fs::path root_;
};

// Collects log lines for as long as it lives. Lines logged before it was made are not counted, so
// where a test creates it matters.
class LogCapture {
 public:
    LogCapture() {
        id_ = host::Log::AddSink([this](LogLevel level, const std::string& line) {
            std::lock_guard<std::mutex> lock(mutex_);
            lines_.emplace_back(level, line);
        });
    }
    // The sink holds `this`, so it has to go before the members it writes to.
    ~LogCapture() { host::Log::RemoveSink(id_); }
    // Counts the lines of exactly this level that contain all the fragments, in whatever order
    // they occur in the line.
    int Count(LogLevel level, std::initializer_list<std::string_view> fragments) const {
        std::lock_guard<std::mutex> lock(mutex_);
        int n = 0;
        for (const auto& [l, line] : lines_) {
            bool all = l == level;
            for (std::string_view f : fragments) all = all && line.find(f) != std::string::npos;
            n += all ? 1 : 0;
        }
        return n;
    }

 private:
    int id_ = 0;
    mutable std::mutex mutex_;
    std::vector<std::pair<LogLevel, std::string>> lines_;
};

// Subscribes to the notice while active, as the labels and the bank do.
class Listener : public host::Component {
 public:
    explicit Listener(std::vector<std::string>* heard) : heard_(heard) {}
    // Subscribing again after being disabled puts the listener at the end of the order. The key
    // `this` lets OnDisable withdraw it.
    void OnEnable() override {
        Localisation::LangChange.Subscribe(
            this, [this] { heard_->push_back(Name() + ":" + Localisation::_instance->curLang); });
    }
    void OnDisable() override { Localisation::LangChange.Unsubscribe(this); }

 private:
    std::vector<std::string>* heard_;
};

struct Edition {
    explicit Edition(const std::string& code) {
        // The loader and the stored language must be in place before the scene is made, because
        // Localisation loads its dictionary as it starts.
        t.Get().resources = &disk;
        t.prefs->SetString("language", code);
        t.NewScene("Game", [this](host::Scene& s) {
            // One listener is added before Localisation and two after, to show that all three hear
            // the first notice.
            s.Add<Listener>("first", &heard);
            localisation = &s.Add<Localisation>("Localisation");
            s.Add<Listener>("second", &heard);
            s.Add<Listener>("third", &heard);
        });
    }
    Localisation& loc() { return *localisation; }

    static DictionaryFolder& Folder() {
        static DictionaryFolder folder;
        return folder;
    }

    // Members are destroyed in reverse order, so the host goes first, while the loader it points
    // to and the list its listeners write to still exist.
    desktop::DesktopResources disk{{Folder().Path()}, Folder().Path()};
    std::vector<std::string> heard;
    testing::TestHost t;
    Localisation* localisation = nullptr;
};

class LocalisationTest : public ::testing::Test {
 protected:
    static void SetUpTestSuite() {
        DictionaryFolder& f = Edition::Folder();
        f.Write("EN", R"({"newGame": "New game", "win1": "EN-1", "win3422223": "EN-2",
            "win567": "EN-5", "winMany": "EN-many", "answerThink": ["Hmm", "Maybe", "Surely"],
            "quotes": ["Q1", 7, "Q2"]})");
        // The exclamation mark tells winMany from win567, which would otherwise be the same word.
        // The last three members are wrong on purpose: a text where a list belongs, a number where
        // a text belongs, and an unknown key.
        f.Write("RU", R"({"newGame": "Новая игра", "win1": "победа", "win3422223": "победы",
            "win567": "побед", "winMany": "побед!", "quotes": "not a list", "bank": 5,
            "noSuchKey": "x"})");
        f.Write("DE", R"({"newGame": "Neues Spiel", "win1": "DE-1", "win3422223": "DE-2",
            "win567": "DE-5", "winMany": "DE-many"})");
        // Broken off after the comma, and the next one has a list at its root: two different
        // reasons for refusing a file.
        f.Write("FR", R"({"newGame": "Nouvelle partie", )");
        f.Write("NL", R"(["newGame", "Nieuw spel"])");
        f.Write("PL", "\xEF\xBB\xBF{\"newGame\": \"Nowa gra\"}");
    }
};

TEST_F(LocalisationTest, StartLoadsTheStoredEditionAndNotifiesInSubscriptionOrder) {
    LogCapture log;
    Edition e("RU");
    EXPECT_EQ(Localisation::_instance, e.localisation);
    EXPECT_EQ(e.loc().curLang, "RU");
    EXPECT_EQ(e.loc().GetLocalisedValue("newGame"), "Новая игра");
    EXPECT_EQ(e.heard, (std::vector<std::string>{"first:RU", "second:RU", "third:RU"}));
    EXPECT_EQ(
        log.Count(LogLevel::Info, {"[Localisation] Trying to load: Localisation/DictionaryRU"}), 1);
    EXPECT_TRUE(e.loc().DictionaryError().empty());
    EXPECT_EQ(e.t.prefs->GetString("language"), "RU");

    // A label that is switched off misses the notice; switched on again it hears the next.
    e.t.CurrentScene()->Find("second")->SetEnabled(false);
    e.loc().SetAndLoadLang("DE");
    e.t.CurrentScene()->Find("second")->SetEnabled(true);
    e.loc().SetAndLoadLang("EN");
    // Having subscribed again, "second" now comes after "third".
    EXPECT_EQ(e.heard, (std::vector<std::string>{"first:RU", "second:RU", "third:RU", "first:DE",
                                                 "third:DE", "first:EN", "third:EN", "second:EN"}));
    EXPECT_EQ(e.t.prefs->GetString("language"), "EN");
}

TEST_F(LocalisationTest, MembersThatAreNotTextsOfAKeyAreLeftOutAndReported) {
    LogCapture log;
    Edition e("RU");
    EXPECT_EQ(e.loc().GetLocalisedValue("bank"), "");
    EXPECT_EQ(e.loc().GetLocalisedValue("noSuchKey"), "");
    EXPECT_EQ(e.loc().GetQuote(), "");
    // One warning names the file and all three rejected members together.
    EXPECT_EQ(log.Count(LogLevel::Warning, {"DictionaryRU", "quotes", "bank", "noSuchKey"}), 1);

    e.loc().SetAndLoadLang("PL");  // a byte-order mark is not part of the text
    EXPECT_EQ(e.loc().GetLocalisedValue("newGame"), "Nowa gra");
}

TEST_F(LocalisationTest, AMissingKeyGivesNoTextAndOneLineNamingKeyAndEdition) {
    Edition e("DE");
    // Made after the Edition, so that only the lookups are captured and not the loading.
    LogCapture log;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(e.loc().GetLocalisedValue("dailyTitle"), "");
        EXPECT_EQ(e.loc().GetLocalisedValue("notAKey"), "");
    }
    // Three lookups give one line for each key. The level differs: dailyTitle is a warning,
    // notAKey an error.
    EXPECT_EQ(log.Count(LogLevel::Warning, {"[Localisation]", "DE", "dailyTitle"}), 1);
    EXPECT_EQ(log.Count(LogLevel::Error, {"[Localisation]", "DE", "notAKey"}), 1);
    EXPECT_EQ(e.loc().GetLocalisedValue("newGame"), "Neues Spiel");
}

TEST_F(LocalisationTest, ADictionaryThatCannotBeLoadedLeavesAnEmptyOneAndNoNotice) {
    struct Case {
        const char* code;
        const char* reason;
    };
    const Case cases[] = {
        {"CZ", "missing"},         // no file at all
        {"FR", "not valid JSON"},  // truncated
        {"NL", "root is not an object"},
        {"../EN", "not an edition code"},
        {"", "not an edition code"},
    };
    Edition e("EN");
    ASSERT_EQ(e.heard.size(), 3u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // A new capture for each case keeps the counts from adding up across the loop.
        LogCapture log;
        e.loc().SetAndLoadLang(c.code);
        const std::string path = std::string("Localisation/Dictionary") + c.code;
        EXPECT_EQ(log.Count(LogLevel::Error, {"[Localisation]", path, c.reason}), 1);
        EXPECT_NE(e.loc().DictionaryError().find(path), std::string::npos);
        EXPECT_NE(e.loc().DictionaryError().find(c.reason), std::string::npos);
        // Still the three from the first load: a failed load sends no notice.
        EXPECT_EQ(e.heard.size(), 3u);
        EXPECT_EQ(e.loc().curLang, c.code);
        // The requested code is kept and stored even though its dictionary could not be loaded.
        EXPECT_EQ(e.t.prefs->GetString("language"), c.code);
        // The English texts loaded before must not linger under another code.
        EXPECT_TRUE(e.loc().locale.texts.empty());
        EXPECT_EQ(e.loc().GetCallText(), "");
        // Without a dictionary each lookup is empty, and the log is not flooded.
        EXPECT_EQ(e.loc().GetLocalisedValue("newGame"), "");
        EXPECT_EQ(log.Count(LogLevel::Warning, {"newGame"}), 0);
    }
    e.loc().SetAndLoadLang("EN");
    EXPECT_TRUE(e.loc().DictionaryError().empty());
    // The three listeners hear the successful load once more, 3 + 3.
    EXPECT_EQ(e.heard.size(), 6u);
    EXPECT_EQ(e.loc().GetLocalisedValue("newGame"), "New game");
}

TEST_F(LocalisationTest, PhrasesAndQuotesAreDrawnUniformlyFromTheirLists) {
    Edition e("EN");
    // The numbers act as indices into the lists: 2 picks "Surely" and 0 "Hmm". For the quotes,
    // index 1 is "Q2" because the 7 between them was dropped on loading.
    e.t.random->Script({2, 0, 1, 1});
    EXPECT_EQ(e.loc().GetCallText(), "Surely");
    EXPECT_EQ(e.loc().GetCallText(), "Hmm");
    EXPECT_EQ(e.loc().GetQuote(), "Q2");  // the number in the list is not a quote
    // Clears what is left of the script, so that the draws below come from the seeded source.
    e.t.random->ClearScript();
    std::map<std::string, int> drawn;
    for (int i = 0; i < 3000; ++i) ++drawn[e.loc().GetCallText()];
    // 3000 draws over three phrases give about 1000 each. The standard deviation is near 26, so
    // 100 leaves ample room.
    for (const char* phrase : {"Hmm", "Maybe", "Surely"}) EXPECT_NEAR(drawn[phrase], 1000, 100);

    e.loc().SetAndLoadLang("DE");
    const int draws = e.t.random->Draws();
    EXPECT_EQ(e.loc().GetCallText(), "");
    EXPECT_EQ(e.loc().GetQuote(), "");
    // The German file has neither list, and an empty list must not use up a draw, or the later
    // random sequence would shift.
    EXPECT_EQ(e.t.random->Draws(), draws);
}

TEST_F(LocalisationTest, WinCountsTakeThePluralOfTheirLastDigits) {
    struct Case {
        int winNo;
        const char* ru;
        const char* de;
    };
    // The last digit chooses: 1, then 2 to 4, then 5 to 8, with 9, 0 and negative numbers taking
    // winMany. Russian looks at the last two digits first, and 11 to 14 take winMany. So 112 ends
    // in 12 and gives "побед!", while German sees only the 2 and gives "DE-2".
    const Case cases[] = {
        {1, "победа", "DE-1"},      {3, "победы", "DE-2"},         {5, "побед", "DE-5"},
        {11, "побед!", "DE-1"},     {12, "побед!", "DE-2"},        {13, "побед!", "DE-2"},
        {14, "побед!", "DE-2"},     {15, "побед", "DE-5"},         {21, "победа", "DE-1"},
        {22, "победы", "DE-2"},     {111, "побед!", "DE-1"},       {112, "побед!", "DE-2"},
        {10, "побед!", "DE-many"},  {19, "побед!", "DE-many"},     {0, "побед!", "DE-many"},
        {8, "побед", "DE-5"},       {9, "побед!", "DE-many"},      {-1, "побед!", "DE-many"},
        {-21, "побед!", "DE-many"}, {2147483647, "побед", "DE-5"},
    };
    Edition e("RU");
    for (const Case& c : cases) EXPECT_EQ(e.loc().GetWinLocalisation(c.winNo), c.ru) << c.winNo;
    e.loc().SetAndLoadLang("DE");
    for (const Case& c : cases) EXPECT_EQ(e.loc().GetWinLocalisation(c.winNo), c.de) << c.winNo;
}

TEST_F(LocalisationTest, EditionTableChoosesFontAndDuelVariant) {
    Edition e("EN");
    struct Case {
        const char* code;
        host::Font font;
        int variation;
    };
    const Case cases[] = {
        {"EN", host::Font::MontserratSemiBold, 0},  {"BR", host::Font::MontserratSemiBold, 1},
        {"DE", host::Font::MontserratSemiBold, 3},  {"GR", host::Font::LatoBold, 7},
        {"RU", host::Font::LatoBold, 14},           {"TRI", host::Font::MontserratSemiBold, 15},
        {"CZ", host::Font::MontserratSemiBold, 17}, {"ru", host::Font::MontserratSemiBold, 0},
        {"XX", host::Font::MontserratSemiBold, 0},  {"", host::Font::MontserratSemiBold, 0},
    };
    for (const Case& c : cases) {
        // Set directly, without loading a dictionary: font and variant depend on the code alone.
        // Codes are case-sensitive, so "ru" gets the same defaults as the unknown "XX".
        e.loc().curLang = c.code;
        EXPECT_EQ(e.loc().GetLabelFont(), c.font) << c.code;
        EXPECT_EQ(e.loc().GetMultiplayerVariationNo(), c.variation) << c.code;
    }
    // Each edition has its own variant, so duels never mix editions.
    std::set<int> variants;
    for (const auto& edition : Localisation::Editions()) {
        variants.insert(edition.multiplayerVariationNo);
        e.loc().curLang = std::string(edition.code);
        EXPECT_EQ(e.loc().GetLabelFont() == host::Font::LatoBold,
                  edition.code == "RU" || edition.code == "GR")
            << edition.code;
    }
    // A set drops duplicates, so 18 entries mean 18 different variants; the highest being 17, they
    // fill 0 to 17 as long as none is negative.
    EXPECT_EQ(variants.size(), 18u);
    EXPECT_EQ(*variants.rbegin(), 17);
}

TEST_F(LocalisationTest, ASecondLocalisationDestroysItself) {
    Edition e("EN");
    Localisation* second = &e.t.CurrentScene()->Add<Localisation>("Localisation2");
    // Already marked as destroyed when Add returns, before a frame has run.
    EXPECT_TRUE(second->Destroyed());
    e.t.RunFrames(2);
    EXPECT_EQ(Localisation::_instance, e.localisation);
    EXPECT_EQ(e.heard.size(), 3u);  // the second one never started, so never notified
}

TEST(LocalisationNotice, SubscribersMayComeAndGoDuringTheNotice) {
    Localisation::Notice notice;
    std::vector<std::string> calls;
    // Only the addresses matter, as the identities of four subscribers.
    int a = 0, b = 0, c = 0, d = 0;
    notice.Subscribe(&a, [&] {
        calls.push_back("a");
        notice.Unsubscribe(&a);  // leaves during its own call
        notice.Unsubscribe(&c);  // takes a later one with it
        notice.Subscribe(&d, [&] { calls.push_back("d"); });
    });
    notice.Subscribe(&b, [&] { calls.push_back("b"); });
    notice.Subscribe(&c, [&] { calls.push_back("c"); });
    // A second subscription under the same key is kept beside the first, and both are called.
    notice.Subscribe(&b, [&] { calls.push_back("b2"); });
    // An empty callback must do no harm; the call lists below show no trace of it.
    notice.Subscribe(&c, nullptr);

    notice.Send();
    // "c" is removed before its turn and is skipped. "d" joined during this notice and waits for
    // the next.
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b", "b2"}));
    calls.clear();
    notice.Send();
    EXPECT_EQ(calls, (std::vector<std::string>{"b", "b2", "d"}));
    notice.Unsubscribe(&b);
    notice.Unsubscribe(&a);  // not subscribed any more: nothing happens
    // Unsubscribing `b` removed both of its entries, which leaves "d" alone.
    EXPECT_EQ(notice.Count(), 1u);
    calls.clear();
    notice.Send();
    EXPECT_EQ(calls, (std::vector<std::string>{"d"}));
}

TEST(LocalisationNotice, ANoticeMaySetOffAnotherNotice) {
    Localisation::Notice notice;
    std::vector<int> calls;
    int a = 0, b = 0;
    notice.Subscribe(&a, [&] {
        calls.push_back(1);
        // Only the first call sends again, otherwise the recursion would not end.
        if (calls.size() == 1) notice.Send();
    });
    notice.Subscribe(&b, [&] { calls.push_back(2); });
    notice.Send();
    // The inner notice runs to its end inside the first call: 1, then the inner 1 and 2, then the
    // outer notice goes on with its own 2.
    EXPECT_EQ(calls, (std::vector<int>{1, 1, 2, 2}));
}

}  // namespace
