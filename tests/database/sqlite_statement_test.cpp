/*
 * Tests prepared statements and the errors of the SQLite wrapper. A statement comes from an open
 * connection, is prepared, bound, run or stepped, and finally finalized; the tests cover that
 * path, calls made out of order, and the way values are converted in both directions. Failures are
 * listed in a table, and one parameterized test compares the exception and the log with each
 * entry. InsertInto builds, prepares and runs an insert from a record in one call, so it has its
 * own tests for conflict actions, refused value types and left-out columns. Stored values are
 * often compared inside SQL too, so that an error in reading cannot hide one in writing.
 */
#include "core/core_exception.h"
#include "database/sqlite/sqlite_exception.h"
#include "tests/database/sqlite_test_fixture.h"

#include <QDir>

#include <functional>
#include <limits>

using namespace ZolvaInstaller::Core;
using namespace ZolvaInstaller::Core::Database;
using namespace ZolvaInstaller::Testing;

namespace {

// One way an SQLite call fails, and what the exception and the log carry.
struct SqliteFailure {
    const char* name;
    // Gets the fixture's open connection and the folder of its file. It has to end in a
    // SqliteException; returning normally fails the test.
    std::function<void(SqliteDatabase& database, const QString& folder)> action;
    QString reason;
    // The primary code, which is the low byte of the extended one: 2067 = 8 * 256 + 19.
    int resultCode;
    int extendedCode;
    QString messagePart; // contained in SQLite's own message
    QString logLine;     // the wrapper's error line
};

// Has to stand above the table: objects at namespace scope in one source file are initialized from
// top to bottom, and the entries copy this string.
const QString openFailure = SqliteDatabase::OpenFailureReason();

const SqliteFailure sqliteFailures[] = {
    {"OpenMissingFileReadOnly",
     [](SqliteDatabase&, const QString& folder) { SqliteDatabase(folder + "/missing.db", OpenMode::Read).Open(); },
     openFailure, 14, 14, "unable to open database file", "Failed to open connection to database, error code: 14"},
    {"OpenFileInMissingFolder",
     [](SqliteDatabase&, const QString& folder) {
         // A readwrite opening creates a missing file but not the folders above it.
         SqliteDatabase(folder + "/no/such/folder/x.db", OpenMode::ReadWrite).Open();
     },
     openFailure, 14, 14, "unable to open database file", "Failed to open connection to database, error code: 14"},
    {"PrepareSyntaxError", [](SqliteDatabase& db, const QString&) { db.CreateStatement().Prepare("SELEC 1;"); },
     "Error preparing SQL statement.", 1, 1, "syntax error",
     "Failed to prepare SQL statement, error code 1, statement pointer 0"},
    {"PrepareUnknownTable",
     [](SqliteDatabase& db, const QString&) { db.CreateStatement().Prepare("SELECT * FROM missing;"); },
     "Error preparing SQL statement.", 1, 1, "no such table: missing",
     "Failed to prepare SQL statement, error code 1, statement pointer 0"},
    {"ExecuteTextStopsAtFirstFailure",
     [](SqliteDatabase& db, const QString&) {
         // Each statement of the text commits by itself here, so it is the second insert that
         // meets the row of the first.
         db.CreateStatement().Execute("INSERT INTO item (name) VALUES ('a'); INSERT INTO item (name) VALUES ('a');");
     },
     "Sqlite SQL execution failed.", 19, 2067, "UNIQUE constraint failed: item.name",
     "Failed to execute SQL statement, error code: 19"},
    {"SecondBeginTransaction",
     [](SqliteDatabase& db, const QString&) {
         db.BeginTransaction();
         // SQLite does not nest BEGIN. The first transaction stays open, and the query at the end
         // of the test runs inside it.
         db.BeginTransaction();
     },
     "Sqlite SQL execution failed.", 1, 1, "cannot start a transaction within a transaction",
     "Failed to execute SQL statement, error code: 1"},
    {"ExecuteOfUniqueViolation",
     [](SqliteDatabase& db, const QString&) {
         SqliteStatement insert = db.CreateStatement();
         insert.Prepare("INSERT INTO item (name) VALUES (?);");
         insert.Bind(QString("a"));
         insert.Execute();
         // Runs again with the same binding, so the name is already taken.
         insert.Execute();
     },
     "Sqlite step execution failed.", 19, 2067, "UNIQUE constraint failed: item.name",
     "Failed to execute SQL statement prepared, error code: 19"},
    {"ExecuteOfNotNullViolation",
     [](SqliteDatabase& db, const QString&) {
         SqliteStatement insert = db.CreateStatement();
         // The name is not given and becomes NULL. The extended code is 5 * 256 + 19 = 1299.
         insert.Prepare("INSERT INTO item (number) VALUES (?);");
         insert.Bind(1);
         insert.Execute();
     },
     "Sqlite step execution failed.", 19, 1299, "NOT NULL constraint failed: item.name",
     "Failed to execute SQL statement prepared, error code: 19"},
    {"ExecuteOfQueryWithRow",
     [](SqliteDatabase& db, const QString&) {
         SqliteStatement query = db.CreateStatement();
         query.Prepare("SELECT 1;");
         // Execute is meant for statements without a result. A query that yields a row answers
         // SQLITE_ROW, which is 100, and that counts as a failure.
         query.Execute();
     },
     "Sqlite step execution failed.", 100, 100, "another row available",
     "Failed to execute SQL statement prepared, error code: 100"},
    {"WriteThroughReadOnlyConnection",
     [](SqliteDatabase&, const QString& folder) {
         // Opens the fixture's own file a second time, so the table note exists and only the write
         // can fail.
         SqliteDatabase reader(folder + "/test.db", OpenMode::Read);
         reader.Open();
         SqliteStatement insert = reader.CreateStatement();
         // Preparing an insert works on a read-only connection too; SQLite refuses it when the
         // statement runs.
         insert.Prepare("INSERT INTO note (text) VALUES ('x');");
         insert.Execute();
     },
     "Sqlite step execution failed.", 8, 8, "attempt to write a readonly database",
     "Failed to execute SQL statement prepared, error code: 8"},
    {"NextOfFailingQuery",
     [](SqliteDatabase& db, const QString&) {
         SqliteStatement query = db.CreateStatement();
         // The argument is -2^63, whose absolute value is one more than the largest 64-bit
         // integer. The text compiles, so the error appears when the row is computed.
         query.Prepare("SELECT abs(-9223372036854775807 - 1);");
         query.Next();
     },
     "Sqlite step failed.", 1, 1, "integer overflow", "Failed to evaluate SQL statement, error code: 1"},
    {"BindTextOutOfRange",
     [](SqliteDatabase& db, const QString&) {
         SqliteStatement query = db.CreateStatement();
         query.Prepare("SELECT ?;");
         // Placeholders count from 1, so with a single one index 2 lies past the end.
         query.BindValue(2, QString("x"));
     },
     "Unable to bind value.", 25, 25, "column index out of range",
     "Failed to bind text value to SQL statement, error code: 25"},
    {"BindIntegerOutOfRange",
     [](SqliteDatabase& db, const QString&) {
         SqliteStatement query = db.CreateStatement();
         query.Prepare("SELECT ?;");
         // Index 0 lies before the first placeholder, and the integer binding reports it with the
         // same code but its own log line.
         query.BindValue(0, 5);
     },
     "Unable to bind value.", 25, 25, "column index out of range",
     "Failed to bind integer value to SQL statement, error code: 25"},
};

class SqliteFailureTest : public SqliteTest, public ::testing::WithParamInterface<SqliteFailure> {};

TEST_P(SqliteFailureTest, ThrowsWithSqliteCodesAndMessageAndLogsTheCode)
{
    const SqliteFailure& failure = GetParam();
    try {
        // The statements made by the action, and in some cases its connection, are destroyed
        // before the handler runs. The exception therefore has to hold the codes and the message
        // itself.
        failure.action(*database, files.Path());
        FAIL() << "no exception";
    } catch (const SqliteException& e) {
        // The reason tells what SQLite said, for whoever shows it.
        const QString reason = QString("%1 SQLite: %2 (error code %3).")
                                   .arg(failure.reason, e.GetSqliteErrorMessage())
                                   .arg(failure.extendedCode);
        // The number in the text is the extended code, for example "Sqlite step execution failed.
        // SQLite: UNIQUE constraint failed: item.name (error code 2067)."
        EXPECT_EQ(e.GetReason(), reason);
        EXPECT_EQ(e.GetResultCode(), failure.resultCode);
        EXPECT_EQ(e.GetExtendedErrorCode(), failure.extendedCode);
        EXPECT_TRUE(e.GetSqliteErrorMessage().contains(failure.messagePart)) << e.GetSqliteErrorMessage().toStdString();
        // The copy that crosses threads keeps every value.
        std::unique_ptr<QException> copy(e.clone());
        try {
            // raise() has to throw the derived type. A plain QException would lose the codes and
            // pass by the handler below.
            copy->raise();
        } catch (const SqliteException& raised) {
            EXPECT_EQ(raised.GetReason(), reason);
            EXPECT_EQ(raised.GetExtendedErrorCode(), failure.extendedCode);
            EXPECT_EQ(raised.GetSqliteErrorMessage(), e.GetSqliteErrorMessage());
        }
    }
    // Checked outside the handlers because the line is written by the wrapper, not by the
    // exception.
    EXPECT_TRUE(Logged().contains(failure.logLine)) << Logged().join('\n').toStdString();
    // The connection the failure happened on stays usable.
    EXPECT_TRUE(database->isConnectionOpen());
    EXPECT_NO_THROW(Rows("SELECT count(*) FROM item;"));
}

// The lambda names each run after its entry, so the names must be unique and consist of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Sqlite, SqliteFailureTest, ::testing::ValuesIn(sqliteFailures),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SqliteExceptionTest, NullConnectionReadsAsOutOfMemory)
{
    // For a null handle SQLite itself reports SQLITE_NOMEM, which is 7, together with this
    // message.
    const SqliteException e("reason", nullptr);
    EXPECT_EQ(e.GetResultCode(), 7);
    EXPECT_EQ(e.GetSqliteErrorMessage(), "out of memory");
}

// Calls that need a prepared statement refuse to run without one.
TEST_F(SqliteTest, UnpreparedStatementRefusesEveryCallThatNeedsIt)
{
    // Executing, stepping and reading a record each have their own reason, while both kinds of
    // binding share one.
    const struct {
        std::function<void(SqliteStatement&)> call;
        QString reason;
    } calls[] = {
        {[](SqliteStatement& s) { s.Execute(); },
         "Cannot execute statement, because it is not initialized (not prepared)."},
        {[](SqliteStatement& s) { s.Next(); },
         "Step will not be executed: statement is not initialized (not prepared)."},
        {[](SqliteStatement& s) { s.GetRecord(); },
         "Get record skipping: statement is not initialized (not prepared)."},
        {[](SqliteStatement& s) { s.BindValue(1, 1); }, "Cannot bind: statement is not initialized."},
        {[](SqliteStatement& s) { s.BindValue(1, QString("x")); }, "Cannot bind: statement is not initialized."},
    };
    for (const auto& c : calls) {
        // Each call is tried twice on one object: before it was ever prepared, and after Finalize.
        SqliteStatement statement = database->CreateStatement();
        try {
            c.call(statement);
            ADD_FAILURE() << "no exception for " << c.reason.toStdString();
        } catch (const InvalidOperationException& e) {
            EXPECT_EQ(e.GetReason(), c.reason);
        }
        // After a finalization the statement is as unprepared as a new one.
        statement.Prepare("SELECT 1;");
        statement.Finalize();
        EXPECT_THROW(c.call(statement), InvalidOperationException);
    }
}

TEST_F(SqliteTest, StatementNeedsAnOpenConnection)
{
    try {
        SqliteStatement statement(nullptr);
        FAIL() << "no exception";
    } catch (const ArgumentException& e) {
        EXPECT_EQ(e.GetReason(), "Null sqlite db pointer passed to SqliteStatement constructor.");
    }
    // Never opened, so there is no handle to give to the statement. BeginTransaction fails with
    // the same exception type, since it needs a statement as well.
    SqliteDatabase closed(file, OpenMode::ReadWrite);
    EXPECT_THROW(closed.CreateStatement(), ArgumentException);
    EXPECT_THROW(closed.BeginTransaction(), ArgumentException);
}

TEST_F(SqliteTest, FinalizeOfAFailedStatementLogsTheErrorAndReleasesIt)
{
    SqliteStatement insert = database->CreateStatement();
    insert.Prepare("INSERT INTO item (name) VALUES ('a');");
    insert.Execute();
    EXPECT_THROW(insert.Execute(), SqliteException);
    // sqlite3_finalize repeats the error of the last failed run, so the 19 in the log belongs to
    // the insert above. The statement is released all the same, and the call does not throw.
    EXPECT_NO_THROW(insert.Finalize());
    EXPECT_TRUE(Logged().contains("Failed to finalize SQL statement, error code: 19"));
    EXPECT_THROW(insert.Execute(), InvalidOperationException);
    EXPECT_EQ(Column("SELECT name FROM item;"), QStringList{"a"});
}

TEST_F(SqliteTest, RowCarriesEachStorageClassAsItsVariant)
{
    const auto rows =
        Rows("SELECT 7 AS i, 'text' AS t, NULL AS n, 1.5 AS r, x'00ff' AS b, 'first' AS d, 'second' AS d;");
    ASSERT_EQ(rows.size(), 1);
    const ColumnMap& row = rows.first();
    // Seven columns are selected and four keys come back: the real r and the blob b are left out,
    // and the two columns named d share one entry, in which the later value stays.
    EXPECT_EQ(row.keys(), (QStringList{"d", "i", "n", "t"}));
    EXPECT_EQ(row["i"].typeId(), QMetaType::Int);
    EXPECT_EQ(row["i"].toInt(), 7);
    EXPECT_EQ(row["t"].typeId(), QMetaType::QString);
    EXPECT_EQ(row["t"].toString(), "text");
    EXPECT_EQ(row["n"].typeId(), QMetaType::QString);
    // NULL arrives as a null string, which isNull() tells apart from empty text.
    EXPECT_TRUE(row["n"].toString().isNull());
    EXPECT_EQ(row["d"].toString(), "second");
}

TEST_F(SqliteTest, TextIsReadAsUtf8)
{
    const QString text = QString::fromUtf8("Gr\u00fc\u00dfe \u65e5\u672c \U0001F600");
    SqliteStatement insert = database->CreateStatement();
    insert.Prepare("INSERT INTO note (text) VALUES (?);");
    insert.Bind(text);
    insert.Execute();
    EXPECT_EQ(Column("SELECT text FROM note;"), QStringList{text});
    // SQLite counts code points: 5 + 1 + 2 + 1 + 1 = 10. The QString itself has 11 units, because
    // the last character needs a surrogate pair.
    EXPECT_EQ(Column("SELECT length(text) FROM note;"), QStringList{"10"});
}

TEST_F(SqliteTest, QueriesGiveRowsInOrderAndAnEmptyListForNone)
{
    database->CreateStatement().Execute("INSERT INTO note VALUES ('b'); INSERT INTO note VALUES ('a');");
    EXPECT_EQ(Column("SELECT text FROM note ORDER BY text;"), (QStringList{"a", "b"}));
    EXPECT_TRUE(Rows("SELECT text FROM note WHERE text = 'c';").isEmpty());
}

// 64-bit integers keep every bit both ways; those that fit an int come back
// as int.
class SqliteIntegerTest : public SqliteTest, public ::testing::WithParamInterface<qint64> {};

TEST_P(SqliteIntegerTest, RoundTripsThroughBindingAndReading)
{
    const qint64 value = GetParam();
    SqliteStatement insert = database->CreateStatement();
    insert.Prepare("INSERT INTO item (name, number) VALUES ('bound', ?);");
    insert.BindValue(1, value);
    insert.Execute();

    // The limits belong to the int range: 2147483647 is read as Int and 2147483648 as LongLong.
    const bool fitsInt = value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max();
    const auto rows = Rows("SELECT number FROM item WHERE name = 'bound';");
    ASSERT_EQ(rows.size(), 1);
    const QVariant read = rows.first()["number"];
    EXPECT_EQ(read.typeId(), fitsInt ? QMetaType::Int : QMetaType::LongLong);
    EXPECT_EQ(read.toLongLong(), value);
    // SQLite itself holds the full value.
    EXPECT_EQ(Column("SELECT number = " + QString::number(value) + " FROM item WHERE name = 'bound';"),
              QStringList{"1"});

    // The variadic form picks the 64-bit binding for 64-bit arguments, and a
    // record's unsigned value goes in whole as well.
    SqliteStatement query = database->CreateStatement();
    query.Prepare("SELECT count(*) AS c FROM item WHERE number = ? AND name = ?;");
    query.Bind(value, QString("bound"));
    // Finds the row only if both arguments arrive unchanged and in order, each bound according to
    // its own type.
    EXPECT_EQ(query.GetAllRecords().first()["c"].toInt(), 1);
    // A negative number would turn into a different value as quint64, so the record part is left
    // out for it.
    if (value >= 0) {
        SqliteStatement record = database->CreateStatement();
        record.InsertInto("item", {{"name", QString("record")}, {"other", QVariant(quint64(value))}});
        EXPECT_EQ(Column("SELECT other = " + QString::number(value) + " FROM item WHERE name = 'record';"),
                  QStringList{"1"});
    }
}

// Includes the first values outside int on both sides, 2147483648 and -2147483649, and both ends
// of the 64-bit range.
INSTANTIATE_TEST_SUITE_P(Sqlite, SqliteIntegerTest,
                         ::testing::Values(qint64(0), qint64(-1), qint64(std::numeric_limits<int>::max()),
                                           qint64(std::numeric_limits<int>::max()) + 1,
                                           qint64(std::numeric_limits<int>::min()) - 1, qint64(1) << 40,
                                           std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::min()));

TEST_F(SqliteTest, UnsignedValueBeyondSigned64BitsIsRefused)
{
    SqliteStatement insert = database->CreateStatement();
    insert.Prepare("INSERT INTO item (name, number) VALUES ('big', ?);");
    EXPECT_THROW(insert.BindValue(1, std::numeric_limits<quint64>::max()), ArgumentException);
    // 2^63 is the smallest value refused, one more than the largest signed 64-bit integer. The
    // record form refuses it just as direct binding does.
    EXPECT_THROW(insert.InsertInto("item", {{"name", QString("big")}, {"number", QVariant(quint64(1) << 63)}}),
                 ArgumentException);
    EXPECT_TRUE(Rows("SELECT * FROM item;").isEmpty());
}

// SQLite copies bound text: strings that die right after binding are still
// what the statement writes, whatever text encoding the file has (SQLite
// keeps UTF-16 text as it was bound when the file holds UTF-16).
class SqliteTextEncodingTest : public SqliteTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(SqliteTextEncodingTest, BoundTextOutlivesTheStringItCameFrom)
{
    SqliteDatabase encoded(files.Join("encoded.db"), OpenMode::ReadWrite);
    encoded.Open();
    encoded.CreateStatement().Execute(
        QString("PRAGMA encoding = '%1'; CREATE TABLE item (name TEXT, other TEXT);").arg(GetParam()));
    SqliteStatement insert = encoded.CreateStatement();
    insert.Prepare("INSERT INTO item (name, other) VALUES (?, ?);");
    const int count = 50;
    for (int i = 0; i < count; ++i) {
        const QString name = QString("name-%1").arg(i);
        const QString other = QString("other-%1").arg(i).repeated(20);
        // Building from a pointer and a size makes real copies. A plain copy of name would share
        // its buffer with the variable, which is still alive when the insert runs, and the test
        // would prove nothing. These copies die at the end of this statement.
        insert.Bind(QString(name.constData(), name.size()), QString(other.constData(), other.size()));
        // Strings of the same sizes take the memory the temporaries had.
        const QString fillers[] = {QString(name.size(), 'Z'), QString(other.size(), 'Z')};
        // If SQLite had kept pointers instead of copies, the row could now hold the Z characters
        // of the fillers.
        insert.Execute();
    }
    insert.Finalize();
    EXPECT_EQ(encoded.CreateStatement().GetAllRecords("PRAGMA encoding;").first().first().toString(), GetParam());
    const auto rows = encoded.CreateStatement().GetAllRecords("SELECT name, other FROM item ORDER BY rowid;");
    ASSERT_EQ(rows.size(), count);
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(rows[i]["name"].toString(), QString("name-%1").arg(i));
        EXPECT_EQ(rows[i]["other"].toString(), QString("other-%1").arg(i).repeated(20));
    }
}

