// The behaviour every plain preferences store shares, run against the desktop store and the
// in-memory one the component tests use, so the fake cannot drift from the real thing.

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "StoreTestSupport.h"
#include "host/save_batch.h"
#include "platform/desktop/SqlitePrefs.h"
#include "platform/testing/MemoryPrefs.h"

namespace {

using stores_test::TempFolder;

// The store under test on a real file. PrefsContract uses it and MemoryStore through the same four
// operations: Get, Restart, Persisted and BreakFlushes.
struct SqliteStore {
    TempFolder folder;
    // Nested so the store has to create its folders, as on a first start.
    std::string path = folder / "data/velquor/en/prefs.db";
    // Members are destroyed in reverse order, so the database is closed before its temporary
    // folder goes.
    std::unique_ptr<desktop::SqlitePrefs> store = std::make_unique<desktop::SqlitePrefs>(path);

    host::Prefs& Get() { return *store; }
    // The game quits and starts again.
    void Restart() {
        // Closes the old store before the new one opens the file; the assignment alone would have
        // both open for a moment. References from an earlier Get() are dangling after this.
        store.reset();
        store = std::make_unique<desktop::SqlitePrefs>(path);
        // A failed ASSERT leaves just this function, so callers wrap Restart in
        // ASSERT_NO_FATAL_FAILURE to stop the test as well.
        ASSERT_TRUE(store->IsOpen());
    }
    // Whether `key` is in the file, as a second start would read it now.
    bool Persisted(const std::string& key) const { return desktop::SqlitePrefs(path).HasKey(key); }
    // From here on every flush fails: the store's file cannot be opened.
    void BreakFlushes() {
        // SQLite cannot open a directory as a database. The store is replaced by one on that path,
        // so a test has to call Get() after this and not before.
        std::filesystem::create_directory(folder / "a folder");
        store = std::make_unique<desktop::SqlitePrefs>(folder / "a folder");
    }
};

// The same operations for the fake, where the map of saved values plays the part of the file.
struct MemoryStore {
    std::unique_ptr<testing::MemoryPrefs> store = std::make_unique<testing::MemoryPrefs>();

