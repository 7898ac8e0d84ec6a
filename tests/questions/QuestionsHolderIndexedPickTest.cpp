#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "BankScene.h"
#include "ScanningPick.h"
#include "host/random.h"
#include "platform/desktop/SqlitePrefs.h"

namespace {

using bank_test::BankScene;
using bank_test::LogCapture;
using bank_test::ScanningPick;
using host::LogLevel;

// Banks made by a seeded source: a few difficulties (the fifth asked for but never held),
// ids drawn from a range narrower than the bank so some repeat, inside one difficulty and
// across two, and counters of every kind a store can hold: absent, small counts, a stored 0,
// negatives, the top of the range and a text.
class RandomBank {
 public:
    explicit RandomBank(uint64_t seed) : gen_(seed) {}

    QuestJson Questions() {
        QuestJson db;
        const int count = gen_.Range(1, 60);
        ids_ = count + count / 2 + 1;
        for (int k = 0; k < count; ++k) {
            auto q = std::make_shared<Quest>();
            q->id = gen_.Range(0, ids_);
            q->d = gen_.Range(1, 5);
            q->c = 1;
            db.questions.push_back(std::move(q));
        }
        return db;
    }

    int32_t Id() { return gen_.Range(0, ids_); }
    int Draw(int min, int maxExclusive) { return gen_.Range(min, maxExclusive); }

    // The same counter written to every store; false leaves it absent.
    void PlantCounter(int32_t id, std::initializer_list<host::Prefs*> stores) {
        const std::string key = "quest" + std::to_string(id);
        const int kind = gen_.Range(0, 20);
        for (host::Prefs* store : stores) {
            if (kind < 8) {
                store->DeleteKey(key);
            } else if (kind < 16) {
                store->SetInt(key, 1 + kind % 3);
            } else if (kind == 16) {
                store->SetInt(key, 0);
            } else if (kind == 17) {
                store->SetInt(key, -1 - id % 3);
            } else if (kind == 18) {
                store->SetInt(key, id % 2 ? INT_MAX : INT_MIN);
            } else {
                store->SetString(key, "seen");
            }
        }
    }