// The hyphen is not allowed in a test name, so "UTF-16le" becomes "UTF16le".
INSTANTIATE_TEST_SUITE_P(Sqlite, SqliteTextEncodingTest, ::testing::Values("UTF-8", "UTF-16le"),
                         [](const auto& info) { return QString(info.param).remove('-').toStdString(); });

TEST_F(SqliteTest, NullOrEmptyTextIsStoredAsEmptyTextAndZeroEndsIt)
{
    const struct {
        QString bound;
        // The length 5 is passed explicitly so that the string really contains the zero and the
        // letters after it. Only "ab" is expected in the table.
        QString stored;
    } cases[] = {{QString(), ""}, {QString(""), ""}, {QString::fromUtf16(u"ab\0cd", 5), "ab"}};
    for (const auto& c : cases) {
        database->CreateStatement().Execute("DELETE FROM note;");
        SqliteStatement insert = database->CreateStatement();
        insert.Prepare("INSERT INTO note (text) VALUES (?);");
        insert.BindValue(1, c.bound);
        insert.Execute();
        // The type is part of the result, so a stored NULL cannot pass for empty text: joining
        // with NULL gives NULL, not "text:".
        EXPECT_EQ(Column("SELECT typeof(text) || ':' || text FROM note;"), QStringList{"text:" + c.stored});
    }
}