    host::Prefs& Get() { return *store; }
    void Restart() {
        store->Save();
        // A copy, because the store that owns the map is destroyed on the next line.
        testing::MemoryPrefs::Map saved = store->SavedValues();
        store = std::make_unique<testing::MemoryPrefs>();
        store->Values() = saved;
    }
    bool Persisted(const std::string& key) const { return store->SavedValues().count(key) == 1; }
    void BreakFlushes() { store->SetFailSaves(true); }
};

// Each TYPED_TEST below is compiled and run once for SqliteStore and once for MemoryStore. The
// base class depends on the template parameter, so the tests must reach the member as this->s.
template <typename Store>
class PrefsContract : public ::testing::Test {
 protected:
    Store s;
};

using Stores = ::testing::Types<SqliteStore, MemoryStore>;
TYPED_TEST_SUITE(PrefsContract, Stores);

using Value = std::variant<int, std::string>;
struct Entry {
    std::string key;
    Value value;
};

const std::vector<Entry>& Entries() {
    // Strings with a zero byte are built with an explicit length, since a plain literal would end
    // at the zero. The last value is the largest signed 64-bit number kept as text: it does not
    // fit an int and must come back digit for digit.
    static const std::vector<Entry> entries = {
        {"money", 125000},
        {"name", std::string("Ana")},
        {"lowest", INT_MIN},
        {"highest", INT_MAX},
        {"zero", 0},
        {"empty text", std::string()},
        {std::string("nul\0inside", 10), std::string("a\0b", 3)},
        {"'; DROP TABLE prefs; --", std::string("x' OR '1'='1")},
        {"ключ", std::string("значение")},
        {"\xff\xfe not utf-8", std::string("\x80\xc3")},
        {"", 7},
        {"long", std::string(100000, 'z')},
        {"totalMoney", std::string("9223372036854775807")},
    };
    return entries;
}

// Checks both readings of a key: the right kind gives the value, the other kind gives the caller's
// fallback. The fallbacks differ from the stored values, so a match cannot come about by chance.
void ExpectHolds(const host::Prefs& prefs, const Entry& e) {
    SCOPED_TRACE("key '" + e.key + "'");
    EXPECT_TRUE(prefs.HasKey(e.key));
    if (const int* number = std::get_if<int>(&e.value)) {
        EXPECT_EQ(prefs.GetInt(e.key, -1), *number);
        // A number read as a text is absent, like the engine stores do.
        EXPECT_EQ(prefs.GetString(e.key, "fallback"), "fallback");
    } else {
        EXPECT_EQ(prefs.GetString(e.key, "fallback"), std::get<std::string>(e.value));
        EXPECT_EQ(prefs.GetInt(e.key, -7), -7);
    }
}

TYPED_TEST(PrefsContract, ValuesOfBothKindsSurviveARestart) {
    host::Prefs& prefs = this->s.Get();
    for (const Entry& e : Entries()) {
        if (const int* number = std::get_if<int>(&e.value))
            prefs.SetInt(e.key, *number);
        else
            prefs.SetString(e.key, std::get<std::string>(e.value));
    }
    // Read once before the flush and again after the restart, so unsaved changes must already be
    // visible to readers.
    for (const Entry& e : Entries()) ExpectHolds(prefs, e);
    ASSERT_TRUE(prefs.Save());

    ASSERT_NO_FATAL_FAILURE(this->s.Restart());
    // Get() is called anew because Restart destroyed the store that `prefs` refers to.
    for (const Entry& e : Entries()) ExpectHolds(this->s.Get(), e);
    EXPECT_FALSE(this->s.Get().HasKey("absent"));
    EXPECT_EQ(this->s.Get().GetInt("absent", 42), 42);
    EXPECT_EQ(this->s.Get().GetString("absent", "none"), "none");
}

TYPED_TEST(PrefsContract, DeletesAndKindChangesSurviveARestart) {
    host::Prefs& prefs = this->s.Get();
    prefs.SetInt("kept", 1);
    prefs.SetInt("deleted", 2);
    prefs.SetInt("becomes text", 3);
    prefs.SetString("becomes number", "four");
    ASSERT_TRUE(prefs.Save());
    ASSERT_NO_FATAL_FAILURE(this->s.Restart());

    // The values are now in the file, so these changes have to replace or remove stored entries
    // and not just alter pending ones.
    host::Prefs& again = this->s.Get();
    again.DeleteKey("deleted");
    again.DeleteKey("never existed");
    again.SetString("becomes text", "three");
    again.SetInt("becomes number", 4);
    // Several changes to one key before a flush must leave the last one: this key ends up absent,
    // and the one below ends up as 7.
    again.SetInt("born and deleted before the flush", 5);
    again.DeleteKey("born and deleted before the flush");
    again.SetInt("deleted then set again", 6);
    again.DeleteKey("deleted then set again");
    again.SetInt("deleted then set again", 7);
    EXPECT_FALSE(again.HasKey("deleted"));
    ASSERT_TRUE(again.Save());
    ASSERT_NO_FATAL_FAILURE(this->s.Restart());

    host::Prefs& last = this->s.Get();
    EXPECT_EQ(last.GetInt("kept"), 1);
    EXPECT_FALSE(last.HasKey("deleted"));
    EXPECT_FALSE(last.HasKey("never existed"));
    EXPECT_FALSE(last.HasKey("born and deleted before the flush"));
    EXPECT_EQ(last.GetString("becomes text"), "three");
    // The old number must not remain beside the new text, or reading by kind would still find 3.
    EXPECT_EQ(last.GetInt("becomes text", -1), -1);
    EXPECT_EQ(last.GetInt("becomes number"), 4);
    EXPECT_EQ(last.GetString("becomes number", "-"), "-");
    EXPECT_EQ(last.GetInt("deleted then set again"), 7);
}

TYPED_TEST(PrefsContract, SaveWithNothingChangedSucceeds) {
    EXPECT_TRUE(this->s.Get().Save());
    this->s.Get().SetInt("a", 1);
    EXPECT_TRUE(this->s.Get().Save());
    EXPECT_TRUE(this->s.Get().Save());
    // Setting an unchanged value may leave nothing to write, and Save must report that as success.
    this->s.Get().SetInt("a", 1);  // the same value again
    EXPECT_TRUE(this->s.Get().Save());
    EXPECT_EQ(this->s.Get().GetInt("a"), 1);
}

TYPED_TEST(PrefsContract, InsideABatchNothingReachesTheFileUntilTheOutermostEnd) {
    host::Prefs& prefs = this->s.Get();
    {
        host::SaveBatch outer(prefs);
        prefs.SetInt("counter", 1);
        // Inside a batch Save returns true for a flush that has merely been asked for; the file is
        // still unchanged.
        EXPECT_TRUE(prefs.Save());
        {
            host::SaveBatch inner(prefs);
            prefs.SetString("prize", "5000");
            EXPECT_TRUE(prefs.Save());
            // The end of an inner batch does not flush. The request passes to the outer batch, as
            // the checks that follow show.
            EXPECT_TRUE(inner.End());
        }
        EXPECT_FALSE(this->s.Persisted("counter"));
        EXPECT_FALSE(this->s.Persisted("prize"));
        prefs.SetInt("after the inner batch", 2);
        EXPECT_TRUE(prefs.Save());
        EXPECT_FALSE(this->s.Persisted("counter"));
        EXPECT_TRUE(outer.End());
        EXPECT_TRUE(this->s.Persisted("counter"));
        EXPECT_TRUE(this->s.Persisted("prize"));
        EXPECT_TRUE(this->s.Persisted("after the inner batch"));
        EXPECT_TRUE(outer.End()) << "a second End() repeats the answer and flushes nothing";
    }
    // A batch in which no flush was asked for writes nothing: the change waits for a Save().
    {
        host::SaveBatch batch(prefs);
        prefs.SetInt("not asked to flush", 3);
    }
    EXPECT_FALSE(this->s.Persisted("not asked to flush"));
    ASSERT_TRUE(prefs.Save());
    EXPECT_TRUE(this->s.Persisted("not asked to flush"));
    // The batch's end without End(), as when an action returns early.
    {
        host::SaveBatch batch(prefs);
        prefs.SetInt("early return", 4);
        // This request is what makes the batch's destructor flush; without it the value would stay
        // unsaved as in the block above.
        prefs.Save();
    }
    EXPECT_TRUE(this->s.Persisted("early return"));
}

TYPED_TEST(PrefsContract, AFailedFlushIsReportedOnceByTheBatch) {
    stores_test::LogRecorder log;
    this->s.BreakFlushes();
    // Taken after BreakFlushes, which may have replaced the store.
    host::Prefs& prefs = this->s.Get();
    host::SaveBatch outer(prefs);
    {
        host::SaveBatch inner(prefs);
        prefs.SetInt("counter", 1);
        EXPECT_TRUE(prefs.Save()) << "inside a batch the flush is only asked for";
        // The inner end cannot know of the failure, because the flush is first tried when the
        // outer batch ends.
        EXPECT_TRUE(inner.End());
    }
    prefs.SetString("prize", "5000");
    EXPECT_TRUE(prefs.Save());
    EXPECT_FALSE(log.AnyContains("[Prefs] cannot save"));
    EXPECT_FALSE(outer.End());
    EXPECT_TRUE(log.AnyContains("[Prefs] cannot save"));
    // A second End repeats the stored answer, so a failure stays visible to whoever asks later.
    EXPECT_FALSE(outer.End());
    // A failed flush does not undo the changes; they can still be read from memory.
    EXPECT_EQ(prefs.GetInt("counter"), 1);
    EXPECT_EQ(prefs.GetString("prize"), "5000");
}

TEST(MemoryPrefs, ABatchIsOneFlushWhateverItsSavesAndNesting) {
    testing::MemoryPrefs prefs;
    {
        host::SaveBatch outer(prefs);
        for (int i = 0; i < 3; ++i) {
            host::SaveBatch inner(prefs);
            prefs.SetInt("k" + std::to_string(i), i);
            prefs.Save();
            prefs.Save();
        }
    }
    // Three inner batches with two Save calls each make six requests, and the end of the outer
    // batch turns them into one flush.
    EXPECT_EQ(prefs.SaveCount(), 6);
    EXPECT_EQ(prefs.FlushCount(), 1);
    EXPECT_FALSE(prefs.HasUnsavedChanges());
}

TEST(MemoryPrefs, FailedSavesAreCountedAndFlushNothing) {
    stores_test::LogRecorder log;
    testing::MemoryPrefs prefs;
    prefs.SetInt("a", 1);
    ASSERT_TRUE(prefs.Save());
    prefs.SetFailSaves(true);
    prefs.SetInt("a", 2);
    prefs.SetString("b", "two");
    EXPECT_FALSE(prefs.Save());
    EXPECT_TRUE(log.AnyContains("[Prefs] cannot save"));
    EXPECT_TRUE(prefs.HasUnsavedChanges());
    // The saved map still has the value from the first Save, while GetInt returns the newer 2: a
    // failed Save writes none of its changes, not a part of them.
    EXPECT_EQ(std::get<int>(prefs.SavedValues().at("a")), 1);
    EXPECT_EQ(prefs.SavedValues().count("b"), 0u);
    EXPECT_EQ(prefs.GetInt("a"), 2);

    prefs.SetFailSaves(false);
    // The changes stayed pending after the failure, so this Save writes them without their being
    // set again.
    EXPECT_TRUE(prefs.Save());
    EXPECT_FALSE(prefs.HasUnsavedChanges());
    EXPECT_EQ(std::get<std::string>(prefs.SavedValues().at("b")), "two");
    // Counts the calls and not the successes: one that worked, one that failed and one that worked
    // again.
    EXPECT_EQ(prefs.SaveCount(), 3);
}

}  // namespace
