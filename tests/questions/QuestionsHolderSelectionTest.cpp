/*
 * Checks which question a bank hands out for a difficulty and what the pick leaves in the store. A
 * pick shuffles the questions of that difficulty with draws from the host's random source, takes
 * the first never-dealt one or else the least seen, and raises the counter kept for its id. The
 * tests steer both inputs, by planting counters and by scripting or replacing the draws, then
 * compare the record, the counters and the debug line. The daily pick uses neither input and goes
 * by difficulty and day number. Counters persist between picks, so repeated picks influence each
 * other unless the store is cleared.
 */
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>

#include "BankScene.h"
#include "host/random.h"

namespace {

using bank_test::BankScene;
using bank_test::LogCapture;
using host::LogLevel;

// Fields are filled by position, so the order here must match Quest: Q(11, 4) is id 11 with the
// text "question 11" and difficulty 4.
std::shared_ptr<Quest> Q(int32_t id, int32_t d) {
    return std::make_shared<Quest>(
        Quest{id, "question " + std::to_string(id), "a", "b", "c", "d", d, 1, "50"});
}

// Difficulty 4 holds 11, 12, 13 in file order, with other difficulties around them.
QuestJson Database() {
    QuestJson db;
    db.questions = {Q(30, 1), Q(11, 4), Q(21, 5), Q(12, 4), Q(22, 5), Q(13, 4), Q(31, 15)};
    return db;
}

using Counts = std::map<int32_t, int>;

// Reads the counters back by id, so "quest13" holding 2 becomes {13, 2}. Values must be integers:
// std::get throws on a text, and std::stoi throws on a key with no number after the prefix.
Counts SeenCounters(const testing::MemoryPrefs& prefs) {
    Counts counts;
    for (const auto& [key, value] : prefs.Values()) {
        // Searching back from position 0 can match only at the start of the key, so other settings
        // in the same store are skipped.
        if (key.rfind("quest", 0) != 0) continue;
        counts[std::stoi(key.substr(5))] = std::get<int>(value);
    }
    return counts;
}

// Adds to what the store holds: ids missing from counts keep their old counter, so the store is
// cleared first where an exact state matters.
void Plant(testing::MemoryPrefs& prefs, const Counts& counts) {
    for (const auto& [id, count] : counts) prefs.SetInt("quest" + std::to_string(id), count);
}

// Scripted draws j for i = 0, 1, 2 shuffle the three questions of difficulty 4: {0,1,2}
// keeps 11,12,13; {2,1,2} gives 13,12,11; {0,2,2} gives 11,13,12; {1,1,2} gives 12,11,13.
TEST(QuestionsHolderSelection, PicksTheLeastSeenInShuffledOrder) {
    struct Case {
        const char* name;
        Counts before;
        std::vector<double> shuffle;
        int32_t picked;
        Counts after;
        bool seenAll;
    };
    // While some question has no counter, one of those is picked and no debug line appears; once
    // all three have one, the counts decide. For 2,1,1 unshuffled, 11 sets the minimum at 2, 12
    // lowers it to 1 and 13 only equals it, so 12 is picked and rises to 2.
    const Case cases[] = {
        {"first game: the first of the shuffle", {}, {2, 1, 2}, 13, {{13, 1}}, false},
        {"first game, unshuffled", {}, {0, 1, 2}, 11, {{11, 1}}, false},
        {"a never-dealt one beats any count",
         {{11, 1}, {13, 1}},
         {0, 1, 2},
         12,
         {{11, 1}, {12, 1}, {13, 1}},
         false},
        {"... even when last in the shuffle",
         {{11, 5}, {12, 9}},
         {1, 1, 2},
         13,
         {{11, 5}, {12, 9}, {13, 1}},
         false},
        {"2,1,1: the earlier of the two",
         {{11, 2}, {12, 1}, {13, 1}},
         {0, 1, 2},
         12,
         {{11, 2}, {12, 2}, {13, 1}},
         true},
        {"2,1,1: the shuffle breaks the tie",
         {{11, 2}, {12, 1}, {13, 1}},
         {0, 2, 2},
         13,
         {{11, 2}, {12, 1}, {13, 2}},
         true},
        {"2,1,1: reversed",
         {{11, 2}, {12, 1}, {13, 1}},
         {2, 1, 2},
         13,
         {{11, 2}, {12, 1}, {13, 2}},
         true},
        {"all equal: the first of the shuffle",
         {{11, 3}, {12, 3}, {13, 3}},
         {1, 1, 2},
         12,
         {{11, 3}, {12, 4}, {13, 3}},
         true},
        // A stored 0 reads as "no minimum yet", so the next one replaces it.
        {"a stored 0 is passed over",
         {{11, 0}, {12, 2}, {13, 1}},
         {0, 1, 2},
         13,
         {{11, 0}, {12, 2}, {13, 2}},
         true},
    };
    BankScene bank;
    bank.holder().questions = Database();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        bank.t.prefs->Values().clear();
        Plant(*bank.t.prefs, c.before);
        bank.t.random->Script(c.shuffle);
        std::shared_ptr<Quest> picked = bank.holder().GetQuestionForDifficulty(4);
        ASSERT_TRUE(picked);
        EXPECT_EQ(picked->id, c.picked);
        // All three scripted draws were consumed, so the pick did go through the planned shuffle.
        EXPECT_EQ(bank.t.random->ScriptLeft(), 0u);
        EXPECT_EQ(SeenCounters(*bank.t.prefs), c.after);
        EXPECT_EQ(log.Count(LogLevel::Debug, {"difficulty 4 has been seen"}), c.seenAll ? 1 : 0);
        nlohmann::json state;
        bank.holder().WriteState(state);
        EXPECT_EQ(state["questionsForDiff"], 3);
    }
}