TEST_F(SqliteTest, PreparedStatementRunsAgainWithItsBindings)
{
    SqliteStatement insert = database->CreateStatement();
    insert.Prepare("INSERT INTO note (text) VALUES (?);");
    insert.Bind(QString("again"));
    insert.Execute();
    // Running a statement does not clear its bindings, so the text need not be bound again.
    insert.Execute();
    EXPECT_EQ(Column("SELECT text FROM note;"), (QStringList{"again", "again"}));
}

TEST_F(SqliteTest, PrepareCompilesTheFirstStatementAndExecuteRunsAll)
{
    const QString twoInserts = "INSERT INTO note VALUES ('one'); INSERT INTO note VALUES ('two');";
    SqliteStatement first = database->CreateStatement();
    // Preparing stops after the first semicolon, and the second insert is ignored without an
    // error.
    first.Prepare(twoInserts);
    first.Execute();
    EXPECT_EQ(Column("SELECT text FROM note;"), QStringList{"one"});
    database->CreateStatement().Execute(twoInserts);
    // One row from the prepared statement and two from the whole text make three.
    EXPECT_EQ(Column("SELECT text FROM note;"), (QStringList{"one", "one", "two"}));
}

// InsertInto under each conflict action, against an existing row with the
// same unique name.
struct ConflictCase {
    const char* name;
    ConflictAction action;
    bool throws;
    QString storedOther; // of the row named "a" afterwards
};