 private:
    host::PcgRandom gen_;
    int ids_ = 1;
};

// The bank picks on store A with source A, the reference walk on store B with source B,
// from the same state; after every pick the record, the counters, the seen-all report and
// the place in the random stream must agree. Between picks the state is changed behind the
// bank's back the ways the game and its tests change it.
TEST(QuestionsHolderIndexedPick, MatchesTheScanningPickOverThousandsOfSeededPicks) {
    BankScene bank;
    host::Log::SetStderr(false);
    struct Restore {
        ~Restore() { host::Log::SetStderr(true); }
    } restore;
    testing::MemoryPrefs storeA, storeB;
    struct Unplug {
        testing::TestHost& t;
        ~Unplug() {
            t.Get().prefs = t.prefs.get();
            t.Get().random = t.random.get();
        }
    } unplug{bank.t};
    bank.t.Get().prefs = &storeA;
    int picks = 0, exhausted = 0, fresh = 0;
    for (uint64_t seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE("bank seed " + std::to_string(seed));
        RandomBank gen(seed);
        host::PcgRandom randomA(seed * 7919), randomB(seed * 7919);
        bank.t.Get().random = &randomA;
        storeA.Values().clear();
        storeB.Values().clear();
        QuestJson db = gen.Questions();
        bank.holder().questions = db;
        for (const auto& q : db.questions) gen.PlantCounter(q->id, {&storeA, &storeB});

        for (int step = 0; step < 150; ++step) {
            SCOPED_TRACE("step " + std::to_string(step));
            switch (gen.Draw(0, 40)) {
                case 0:  // one counter reset, or set to anything, by someone else
                case 1:
                    gen.PlantCounter(gen.Id(), {&storeA, &storeB});
                    break;
                case 2:  // every counter reset at once
                    storeA.Values().clear();
                    storeB.Values().clear();
                    break;
                case 3:  // another bank assigned
                    db = gen.Questions();
                    bank.holder().questions = db;
                    break;
                case 4: {  // a record moved to another difficulty in place, and said so
                    auto& q = db.questions[static_cast<size_t>(
                        gen.Draw(0, static_cast<int>(db.questions.size())))];
                    q->d = gen.Draw(1, 5);
                    bank.holder().QuestionsChanged();
                    break;
                }
                default:
                    break;
            }
            const int32_t diff = gen.Draw(1, 6);
            LogCapture log;
            std::shared_ptr<Quest> got = bank.holder().GetQuestionForDifficulty(diff);
            bank_test::ScannedPick want = ScanningPick(db.questions, diff, randomB, storeB);
            ASSERT_EQ(got.get(), want.quest.get())
                << "difficulty " << diff << ": id " << (got ? got->id : -1) << " against "
                << (want.quest ? want.quest->id : -1);
            // Read through const: the editable view would tell the bank to regroup everything.
            ASSERT_EQ(std::as_const(storeA).Values(), std::as_const(storeB).Values());
            ASSERT_EQ(log.Has(LogLevel::Debug, {"has been seen"}), want.quest && want.seenAll);
            ASSERT_EQ(randomA.Range(0, 1 << 30), randomB.Range(0, 1 << 30));
            ++picks;
            if (want.quest) (want.seenAll ? exhausted : fresh) += 1;
        }
    }
    // Both kinds of pick were met often, not only the easy one.
    EXPECT_GT(exhausted, 1000) << picks;
    EXPECT_GT(fresh, 1000) << picks;
}

// The desktop store reopened on another file brings other counters: the next pick goes by
// them, not by what the index held.
TEST(QuestionsHolderIndexedPick, FollowsTheStoreWhenItIsReopenedOrReplaced) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("velquor-pick-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string played = (folder / "played.db").string();
    const std::string fresh = (folder / "fresh.db").string();
    {
        desktop::SqlitePrefs writer(played);
        writer.SetInt("quest11", 4);
        writer.SetInt("quest12", 4);
        writer.SetInt("quest13", 3);
        ASSERT_TRUE(writer.Save());
    }
    BankScene bank;
    QuestJson db;
    for (int32_t id : {11, 12, 13})
        db.questions.push_back(
            std::make_shared<Quest>(Quest{id, "q", "a", "b", "c", "d", 4, 1, ""}));
    bank.holder().questions = db;

    desktop::SqlitePrefs store(played);
    bank.t.Get().prefs = &store;
    EXPECT_EQ(bank.holder().GetQuestionForDifficulty(4)->id, 13);
    EXPECT_EQ(store.GetInt("quest13"), 4);

    // Reopened on a file without counters: every question is new again.
    ASSERT_TRUE(store.Open(fresh));
    bank.t.random->Script({2, 1, 2});  // 13, 12, 11
    EXPECT_EQ(bank.holder().GetQuestionForDifficulty(4)->id, 13);
    EXPECT_EQ(store.GetInt("quest13"), 1);

    // Another store put in its place, holding its own counters.
    testing::MemoryPrefs other;
    other.SetInt("quest11", 1);
    other.SetInt("quest12", 2);
    other.SetInt("quest13", 2);
    bank.t.Get().prefs = &other;
    EXPECT_EQ(bank.holder().GetQuestionForDifficulty(4)->id, 11);
    EXPECT_EQ(other.GetInt("quest11"), 2);

    bank.t.Get().prefs = bank.t.prefs.get();
    std::filesystem::remove_all(folder);
}

// A new edition is a new bank: the picks come from its questions, by its counters.
TEST(QuestionsHolderIndexedPick, AnEditionChangeIsPickedFromAtOnce) {
    BankScene bank("EN");
    ASSERT_EQ(bank.Ids(), (std::vector<int32_t>{1, 2}));
    const int32_t diff = bank.holder().GetQuestById(1)->d;
    ASSERT_NE(bank.holder().GetQuestionForDifficulty(diff), nullptr);
    Localisation::_instance->SetAndLoadLang("TRI");
    for (const auto& q : bank.holder().questions.questions) {
        bank.t.prefs->SetInt("quest" + std::to_string(q->id), q->id == 9002 ? 1 : 5);
    }
    const int32_t triDiff = bank.holder().GetQuestById(9002)->d;
    std::shared_ptr<Quest> picked = bank.holder().GetQuestionForDifficulty(triDiff);
    ASSERT_TRUE(picked);
    EXPECT_EQ(picked, bank.holder().GetQuestById(9002));
}

}  // namespace
