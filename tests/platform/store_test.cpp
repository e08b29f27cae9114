#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QByteArray>
#include <QProcess>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "hollmar/platform/sqlite_key_value_store.h"
#include "store_value.h"

namespace hollmar {
namespace {

namespace fs = std::filesystem;

class StoreTest : public ::testing::Test {
  protected:
    fs::path file() const { return fs::path(dir_.path().toStdString()) / "data" / "store.sqlite3"; }
    QTemporaryDir dir_;
};

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeAll(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

TEST_F(StoreTest, KeepsTextEntriesAcrossReopening) {
    const std::string binaryish("nul\0inside \xc3\xa9", 13);
    {
        SqliteKeyValueStore store(file());
        ASSERT_TRUE(store.isOpen());
        EXPECT_EQ(store.get("hollmar.save.v1"), std::nullopt);
        EXPECT_TRUE(store.set("orvane.seasons", "{}"));
        EXPECT_TRUE(store.set("hollmar.save.v1", "first"));
        EXPECT_TRUE(store.set("hollmar.save.v1", "second"));
        EXPECT_TRUE(store.set("a.debug", ""));
        EXPECT_TRUE(store.set("odd", binaryish));
        EXPECT_TRUE(store.remove("orvane.seasons"));
        EXPECT_TRUE(store.remove("never.there"));
    }
    SqliteKeyValueStore store(file());
    EXPECT_EQ(store.get("hollmar.save.v1"), "second");
    EXPECT_EQ(store.get("a.debug"), "");
    EXPECT_EQ(store.get("odd"), binaryish);
    EXPECT_EQ(store.get("orvane.seasons"), std::nullopt);
    EXPECT_EQ(store.keys(), (std::vector<std::string>{"a.debug", "hollmar.save.v1", "odd"}));
    EXPECT_TRUE(store.movedAside().empty());
}

// A child process writes increasing values; it is killed at random moments. Each time,
// the store must open cleanly and hold a complete value no older than the last set the
// writer saw succeed.
TEST_F(StoreTest, SurvivesTheWriterBeingKilledAtRandomMoments) {
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uint64_t next = 1;
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        QProcess writer;
        writer.start(QStringLiteral(STORE_WRITER),
                     {QString::fromStdString(file().string()), QString::number(next)});
        ASSERT_TRUE(writer.waitForStarted(5000));
        ASSERT_TRUE(writer.waitForReadyRead(10000)) << "writer made no progress";
        // Let it run for a random while (reading its output meanwhile), then kill it.
        writer.waitForFinished(std::uniform_int_distribution<int>(5, 250)(random));
        ASSERT_EQ(writer.state(), QProcess::Running) << writer.readAllStandardError().toStdString();
        writer.kill();  // SIGKILL
        ASSERT_TRUE(writer.waitForFinished(5000));

        std::uint64_t lastReported = 0;
        for (const QByteArray& line : writer.readAllStandardOutput().split('\n'))
            if (!line.isEmpty()) lastReported = line.toULongLong();
        ASSERT_GE(lastReported, next);

        SqliteKeyValueStore store(file());
        ASSERT_TRUE(store.isOpen());
        EXPECT_TRUE(store.movedAside().empty()) << "a killed writer left a corrupt database";
        const auto value = store.get("counter");
        ASSERT_TRUE(value.has_value());
        const auto counter = test::storeValueCounter(*value);
        ASSERT_TRUE(counter.has_value()) << "torn value";
        // Every reported set is on the disk; at most the one in flight went further.
        EXPECT_GE(*counter, lastReported);
        EXPECT_LE(*counter, lastReported + 1);
        next = *counter + 1;
    }
}

// Damage of several kinds: the file is moved aside (kept for inspection) and a fresh store
// works at once; the next start finds nothing wrong.
TEST_F(StoreTest, MovesACorruptDatabaseAsideAndStartsFresh) {
    const auto validDatabase = [&] {
        SqliteKeyValueStore store(file());
        for (int i = 0; i < 30; ++i) store.set("key" + std::to_string(i), std::string(1000, 'v'));
    };
    const struct {
        const char* name;
        std::function<void()> damage;
    } cases[] = {
        {"text", [&] { writeAll(file(), "this is not a database at all\n"); }},
        {"zeros", [&] { writeAll(file(), std::string(8192, '\0')); }},
        {"damaged page",
         [&] {
             validDatabase();
             std::string bytes = readAll(file());
             ASSERT_GT(bytes.size(), 3u * 4096);
             std::fill(bytes.begin() + 4096, bytes.begin() + 3 * 4096, '\xa5');
             writeAll(file(), bytes);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(file().parent_path());
        c.damage();
        const std::string damaged = readAll(file());
        {
            SqliteKeyValueStore store(file());
            ASSERT_TRUE(store.isOpen());
            ASSERT_FALSE(store.movedAside().empty());
            EXPECT_EQ(readAll(store.movedAside()), damaged);
            EXPECT_EQ(store.get("key1"), std::nullopt);
            EXPECT_TRUE(store.set("hollmar.debug", "1"));
        }
        SqliteKeyValueStore again(file());
        EXPECT_TRUE(again.movedAside().empty());
        EXPECT_EQ(again.get("hollmar.debug"), "1");
    }
}

TEST_F(StoreTest, ReportsFailureWhenTheFileCannotBeOpened) {
    const fs::path base(dir_.path().toStdString());
    writeAll(base / "plain-file", "x");
    fs::create_directories(base / "a-folder" / "store.sqlite3");
    for (const fs::path& path : {base / "plain-file" / "sub" / "store.sqlite3",  // folder is a file
                                 base / "a-folder" / "store.sqlite3"}) {         // file is a folder
        SCOPED_TRACE(path.string());
        SqliteKeyValueStore store(path);
        EXPECT_FALSE(store.isOpen());
        EXPECT_EQ(store.get("k"), std::nullopt);
        EXPECT_FALSE(store.set("k", "v"));
        EXPECT_FALSE(store.remove("k"));
        EXPECT_TRUE(store.keys().empty());
        EXPECT_TRUE(store.movedAside().empty());
    }
}

// A database locked by another program (the sqlite3 shell in the middle of a change) is
// not damaged: the store reports failure for this run and moves nothing aside.
TEST_F(StoreTest, ALockedDatabaseIsNotTakenForCorrupt) {
    {
        SqliteKeyValueStore store(file());
        ASSERT_TRUE(store.set("hollmar.save.v1", "keep me"));
    }
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file().string().c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    {
        SqliteKeyValueStore store(file());
        EXPECT_FALSE(store.isOpen());
        EXPECT_TRUE(store.movedAside().empty());
    }
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    SqliteKeyValueStore store(file());
    EXPECT_EQ(store.get("hollmar.save.v1"), "keep me");
}

// A read tells an entry that is not there from one that cannot be read now (the database
// locked by another program past the busy wait): only the first may be made anew.
TEST_F(StoreTest, AReadTellsAnAbsentEntryFromAnUnreadableOne) {
    SqliteKeyValueStore store(file());
    ASSERT_TRUE(store.set("orvane.device", "abcdefghij01"));
    EXPECT_EQ(store.read("orvane.device").state, StoreRead::State::Found);
    EXPECT_EQ(store.read("orvane.device").value, "abcdefghij01");
    EXPECT_EQ(store.read("nothing").state, StoreRead::State::Absent);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file().string().c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_EQ(store.read("orvane.device").state, StoreRead::State::Failed);
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(store.read("orvane.device").state, StoreRead::State::Found);
    EXPECT_EQ(SqliteKeyValueStore({}).read("orvane.device").state, StoreRead::State::Failed);
}

}  // namespace
}  // namespace hollmar
