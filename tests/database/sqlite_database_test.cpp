/*
 * Tests the connection wrapper and the scope transaction on real database files. The fixture
 * provides an open readwrite connection with the tables item and note; tests judge the outcome by
 * querying them and by the log, which is the only place where some failures show up. A
 * SqliteTransaction begins in its constructor and, unless it was committed, rolls back in its
 * destructor. For that reason it sits in a block of its own, and the state is checked after the
 * closing brace.
 */
#include "core/core_exception.h"
#include "database/sqlite/sqlite_exception.h"
#include "database/sqlite/sqlite_transaction.h"
#include "tests/database/sqlite_test_fixture.h"

#include <QFileInfo>

using namespace ZolvaInstaller::Core;
using namespace ZolvaInstaller::Core::Database;
using namespace ZolvaInstaller::Testing;

namespace {

TEST_F(SqliteTest, ReadWriteOpeningCreatesTheFileAndReadOnlyOpeningDoesNot)
{
    const QString created = files.Join("created.db");
    SqliteDatabase writer(created, OpenMode::ReadWrite);
    writer.Open();
    EXPECT_TRUE(writer.isConnectionOpen());
    EXPECT_TRUE(QFileInfo(created).isFile());
    EXPECT_TRUE(Logged().contains("<SqliteDatabase>: Opened a readwrite connection to \"" + created + "\""));

    const QString missing = files.Join("missing.db");
    SqliteDatabase reader(missing, OpenMode::Read);
    // A read-only opening may not create the file, so a missing one is an error.
    EXPECT_THROW(reader.Open(), SqliteException);
    EXPECT_FALSE(reader.isConnectionOpen());
    EXPECT_FALSE(QFileInfo::exists(missing));
    // Nothing is left to close after a failed open.
    EXPECT_EQ(reader.CloseConnection(), 1);
}

TEST_F(SqliteTest, OpeningAnOpenConnectionKeepsIt)
{
    database->CreateStatement().Execute("CREATE TEMP TABLE scratch (x);");
    database->Open();
    EXPECT_TRUE(Logged().contains("Connection to " + file + " is already opened."));
    // A temporary table lives only as long as its connection.
    EXPECT_NO_THROW(Rows("SELECT * FROM scratch;"));
}

TEST_F(SqliteTest, CloseClosesOnceAndThenReportsAnIdleAttempt)
{
    // CloseConnection returns 0 when it closed a connection and 1 when there was none to close.
    EXPECT_EQ(database->CloseConnection(), 0);
    EXPECT_FALSE(database->isConnectionOpen());
    EXPECT_TRUE(Logged().contains("<SqliteDatabase>: Closed connection to \"" + file + "\""));
    EXPECT_EQ(database->CloseConnection(), 1);
    EXPECT_TRUE(Logged().contains("<SqliteDatabase>: Idle attempt to close a not established connection"));

    SqliteDatabase neverOpened(file, OpenMode::ReadWrite);
    EXPECT_EQ(neverOpened.CloseConnection(), 1);
}

TEST_F(SqliteTest, ClosingWithAStatementStillPreparedSucceeds)
{
    // The statement lives until the end of the test, so it is still prepared when the connection
    // closes. Plain sqlite3_close would answer SQLITE_BUSY in this state.
    SqliteStatement pending = database->CreateStatement();
    pending.Prepare("SELECT * FROM item;");
    EXPECT_EQ(database->CloseConnection(), 0);
}

TEST_F(SqliteTest, ReadOnlyConnectionReadsWhatTheWriterCommitted)
{
    database->CreateStatement().Execute("INSERT INTO note VALUES ('written');");
    SqliteDatabase reader(file, OpenMode::Read);
    reader.Open();
    EXPECT_EQ(reader.CreateStatement().GetAllRecords("SELECT text FROM note;").first()["text"].toString(), "written");
}

// The transaction of a scope: committed rows stay, the rest is rolled back.
TEST_F(SqliteTest, ScopeTransactionKeepsOnlyCommittedWrites)
{
    const struct {
        const char* text;
        bool commit;
        QStringList stored;
    } cases[] = {{"committed", true, {"committed"}}, {"abandoned", false, {}}};
    for (const auto& c : cases) {
        // Both cases use the same table, and the first one leaves rows in it.
        database->CreateStatement().Execute("DELETE FROM note;");
        {
            SqliteTransaction transaction(*database);
            EXPECT_TRUE(database->IsInTransaction());
            SqliteStatement insert = database->CreateStatement();
            insert.Prepare("INSERT INTO note (text) VALUES (?);");
            insert.Bind(QString(c.text));
            insert.Execute();
            // The binding is still in place, so the same text is inserted a second time; this is
            // why each stored text is expected twice below.
            insert.Execute();
            insert.Finalize();
            if (c.commit) {
                transaction.Commit();
                transaction.Commit(); // the second one has nothing left to commit
            }
        }
        EXPECT_FALSE(database->IsInTransaction());
        QStringList expected;
        for (const QString& text : c.stored) {
            expected << text << text;
        }
        EXPECT_EQ(Column("SELECT text FROM note;"), expected) << c.text;
    }
    EXPECT_TRUE(Logged().contains("SqliteTransaction: skip commiting transaction - transaction not started."));
    // One rollback for two cases: the destructor of the committed transaction does not log one.
    EXPECT_EQ(Logged().count("~SqliteTransaction: Rolling transaction back."), 1);
}

TEST_F(SqliteTest, ExceptionInsideAScopeTransactionRollsItBack)
{
    try {
        SqliteTransaction transaction(*database);
        database->CreateStatement().Execute("INSERT INTO item (name) VALUES ('a');");
        // The repeated name breaks the UNIQUE constraint. The exception skips Commit, and
        // unwinding destroys the transaction before the handler is entered, so the first row
        // disappears as well.
        database->CreateStatement().Execute("INSERT INTO item (name) VALUES ('a');");
        transaction.Commit();
        FAIL() << "no exception";
    } catch (const SqliteException&) {
    }
    EXPECT_TRUE(Rows("SELECT * FROM item;").isEmpty());
    EXPECT_FALSE(database->IsInTransaction());
}

TEST_F(SqliteTest, FailedCommitLeavesTheTransactionToTheRollback)
{
    // A deferred foreign key is checked at COMMIT, which then fails and
    // leaves the transaction open.
    database->CreateStatement().Execute(
        "PRAGMA foreign_keys = ON;"
        "CREATE TABLE child (parent INTEGER REFERENCES item (record_id) DEFERRABLE INITIALLY DEFERRED);");
    {
        SqliteTransaction transaction(*database);
        // No item has record_id 999, but the deferred key lets the insert pass until COMMIT.
        database->CreateStatement().Execute("INSERT INTO note VALUES ('x'); INSERT INTO child VALUES (999);");
        try {
            transaction.Commit();
            FAIL() << "no exception";
        } catch (const SqliteException& e) {
            // The extended code holds the primary one in its low byte: 787 = 3 * 256 + 19, where
            // 19 is SQLITE_CONSTRAINT.
            EXPECT_EQ(e.GetExtendedErrorCode(), 787); // SQLITE_CONSTRAINT_FOREIGNKEY
        }
        // Since the transaction is still open, the destructor has something to roll back, and the
        // valid row in note goes along with the child row.
        EXPECT_TRUE(database->IsInTransaction());
    }
    EXPECT_FALSE(database->IsInTransaction());
    EXPECT_TRUE(Rows("SELECT * FROM note;").isEmpty());
    EXPECT_TRUE(Rows("SELECT * FROM child;").isEmpty());
}

TEST_F(SqliteTest, CommitOrRollbackWithoutTransactionOnlyLogs)
{
    database->Commit();
    database->Rollback();
    EXPECT_TRUE(Logged().contains("Try to COMMIT without started transaction."));
    EXPECT_TRUE(Logged().contains("Try to ROLLBACK without started transaction."));
    // Without a transaction each statement commits by itself.
    database->CreateStatement().Execute("INSERT INTO note VALUES ('kept');");
    // The insert has already been committed on its own, so this rollback has nothing to undo.
    database->Rollback();
    EXPECT_EQ(Column("SELECT text FROM note;"), QStringList{"kept"});
}

TEST_F(SqliteTest, TransactionOutlivingItsConnectionLogsTheFailedRollback)
{
    {
        SqliteTransaction transaction(*database);
        // The transaction still refers to the database object, whose connection is now gone. Its
        // destructor tries to roll back and has to keep the resulting exception to itself.
        EXPECT_EQ(database->CloseConnection(), 0);
    }
    // Two full stops end the line because the reason brings one and the log message adds another.
    EXPECT_TRUE(Logged().contains("~SqliteTransaction: Failed to rollback transaction. Reason: Null sqlite db pointer "
                                  "passed to SqliteStatement constructor.."));
}

TEST_F(SqliteTest, FailedRollbackIsLoggedWithSqliteCodes)
{
    {
        SqliteTransaction transaction(*database);
        // The transaction ends behind the wrapper's back, so its ROLLBACK fails.
        database->CreateStatement().Execute("COMMIT;");
    }
    // A destructor cannot pass the error on, so the log has to carry the codes and SQLite's
    // message in full.
    EXPECT_TRUE(Logged().contains("~SqliteTransaction: Failed to rollback transaction. Reason: Sqlite SQL execution "
                                  "failed. SQLite: cannot rollback - no transaction is active (error code 1). "
                                  "Result code: 1. Extended error code: 1. SQLite error message: cannot "
                                  "rollback - no transaction is active."))
        << Logged().join('\n').toStdString();
}

} // namespace