// Shows the ranges the shuffle asks for, which scripted draws cannot. Answering with the last
// value allowed keeps the order predictable; calls to the float overload are not recorded.
class RangeRecorder : public host::Random {
 public:
    int Range(int min, int maxExclusive) override {
        calls.emplace_back(min, maxExclusive);
        return maxExclusive - 1;
    }
    float Range(float min, float) override { return min; }
    void Seed(uint64_t) override {}
    std::vector<std::pair<int, int>> calls;
};

TEST(QuestionsHolderSelection, ShuffleDrawsEachPlaceFromItselfToTheEnd) {
    BankScene bank;
    bank.holder().questions = Database();
    RangeRecorder recorder;
    bank.t.Get().random = &recorder;
    // Always the last: 11,12,13 -> 13,12,11 -> 13,11,12.
    std::shared_ptr<Quest> picked = bank.holder().GetQuestionForDifficulty(4);
    // The lower bound climbs with the place being filled, which makes all six orders equally
    // likely. Drawing from the whole list each time would give 27 equal paths, which cannot be
    // shared evenly among six orders.
    EXPECT_EQ(recorder.calls, (std::vector<std::pair<int, int>>{{0, 3}, {1, 3}, {2, 3}}));
    ASSERT_TRUE(picked);
    EXPECT_EQ(picked->id, 13);
    // With 13 and 11 dealt twice, the third place of that order is the least seen.
    Plant(*bank.t.prefs, {{11, 2}, {12, 1}, {13, 2}});
    recorder.calls.clear();
    picked = bank.holder().GetQuestionForDifficulty(4);
    EXPECT_EQ(recorder.calls.size(), 3u);
    ASSERT_TRUE(picked);
    EXPECT_EQ(picked->id, 12);
    // The recorder was declared after the bank and is destroyed before it, so the host must stop
    // pointing at it first.
    bank.t.Get().random = bank.t.random.get();
}

TEST(QuestionsHolderSelection, ADrawOutsideTheRangeCannotIndexPastTheList) {
    BankScene bank;
    bank.holder().questions = Database();
    // The valid draws are 0 to 2, 1 to 2 and 2, so each of these is outside its range. Which
    // question results is left open, as long as it is a real one of difficulty 4.
    bank.t.random->Script({7, -1, 99});
    std::shared_ptr<Quest> picked = bank.holder().GetQuestionForDifficulty(4);
    ASSERT_TRUE(picked);
    EXPECT_EQ(picked->d, 4);
}

