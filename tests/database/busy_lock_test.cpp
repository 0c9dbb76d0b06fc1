// Another process holding the database file: a statement waits for the lock
// up to the connection's busy timeout instead of failing at once.
#include "database/db/cache_database.h"
#include "database/sqlite/sqlite_database.h"
#include "database/sqlite/sqlite_exception.h"
#include "database/sqlite/sqlite_statement.h"
#include "tests/database/database_test_support.h"

#include <QElapsedTimer>
#include <QScopeGuard>

#include <chrono>
#include <functional>
#include <thread>

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Core::Database;
using namespace ZolvaInstaller::StowkeeperCommon::DB;
using namespace ZolvaInstaller::Testing;

namespace {

class BusyLockTest : public MainLogTest {
protected:
    void SetUp() override
    {
        MainLogTest::SetUp();
        path = files.Join("stowkeeper.db");
        CacheDatabase(path, OpenMode::ReadWrite).Open();
    }

    // Starts a process that holds an exclusive lock on the file for holdMs
    // and writes the row ('holder', 'held') under it.
    std::unique_ptr<ProbeProcess> HoldLock(int holdMs)
    {
        auto holder = std::make_unique<ProbeProcess>(QStringList{
            "lock", path, QString::number(holdMs), "INSERT INTO option (name, value) VALUES ('holder', 'held');"});
        EXPECT_EQ(holder->ReadLine(), "locked");
        return holder;
    }

    static void Insert(SqliteDatabase& database, const QString& name)
    {
        SqliteStatement insert = database.CreateStatement();
        insert.InsertInto("option", {{"name", name}, {"value", QString("mine")}});
    }

    TempTree files;
    QString path;
};

TEST_F(BusyLockTest, WriteWaitsForALockReleasedWithinTheTimeout)
{
    SqliteDatabase database(path, OpenMode::ReadWrite);
    database.Open();
    ASSERT_EQ(database.GetBusyTimeout(), SqliteDatabase::defaultBusyTimeout);
    database.CreateStatement().GetAllRecords("SELECT * FROM option;"); // schema read before the lock

    auto holder = HoldLock(1500);
    ASSERT_NO_THROW(Insert(database, "writer"));
    EXPECT_EQ(holder->Finish(), 0);
    // The write went in after the holder's commit.
    EXPECT_EQ(SqliteCli(path, "SELECT name FROM option WHERE name != 'version' ORDER BY record_id;"),
              (QStringList{"holder", "writer"}));
}

TEST_F(BusyLockTest, WriteFailsWithTheBusyCodeAfterTheTimeout)
{
    SqliteDatabase database(path, OpenMode::ReadWrite);
    database.Open();
    database.CreateStatement().GetAllRecords("SELECT * FROM option;");

    auto holder = HoldLock(SqliteDatabase::defaultBusyTimeout + 4000);
    QElapsedTimer timer;
    timer.start();
    try {
        Insert(database, "writer");
        FAIL() << "the write went through a held lock";
    } catch (const SqliteException& e) {
        EXPECT_EQ(e.GetResultCode(), 5); // SQLITE_BUSY
        EXPECT_EQ(e.GetReason(), "Sqlite step execution failed. SQLite: database is locked (error code 5). Another "
                                 "program holds the database '" + path + "' locked. Try again once that program has "
                                 "ended.");
    }
    EXPECT_GE(timer.elapsed(), SqliteDatabase::defaultBusyTimeout * 9 / 10);
    // A holder killed with its transaction open leaves none of its writes.
    holder->process.kill();
    holder->process.waitForFinished();
    EXPECT_EQ(SqliteCli(path, "SELECT name FROM option;"), QStringList{"version"});
}

// A run cancelled before it changed anything does not wait out the busy
// timeout: the wait in progress ends with the busy code, and so does every
// later one, before it waits, until the waits are allowed again.
TEST_F(BusyLockTest, AbandonedWaitsFailWithTheBusyCodeAtOnceUntilAllowedAgain)
{
    SqliteDatabase database(path, OpenMode::ReadWrite);
    database.Open();
    database.SetBusyTimeout(600000);
    database.CreateStatement().GetAllRecords("SELECT * FROM option;");
    auto holder = HoldLock(600000);
    const auto allow = qScopeGuard([] { SqliteDatabase::AllowBusyWaits(); });
    EXPECT_FALSE(SqliteDatabase::AWaitWasAbandoned());

    // From another thread, once the write has begun to wait.
    std::thread abandon([this] {
        while (!Logged().join('\n').contains("Inserting data into table 'option'.")) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        SqliteDatabase::AbandonBusyWaits();
    });
    const auto join = qScopeGuard([&] { abandon.join(); });
    for (const QString& name : {QString("waiting"), QString("later")}) {
        try {
            Insert(database, name);
            FAIL() << "the write went through a held lock";
        } catch (const SqliteException& e) {
            EXPECT_EQ(e.GetResultCode(), 5) << name.toStdString(); // SQLITE_BUSY
        }
    }
    // The waits that were cut short are known until waits are allowed.
    EXPECT_TRUE(SqliteDatabase::AWaitWasAbandoned());
    SqliteDatabase::AllowBusyWaits();
    EXPECT_FALSE(SqliteDatabase::AWaitWasAbandoned());
    EXPECT_TRUE(Logged().join('\n').contains("waits for a database another program holds locked are abandoned"));

    // Allowed again, a wait lasts until the lock is let go.
    holder->process.kill();
    holder->process.waitForFinished();
    ASSERT_NO_THROW(Insert(database, "allowed"));
    EXPECT_EQ(SqliteCli(path, "SELECT name FROM option WHERE name != 'version';"), QStringList{"allowed"});

    // Abandoned while no lock is held, nothing waits: nothing was cut short.
    SqliteDatabase::AbandonBusyWaits();
    ASSERT_NO_THROW(Insert(database, "unheld"));
    EXPECT_FALSE(SqliteDatabase::AWaitWasAbandoned());
}

// The cache database's own connections wait as well: the opening reads the
// schema version, a registration writes, and a read-only object reads while
// the other program commits.
TEST_F(BusyLockTest, CacheDatabaseWaitsForALockReleasedWithinTheTimeout)
{
    const struct {
        const char* what;
        OpenMode mode;
        bool openedBefore;
        std::function<void(CacheDatabase&)> use;
    } uses[] = {
        {"opening", OpenMode::ReadWrite, false, [](CacheDatabase& db) { db.CheckOpenConnection(); }},
        {"registration", OpenMode::ReadWrite, true,
         [](CacheDatabase& db) {
             db.PutComponent(MakeComponent("zolva.tool", "1.0"), MakeProduct("zolva.suite", "1.0"),
                             MakeDir("dir", "/opt/zolva"), MakePackage("zolva.tool.pkg", "1.0"));
         }},
        {"read-only query", OpenMode::Read, false, [](CacheDatabase& db) { db.GetInstallDirs(); }},
    };
    for (const auto& use : uses) {
        CacheDatabase database(path, use.mode);
        if (use.openedBefore) {
            database.CheckOpenConnection();
        }
        auto holder = HoldLock(1500);
        EXPECT_NO_THROW(use.use(database)) << use.what;
        EXPECT_EQ(holder->Finish(), 0);
        SqliteCli(path, "DELETE FROM option WHERE name = 'holder';");
    }
    EXPECT_EQ(RowCounts(path), "2|1|1|1");
}

} // namespace
