/*
 * Drives a question bank through its loads and checks the records it then holds, the order in
 * which packages are opened and closed, and the errors logged. Control normally starts at
 * Localisation, whose language notice makes the bank close its package, open the new edition's and
 * replace its questions; some tests call LoadQuestions directly to see its result. The fixture
 * packages are watched through BankScene's event list, while MemoryBank supplies in-memory
 * packages whose open count can be read. Bank and Localisation are reached through static
 * instances, so a test works with one scene at a time.
 */
#include <gtest/gtest.h>

#include "BankScene.h"
#include "platform/testing/MemoryResources.h"

namespace {

using bank_test::BankScene;
using bank_test::LogCapture;
using host::LogLevel;

// The file name carries the code in lower case, the entry keeps it as it is.
TEST(QuestionsHolderLoad, OpensTheEditionsPackageAndEntry) {
    BankScene bank("TRI");
    EXPECT_EQ(bank.resources.events, (std::vector<std::string>{"open /datatri"}));
    EXPECT_EQ(bank.Ids(), (std::vector<int32_t>{9001, 9002, 9003}));
    EXPECT_EQ(bank.holder().questions.questions[0]->a2, "İstanbul");
    // A record with a member of another name loads like the others.
    EXPECT_EQ(bank.holder().questions.questions[2]->p, "97");
    ASSERT_TRUE(bank.loader->questionsBundle);
    EXPECT_EQ(bank.loader->questionsBundle->Path(),
              bank_test::kFixtures + "/install/androidBundles/datatri");
    EXPECT_EQ(bank.loader->bundlesFolder, "/androidBundles");
}

TEST(QuestionsHolderLoad, NamesFollowTheCodeRule) {
    EXPECT_EQ(LoadAssetBundles::QuestionPackageName("TRI"), "/datatri");
    EXPECT_EQ(LoadAssetBundles::QuestionEntryName("TRI"), "databaseTRI");
    EXPECT_EQ(LoadAssetBundles::QuestionPackageName("VIE"), "/datavie");
    EXPECT_EQ(LoadAssetBundles::QuestionEntryName("EN"), "databaseEN");
}

TEST(QuestionsHolderLoad, EveryNoticeReloadsAfterClosingThePreviousPackage) {
    BankScene bank("EN");
    ASSERT_EQ(bank.Ids(), (std::vector<int32_t>{1, 2}));
    std::shared_ptr<Quest> playing = bank.holder().GetQuestById(2);

    Localisation::_instance->SetAndLoadLang("TRI");
    const std::string folder = bank_test::kFixtures + "/install/androidBundles";
    // Opens are recorded by the short package name and closes by the full path, so the two
    // spellings differ. The close must come before the next open; the other order would have two
    // packages open at once.
    EXPECT_EQ(
        bank.resources.events,
        (std::vector<std::string>{"open /dataen", "close " + folder + "/dataen", "open /datatri"}));
    EXPECT_EQ(bank.Ids(), (std::vector<int32_t>{9001, 9002, 9003}));
    EXPECT_EQ(bank.t.prefs->GetString("language"), "TRI");
    // A question still on screen outlives the database it came from.
    ASSERT_TRUE(playing);
    EXPECT_EQ(playing->q, "How many sides has a hexagon?");

    // The same edition again is a fresh load, not a no-op.
    Localisation::_instance->SetAndLoadLang("TRI");
    // The five are open EN, close EN, open TRI, close TRI, open TRI; a load skipped for an
    // unchanged language would have left three.
    EXPECT_EQ(bank.resources.events.size(), 5u);
    EXPECT_EQ(bank.resources.events[3], "close " + folder + "/datatri");
    EXPECT_EQ(bank.Ids().size(), 3u);
}

// Each failure is named by the edition's file and entry, and the bank goes on with what
// it held.
TEST(QuestionsHolderLoad, FailedLoadsKeepTheBankAndNameFileAndEntry) {
    struct Case {
        const char* code;
        const char* package;
        const char* entry;
        const char* reason;
    };
    // The rows stop at different stages: the package opens but lacks the entry, the entry does not
    // parse, the package does not open, and the code itself is refused.
    const Case cases[] = {
        {"DE", "/androidBundles/datade", "databaseDE", "has no entry databaseDE"},
        {"FR", "/androidBundles/datafr", "databaseFR", "not valid JSON"},
        {"IT", "/androidBundles/datait", "databaseIT", "could not be opened"},
        {"../en", "/data../en", "database../en", "not a language code"},
    };
    BankScene bank("EN");
    // A copy of the pointers, so the comparison in the loop is by identity: reloaded records with
    // equal text would not match.
    const std::vector<std::shared_ptr<Quest>> before = bank.holder().questions.questions;
    ASSERT_EQ(before.size(), 2u);
    for (const Case& c : cases) {
        LogCapture log;
        // Set by hand instead of through SetAndLoadLang, so that the explicit call below does the
        // load and its return value can be checked.
        Localisation::_instance->curLang = c.code;
        EXPECT_FALSE(bank.holder().LoadQuestions()) << c.code;
        EXPECT_EQ(bank.holder().questions.questions, before) << c.code;
        EXPECT_TRUE(log.Has(LogLevel::Error, {"[QuestionsHolder]", c.package, c.entry})) << c.code;
        EXPECT_TRUE(log.Has(LogLevel::Error, {c.reason})) << c.code;
    }
    // The path-like code never reached the resources.
    EXPECT_EQ(bank.resources.events.back(), "open /datait");
}

TEST(QuestionsHolderLoad, AFailedFirstLoadLeavesAnEmptyBankThatDealsNothing) {
    LogCapture log;
    BankScene bank("IT");  // dictionary missing too: no notice, so no load is even tried
    EXPECT_TRUE(bank.resources.events.empty());
    EXPECT_TRUE(bank.holder().questions.questions.empty());
    EXPECT_EQ(bank.holder().GetQuestionForDifficulty(1), nullptr);
    EXPECT_EQ(bank.holder().GetDailyQuestionForDifficulty(1, 1), nullptr);
    EXPECT_EQ(bank.holder().GetQuestById(1), nullptr);

    EXPECT_FALSE(bank.holder().LoadQuestions());
    EXPECT_TRUE(log.Has(LogLevel::Error, {"datait", "databaseIT"}));
    EXPECT_TRUE(bank.holder().questions.questions.empty());
}

TEST(QuestionsHolderLoad, ASecondBankDestroysItselfAndTheFirstKeepsServing) {
    BankScene bank("EN", 2);
    ASSERT_EQ(bank.all.size(), 2u);
    EXPECT_EQ(QuestionsHolder::_instance, bank.all[0]);
    // The second bank is marked destroyed but still readable until the next frame runs, so its
    // state is checked before RunFrames and not after.
    EXPECT_TRUE(bank.all[1]->Destroyed());
    // Only the first one answered the notice.
    EXPECT_EQ(bank.resources.events, (std::vector<std::string>{"open /dataen"}));
    EXPECT_TRUE(bank.all[1]->questions.questions.empty());

    bank.t.RunFrames(1);  // the second one is gone now
    EXPECT_EQ(bank.t.CurrentScene()->Get<QuestionsHolder>(), bank.all[0]);
    // The end of the duplicate must leave the static instance alone, or the game would lose the
    // bank that still serves it.
    EXPECT_EQ(QuestionsHolder::_instance, bank.all[0]);
    Localisation::_instance->SetAndLoadLang("TRI");
    EXPECT_EQ(bank.Ids(), (std::vector<int32_t>{9001, 9002, 9003}));
    EXPECT_EQ(bank.resources.events.size(), 3u);
    EXPECT_NE(bank.holder().GetQuestionForDifficulty(1), nullptr);
}

TEST(QuestionsHolderLoad, AnInactiveBankIgnoresNoticesAndTheEndClosesThePackages) {
    auto bank = std::make_unique<BankScene>("EN");
    bank->holder().SetEnabled(false);
    Localisation::_instance->SetAndLoadLang("TRI");
    EXPECT_EQ(bank->Ids(), (std::vector<int32_t>{1, 2}));
    bank->holder().SetEnabled(true);
    // A fresh notice is raised after enabling, so the three records do not tell whether enabling
    // alone would catch up on the missed one.
    Localisation::_instance->SetAndLoadLang("TRI");
    EXPECT_EQ(bank->Ids().size(), 3u);

    // Taken before Shutdown and read after it: the list belongs to the BankScene, which outlives
    // the end of its engine here.
    std::vector<std::string>& events = bank->resources.events;
    bank->t.Engine().Shutdown();
    EXPECT_EQ(events.back(), "close " + bank_test::kFixtures + "/install/androidBundles/datatri");
    EXPECT_EQ(QuestionsHolder::_instance, nullptr);
    EXPECT_EQ(Localisation::_instance, nullptr);
    // LangChange is static and outlives the scene, so a listener left in it would still be called
    // by a later test's notice.
    EXPECT_EQ(Localisation::LangChange.Count(), 0u);
}

// The same component on in-memory packages: the platform folder rule, and never more than
// one question package open.
struct MemoryBank {
    // Packages, dictionaries and the language are put in place before NewScene, because the
    // components load from them as the scene starts. Each edition has one question with its own
    // id, 1 for EN and 2 for GR, so an id tells which package was read.
    explicit MemoryBank(testing::MemoryResources::Folders folders) {
        t.resources->SetFolders(folders);
        t.resources->AddText("Localisation/DictionaryEN.json", R"({"newGame": "New game"})");
        t.resources->AddText("Localisation/DictionaryGR.json", R"({"newGame": "Νέο παιχνίδι"})");
        t.resources->AddTextPackage("/androidBundles/dataen",
                                    {{"databaseEN", R"({"questions": [{"id": 1, "d": 1}]})"}});
        t.resources->AddTextPackage("/androidBundles/datagr",
                                    {{"databaseGR", R"({"questions": [{"id": 2, "d": 1}]})"}});
        t.prefs->SetString("language", "EN");
        t.NewScene("Game", [this](host::Scene& s) {
            s.Add<Localisation>("Localisation");
            loader = &s.Add<LoadAssetBundles>("LoadAssetBundles");
            s.Add<QuestionsHolder>("QuestionsHolder").assetBunlesLoader = loader;
        });
    }
    testing::TestHost t;
    LoadAssetBundles* loader = nullptr;
};

TEST(QuestionsHolderLoad, WithoutPlatformFoldersTheLoadFailsNamingThePackage) {
    // The capture must exist before the bank, because the bank's constructor already runs the
    // first load.
    LogCapture log;
    MemoryBank bank({false, false});
    EXPECT_EQ(bank.loader->bundlesFolder, "");
    EXPECT_TRUE(log.Has(LogLevel::Warning, {"NO ASSET BUNDLES!!!"}));
    EXPECT_TRUE(log.Has(LogLevel::Error, {"[QuestionsHolder]", "EN", "/dataen", "databaseEN"}));
    EXPECT_TRUE(QuestionsHolder::_instance->questions.questions.empty());
    EXPECT_EQ(bank.t.resources->OpenPackageCount(), 0);
}

TEST(QuestionsHolderLoad, AtMostOnePackageIsOpenAndNoneAfterTheEnd) {
    MemoryBank bank({false, true});
    EXPECT_EQ(bank.loader->bundlesFolder, "/androidBundles");
    ASSERT_EQ(QuestionsHolder::_instance->questions.questions.size(), 1u);
    EXPECT_EQ(bank.t.resources->OpenPackageCount(), 1);
    for (const char* code : {"GR", "EN", "GR"}) {
        Localisation::_instance->SetAndLoadLang(code);
        EXPECT_EQ(bank.t.resources->OpenPackageCount(), 1) << code;
    }
    // The loop ends on GR, whose only record has id 2; a bank still holding EN would have no such
    // question.
    EXPECT_EQ(QuestionsHolder::_instance->GetQuestById(2)->id, 2);
    bank.t.Engine().Shutdown();
    EXPECT_EQ(bank.t.resources->OpenPackageCount(), 0);
}

}  // namespace