// With real draws: never-dealt questions come out uniformly, and once a difficulty is
// exhausted the least-seen ones do.
TEST(QuestionsHolderSelection, ChancesAreEvenAmongTheLeastSeen) {
    BankScene bank;
    bank.holder().questions = Database();
    // Thousands of exhausted picks, each with its debug line: keep them off the console.
    host::Log::SetStderr(false);
    struct Restore {
        ~Restore() { host::Log::SetStderr(true); }
    } restore;
    // Over 3000 trials an even third is 1000 with a standard deviation of about 26, and an even
    // half is 1500 with about 27, so margins of 120 and 150 leave more than four deviations for
    // chance.
    constexpr int kTrials = 3000;
    std::map<int32_t, int> fresh, tied;
    for (int i = 0; i < kTrials; ++i) {
        // Cleared before each pick, since the counter left by the previous one would rule that
        // question out and skew the chances.
        bank.t.prefs->Values().clear();
        ++fresh[bank.holder().GetQuestionForDifficulty(4)->id];
        bank.t.prefs->Values().clear();
        Plant(*bank.t.prefs, {{11, 2}, {12, 1}, {13, 1}});
        ++tied[bank.holder().GetQuestionForDifficulty(4)->id];
    }
    for (int32_t id : {11, 12, 13}) EXPECT_NEAR(fresh[id], kTrials / 3, 120) << id;
    // Looking up with count inserts nothing, unlike the index operator, so this shows that 11 was
    // not picked even once.
    EXPECT_EQ(tied.count(11), 0u);
    EXPECT_NEAR(tied[12], kTrials / 2, 150);
    EXPECT_NEAR(tied[13], kTrials / 2, 150);
}

// Over many games the counters stay level: no question is dealt a second time before
// every question of its difficulty has been dealt once.
TEST(QuestionsHolderSelection, CountersRiseEvenlyOverManyPicks) {
    BankScene bank;
    bank.holder().questions = Database();
    for (int round = 1; round <= 4; ++round) {
        LogCapture log;
        std::set<int32_t> dealt;
        for (int i = 0; i < 3; ++i) dealt.insert(bank.holder().GetQuestionForDifficulty(4)->id);
        EXPECT_EQ(dealt, (std::set<int32_t>{11, 12, 13})) << round;
        EXPECT_EQ(SeenCounters(*bank.t.prefs), (Counts{{11, round}, {12, round}, {13, round}}));
        // In the first round each pick still finds a new question and logs nothing; from the
        // second round on, all three picks meet a full set of counters. The capture is made anew
        // each round, so the lines do not add up.
        EXPECT_EQ(log.Count(LogLevel::Debug, {"difficulty 4 has been seen"}), round == 1 ? 0 : 3);
    }
}

TEST(QuestionsHolderSelection, DuplicateIdsShareOneCounterAndTheFirstIsFoundById) {
    BankScene bank;
    QuestJson db;
    db.questions = {Q(5, 3), Q(6, 3), Q(5, 3)};
    db.questions[0]->q = "first";
    db.questions[2]->q = "second";
    // The bank's list shares its records with db, so the checks below compare pointers and can
    // tell the two records with id 5 apart.
    bank.holder().questions = db;

    EXPECT_EQ(bank.holder().GetQuestById(5), db.questions[0]);
    EXPECT_EQ(bank.holder().GetQuestById(6), db.questions[1]);
    EXPECT_EQ(bank.holder().GetQuestById(7), nullptr);

    // Shuffle 5(first), 6, 5(second) unchanged: the first 5 is new, 6 is new, then the
    // second 5 is already counted through the first.
    bank.t.random->Script({0, 1, 2});
    EXPECT_EQ(bank.holder().GetQuestionForDifficulty(3), db.questions[0]);
    bank.t.random->Script({0, 1, 2});
    EXPECT_EQ(bank.holder().GetQuestionForDifficulty(3), db.questions[1]);
    LogCapture log;
    bank.t.random->Script({2, 1, 2});  // second 5, 6, first 5: all counted, ties keep the first
    EXPECT_EQ(bank.holder().GetQuestionForDifficulty(3), db.questions[2]);
    // Three records but two counters: 5 was raised once through its first record and once through
    // its second.
    EXPECT_EQ(SeenCounters(*bank.t.prefs), (Counts{{5, 2}, {6, 1}}));
    EXPECT_TRUE(log.Has(LogLevel::Debug, {"difficulty 3 has been seen"}));
}

