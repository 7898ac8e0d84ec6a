// The storage interface on both engines, in-process: the same parameterised SQL gives the same
// rows, values never become SQL, and a transaction that throws leaves nothing behind.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "storage/Database.h"
#include "support/ServerProcess.h"
#include "support/TempFolder.h"

using server::Database;
using server::SqlConnection;
using server::SqlParams;

namespace {

// Every test gets an empty things table on the engine named by its parameter, either in a SQLite
// file in a temporary folder or in a PostgreSQL schema of its own. The tests then reach it through
// a connection from Acquire, or through Transaction, which hands a connection to a callback. Both
// engines must pass the same SQL and the same expectations.
class DatabaseEngines : public ::testing::TestWithParam<std::string> {
 protected:
    void SetUp() override {
        if (GetParam() == "sqlite") {
            db_ = Database::Open("sqlite:" + (folder_ / "t.sqlite"), 4);
        } else {
            std::string base = std::getenv("VELQUOR_TEST_POSTGRES");
            // Process id, seed and test name keep runs apart. Process 41, seed 0 and test
            // TransactionsCommitOrLeaveNothing/1 give db41_0_transactionscommitorleavenothing_1
            // once the loop below has replaced the slash and lowered the letters.
            std::string schema = "db" + std::to_string(::getpid()) + "_" +
                                 std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                 "_" +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name();
            for (auto& c : schema)
                c = (std::isalnum(static_cast<unsigned char>(c)) ? std::tolower(c) : '_');
            // The schema joins the address as a first parameter with "?", or after existing ones
            // with "&".
            db_ = Database::Open(
                base + (base.find('?') == std::string::npos ? "?" : "&") + "schema=" + schema, 4);
        }
        auto c = db_->Acquire();
        // A table left by an earlier run under the same name would make the CREATE fail.
        c->Script("DROP TABLE IF EXISTS things");
        c->Script("CREATE TABLE things (id TEXT PRIMARY KEY, n BIGINT NOT NULL, note TEXT)");
    }
    // Declared before db_, so the database is destroyed before its folder.
    test_support::TempFolder folder_{"db"};
    std::unique_ptr<Database> db_;
};

TEST_P(DatabaseEngines, ParametersTypesAndUpserts) {
    auto c = db_->Acquire();
    // Spliced into the statement, this text would close the literal and drop the table; bound as a
    // value, it must come back unchanged.
    const std::string hostile = "x'); DROP TABLE things; --";
    auto inserted = c->Query("INSERT INTO things (id, n, note) VALUES ($1, $2, $3)",
                             {std::string("a"), int64_t{9000000000}, hostile});
    EXPECT_EQ(inserted.changed, 1);
    // $2 before $1 in the text: values go by number, not by place.
    c->Query("INSERT INTO things (note, id, n) VALUES ($2, $1, $3)",
             {std::string("b"), nullptr, int64_t{-5}});
    // The id "a" exists, so the update branch runs: 9000000000 + 1 = 9000000001, beyond 32 bits,
    // and RETURNING hands the row back from a write.
    auto up = c->Query(
        "INSERT INTO things (id, n) VALUES ($1, $2) ON CONFLICT (id) DO UPDATE SET n = "
        "things.n + excluded.n RETURNING n",
        {std::string("a"), int64_t{1}});
    ASSERT_EQ(up.rows.size(), 1u);
    EXPECT_EQ(up[0].Int(0), 9000000001);

    auto rows = c->Query("SELECT id, n, note FROM things ORDER BY id");
    ASSERT_EQ(rows.rows.size(), 2u);
    EXPECT_EQ(rows[0].Text(0), "a");
    EXPECT_EQ(rows[0].Text(2), hostile);
    EXPECT_EQ(rows[1].Int(1), -5);
    EXPECT_TRUE(rows[1].IsNull(2));
    EXPECT_EQ(rows.changed, 0);
    EXPECT_THROW(c->Query("SELECT * FROM no_such_table"), server::DatabaseError);
}

TEST_P(DatabaseEngines, TransactionsCommitOrLeaveNothing) {
    // The callback's own exception must reach the caller with its type kept, after the insert of x
    // is undone.
    EXPECT_THROW(db_->Transaction([](SqlConnection& c) {
        c.Query("INSERT INTO things (id, n) VALUES ('x', 1)");
        throw std::runtime_error("half-way");
    }),
                 std::runtime_error);
    int64_t n = db_->Transaction([](SqlConnection& c) {
        c.Query("INSERT INTO things (id, n) VALUES ('y', 2)");
        return c.Query("SELECT COUNT(*) FROM things")[0].Int(0);
    });
    // Only y is counted; a surviving x would make this 2.
    EXPECT_EQ(n, 1);

    // Writers on several connections at once all land.
    std::vector<std::thread> writers;
    for (int w = 0; w < 6; ++w)
        writers.emplace_back([this, w] {
            for (int i = 0; i < 20; ++i)
                db_->Transaction([&](SqlConnection& c) {
                    // Ids such as w3_17 are unique across the threads, so no insert can fail on a
                    // duplicate key.
                    c.Query("INSERT INTO things (id, n) VALUES ($1, $2)",
                            {"w" + std::to_string(w) + "_" + std::to_string(i), int64_t{i}});
                });
        });
    for (auto& t : writers) t.join();
    // Six writers of 20 rows make 120, plus the row y from before.
    EXPECT_EQ(db_->Acquire()->Query("SELECT COUNT(*) FROM things")[0].Int(0), 121);
}

INSTANTIATE_TEST_SUITE_P(Engines, DatabaseEngines,
                         ::testing::ValuesIn(test_support::ServerEngines()));

}  // namespace