class SqliteConflictTest : public SqliteTest, public ::testing::WithParamInterface<ConflictCase> {};

TEST_P(SqliteConflictTest, InsertIntoResolvesAUniqueConflictByItsAction)
{
    const ConflictCase& c = GetParam();
    database->CreateStatement().Execute("INSERT INTO item (name, other) VALUES ('a', 'old');");
    SqliteStatement insert = database->CreateStatement();
    // Has to come before InsertInto, because the action becomes part of the SQL text.
    insert.SetConflictAction(c.action);
    const ColumnMap record{{"record_id", QVariant(quint64(77))}, {"name", QString("a")}, {"other", QString("new")}};
    if (c.throws) {
        try {
            insert.InsertInto("item", record);
            FAIL() << "no exception";
        } catch (const SqliteException& e) {
            EXPECT_EQ(e.GetResultCode(), 19);
            EXPECT_EQ(e.GetExtendedErrorCode(), 2067);
        }
    } else {
        insert.InsertInto("item", record);
    }
    // Tells Replace from Ignore, neither of which throws: Replace removes the old row in favour of
    // the new one, and Ignore drops the new one.
    EXPECT_EQ(Column("SELECT other FROM item WHERE name = 'a';"), QStringList{c.storedOther});
    // record_id is left to SQLite.
    EXPECT_TRUE(Rows("SELECT * FROM item WHERE record_id = 77;").isEmpty());
    // Any value other than Replace and Ignore ends up as ABORT, including the 9 in the last case.
    const QString word = c.action == ConflictAction::Replace  ? "REPLACE"
                         : c.action == ConflictAction::Ignore ? "IGNORE"
                                                              : "ABORT";
    EXPECT_TRUE(Logged().contains("Executing prepared statement. Statement after bindings are done: INSERT OR " + word +
                                  " INTO item (name,other) VALUES('a','new');"))
        << Logged().join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Sqlite, SqliteConflictTest,
                         ::testing::Values(ConflictCase{"Abort", ConflictAction::Abort, true, "old"},
                                           ConflictCase{"Replace", ConflictAction::Replace, false, "new"},
                                           ConflictCase{"Ignore", ConflictAction::Ignore, false, "old"},
                                           ConflictCase{"UnknownValueAborts", ConflictAction(9), true, "old"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SqliteTest, InsertIntoRefusesValuesOfOtherTypesBeforeRunning)
{
    // Even a plain int is refused here, while the other tests pass integers in records as quint64.
    const QVariant refused[] = {QVariant(5), QVariant(qint64(5)), QVariant(1.5), QVariant()};
    for (const QVariant& value : refused) {
        SqliteStatement insert = database->CreateStatement();
        try {
            insert.InsertInto("item", {{"name", QString("x")}, {"number", value}});
            ADD_FAILURE() << "no exception for " << value.typeName();
        } catch (const SqliteException&) {
            // A separate handler tells a value that got as far as SQLite from one refused
            // beforehand.
            ADD_FAILURE() << "SQL ran for " << value.typeName();
        } catch (const CoreException& e) {
            EXPECT_EQ(e.GetReason(), "Incorrect data type in record.");
        }
    }
    EXPECT_TRUE(Rows("SELECT * FROM item;").isEmpty());
}

TEST_F(SqliteTest, InsertIntoWithNothingButRecordIdFailsToPrepare)
{
    SqliteStatement insert = database->CreateStatement();
    try {
        // record_id is left out of the statement, so no column remains and the lists in
        // parentheses are empty, which SQLite rejects at the closing one.
        insert.InsertInto("item", {{"record_id", QVariant(quint64(1))}});
        FAIL() << "no exception";
    } catch (const SqliteException& e) {
        EXPECT_EQ(e.GetReason(), "Error preparing SQL statement. SQLite: near \")\": syntax error (error code 1).");
    }
}

TEST_F(SqliteTest, DumpRecordPadsColumnNamesToSixteen)
{
    Log::SetDebugLogLevel(true);
    // Names are filled up to sixteen characters and followed by a space, so "id" gets 15 spaces in
    // all. The 20 characters of "installer_cache_path" are not cut and get just the one space.
    DumpRecord({{"id", QString("x")}, {"installer_cache_path", QString("/c")}, {"record_id", QVariant(quint64(3))}});
    const QStringList lines = Logged();
    const QStringList expected{"Dump of the record:", "id               x", "installer_cache_path /c",
                               "record_id        3"};
    // Only the last four lines are compared, because the log may already hold others. The size
    // check keeps the start position below from becoming negative.
    ASSERT_GE(lines.size(), expected.size());
    EXPECT_EQ(lines.mid(lines.size() - expected.size()), expected);
}

} // namespace