// The game plays and reshuffles the bank's own record, not a copy.
TEST(QuestionsHolderSelection, PicksHandOutTheBanksOwnRecords) {
    BankScene bank;
    bank.holder().questions = Database();
    // Either 21 or 22 may come out, so the checks below go by the id that was picked.
    std::shared_ptr<Quest> picked = bank.holder().GetQuestionForDifficulty(5);
    ASSERT_TRUE(picked);
    picked->c = 3;
    std::swap(picked->a1, picked->a3);
    EXPECT_EQ(bank.holder().GetQuestById(picked->id).get(), picked.get());
    EXPECT_EQ(bank.holder().GetQuestById(picked->id)->c, 3);
    EXPECT_EQ(bank.holder().GetDailyQuestionForDifficulty(15, 1), bank.holder().GetQuestById(31));
}

TEST(QuestionsHolderSelection, DailyPickFollowsBothBranches) {
    BankScene bank;
    QuestJson db;
    for (int32_t k = 1; k <= 10; ++k) {
        db.questions.push_back(Q(700 + k, 7));
        db.questions.push_back(Q(800 + k, 8));  // another difficulty in between
    }
    bank.holder().questions = db;
    // Ten questions have difficulty 7. Up to day 10 the day is a place counted from one, so day 10
    // gives 710. Past that, the remainder by 10 is a place counted from zero, so day 11 gives 702,
    // day 20 gives 701 and day 366 gives 707.
    const std::pair<int32_t, int32_t> cases[] = {
        {1, 701}, {10, 710}, {11, 702}, {20, 701}, {21, 702}, {99, 710}, {366, 707}, {5, 705},
    };
    const int drawsBefore = bank.t.random->Draws();
    for (auto [dayNo, id] : cases) {
        std::shared_ptr<Quest> q = bank.holder().GetDailyQuestionForDifficulty(7, dayNo);
        ASSERT_TRUE(q) << dayNo;
        EXPECT_EQ(q->id, id) << "day " << dayNo;
    }
    // No randomness and no counters: the same on every device.
    EXPECT_EQ(bank.t.random->Draws(), drawsBefore);
    EXPECT_TRUE(SeenCounters(*bank.t.prefs).empty());
}

TEST(QuestionsHolderSelection, AnEmptyDifficultyOrABadDayGivesNoneAndIsLogged) {
    BankScene bank;  // edition EN
    bank.holder().questions = Database();
    const int drawsBefore = bank.t.random->Draws();
    LogCapture log;

    EXPECT_EQ(bank.holder().GetQuestionForDifficulty(9), nullptr);
    EXPECT_TRUE(log.Has(LogLevel::Error, {"[QuestionsHolder]", "difficulty 9", "edition EN"}));
    EXPECT_EQ(bank.holder().GetDailyQuestionForDifficulty(0, 3), nullptr);
    EXPECT_TRUE(
        log.Has(LogLevel::Error, {"GetDailyQuestionForDifficulty", "difficulty 0", "edition EN"}));
    for (int32_t dayNo : {0, -1, -400}) {
        EXPECT_EQ(bank.holder().GetDailyQuestionForDifficulty(4, dayNo), nullptr) << dayNo;
        // The capture spans all three days, but each message must carry its own number, so an
        // earlier one cannot satisfy a later check.
        EXPECT_TRUE(log.Has(LogLevel::Error, {"day number " + std::to_string(dayNo)}));
    }
    // Checked before the working pick below, which does draw and count: the refused requests must
    // have done neither.
    EXPECT_EQ(bank.t.random->Draws(), drawsBefore);
    EXPECT_TRUE(SeenCounters(*bank.t.prefs).empty());
    // The bank still serves the difficulties it has.
    EXPECT_NE(bank.holder().GetQuestionForDifficulty(4), nullptr);
}

}  // namespace
