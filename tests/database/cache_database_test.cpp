/*
 * Checks how the cache database file is opened, created, verified and refused. An object opened
 * for writing creates a missing file with its schema, or verifies the version of an existing one;
 * an object opened for reading does neither. The tests drive this through Open,
 * CheckOpenConnection and Close, and judge it by the exceptions, the log lines, the files left on
 * disk and what the sqlite3 shell finds in them. The clean-up triggers are tested with raw SQL, so
 * the registration code plays no part in their results.
 */
#include "core/core_exception.h"
#include "core/log/log.h"
#include "database/db/cache_database.h"
#include "database/db/db_format_exception.h"
#include "database/sqlite/sqlite_database.h"
#include "database/sqlite/sqlite_exception.h"
#include "database/sqlite/sqlite_statement.h"
#include "tests/database/database_test_support.h"

#include <QDir>
#include <QFileInfo>

#include <functional>

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Core::Database;
using namespace ZolvaInstaller::StowkeeperCommon::DB;
using namespace ZolvaInstaller::Testing;

namespace {

// The members are public because the parameter cases further down are plain lambdas that reach
// ForeignFile and `files` through a reference to the running test.
class CacheDatabaseTest : public MainLogTest {
public:
    void SetUp() override
    {
        MainLogTest::SetUp();
        // Just a name so far: neither the file nor its folders exist, and tests of a first opening
        // rely on that.
        path = files.Join("cache/db/stowkeeper.db");
    }

    // A database file made by hand with a version row holding `version`
    // (none when empty).
    QString ForeignFile(const QString& version)
    {
        // The file name is fixed, so a test can call this once; a second call would meet the
        // option table already there. The file holds nothing but that table, enough for a version
        // check and clearly not a full cache database.
        const QString foreign = files.Join("foreign.db");
        QStringList sql{
            "CREATE TABLE option (record_id INTEGER PRIMARY KEY, name TEXT NOT NULL, value TEXT NOT NULL);"};
        if (!version.isEmpty()) {
            sql << "INSERT INTO option (name, value) VALUES ('version', '" + version + "');";
        }
        SqliteCli(foreign, sql.join(' '));
        return foreign;
    }

    TempTree files;
    QString path;
};

TEST_F(CacheDatabaseTest, FreshDatabaseHasTheFullSchemaAndVersion)
{
    {
        // The inner scope ends the object, and with it its use of the file, before the shell looks
        // at what was written.
        CacheDatabase database(path, OpenMode::ReadWrite);
        database.Open();
    }
    ASSERT_TRUE(QFileInfo(path).isFile());
    EXPECT_TRUE(Logged().contains("The database path '" + QFileInfo(path).absolutePath() +
                                  "' does not exist. The path will be created!"));
    EXPECT_TRUE(Logged().contains("Current DB version matches actual version."));

    const QStringList schema = SqliteCli(path, ".schema");
    // Counts lines by how they start, so the further lines of a statement printed over several
    // lines do not add to the result.
    const auto count = [&](const QString& start) {
        return std::count_if(schema.begin(), schema.end(), [&](const QString& line) { return line.startsWith(start); });
    };
    EXPECT_EQ(count("CREATE TABLE"), 5);
    EXPECT_EQ(count("CREATE UNIQUE INDEX"), 5);
    EXPECT_EQ(count("CREATE INDEX"), 0);
    EXPECT_EQ(count("CREATE TRIGGER"), 3);

    // The complete list: five tables, five named indexes and three triggers. SQLite's automatic
    // indexes would be listed here too, so uniqueness has to come from the named indexes and not
    // from UNIQUE clauses in the tables.
    EXPECT_EQ(SqliteCli(path, "SELECT type, name, tbl_name FROM sqlite_master ORDER BY type, name;"),
              (QStringList{"index|idx_component|component", "index|idx_component_owner|component_owner",
                           "index|idx_install_dir|install_dir", "index|idx_option|option", "index|idx_package|package",
                           "table|component|component", "table|component_owner|component_owner",
                           "table|install_dir|install_dir", "table|option|option", "table|package|package",
                           "trigger|component_cleanup|component_owner", "trigger|install_dir_cleanup|component_owner",
                           "trigger|package_cleanup|component_owner"}));
    EXPECT_EQ(SqliteCli(path, "SELECT name, value FROM option;"), QStringList{"version|0.1"});
}

TEST_F(CacheDatabaseTest, TablesHaveTheirColumnsKeysAndLinks)
{
    // The temporary object creates the schema and is gone at the end of the statement.
    CacheDatabase(path, OpenMode::ReadWrite).Open();
    // name|type|not null|default|primary key
    const auto columns = [&](const QString& table) {
        return SqliteCli(path, "SELECT name, type, \"notnull\", ifnull(dflt_value, ''), pk FROM pragma_table_info('" +
                                   table + "');");
    };
    // Defaults are printed as SQL text, so the two quotes for language stand for an empty string.
    // A component stored without a language therefore gets '' and not NULL, which lets the unique
    // index over id, version and language catch repeats: SQLite treats NULLs there as different
    // from each other.
    EXPECT_EQ(columns("component"), (QStringList{"record_id|INTEGER|0||1", "id|TEXT|1||0", "version|TEXT|1||0",
                                                 "language|TEXT|1|''|0", "type|TEXT|1||0"}));
    EXPECT_EQ(columns("install_dir"), (QStringList{"record_id|INTEGER|0||1", "id|TEXT|1||0", "path|TEXT|1||0"}));
    EXPECT_EQ(columns("package"),
              (QStringList{"record_id|INTEGER|0||1", "id|TEXT|1||0", "version|TEXT|1||0", "installer_id|TEXT|1||0",
                           "installer_cache_path|TEXT|1||0", "download_cache_path|TEXT|1||0"}));
    // The product is NULL in a product's own row. As NULLs count as different in a unique index,
    // idx_component_owner does not stop a second such row for the same product; the registering
    // code has to take care of that itself.
    EXPECT_EQ(columns("component_owner"), (QStringList{"component|INTEGER|1||0", "product|INTEGER|0||0",
                                                       "install_dir|INTEGER|1||0", "package|INTEGER|0||0"}));
    EXPECT_EQ(columns("option"), (QStringList{"record_id|INTEGER|0||1", "name|TEXT|1||0", "value|TEXT|1||0"}));

    // index|unique|columns
    EXPECT_EQ(SqliteCli(path,
                        "SELECT m.name, l.\"unique\", (SELECT group_concat(name, ',') FROM pragma_index_info(m.name)) "
                        "FROM sqlite_master m, pragma_index_list(m.tbl_name) l "
                        "WHERE m.type = 'index' AND l.name = m.name ORDER BY m.name;"),
              (QStringList{"idx_component|1|id,version,language", "idx_component_owner|1|component,product",
                           "idx_install_dir|1|id", "idx_option|1|name", "idx_package|1|id,version"}));
    // Product and component both point to the component table, since products are stored as
    // component rows. RESTRICT forbids deleting a row that an ownership row still names, where
    // foreign keys are enforced, so clean-up has to follow the removal of the ownership row.
    EXPECT_EQ(SqliteCli(path,
                        "SELECT \"from\", \"table\", \"to\", on_delete FROM pragma_foreign_key_list('component_owner') "
                        "ORDER BY \"from\";"),
              (QStringList{"component|component|record_id|RESTRICT", "install_dir|install_dir|record_id|RESTRICT",
                           "package|package|record_id|RESTRICT", "product|component|record_id|RESTRICT"}));
}

// The clean-up triggers, driven by raw SQL on a fresh database: the rows
// one deletion of an ownership row leaves behind.
TEST_F(CacheDatabaseTest, TriggersRemoveWhatNoOwnershipRowNamesAnyMore)
{
    CacheDatabase(path, OpenMode::ReadWrite).Open();
    // Two products with a directory and a package each, and one component, number 3, owned by
    // both. The record ids are given explicitly so that the expected lists can name them.
    SqliteCli(path, "INSERT INTO component (record_id, id, version, type) VALUES "
                    "(1, 'product.a', '1.0', 'product'), (2, 'product.b', '1.0', 'product'), (3, 'comp', '1.0', 'zip');"
                    "INSERT INTO install_dir (record_id, id, path) VALUES (1, 'dir.a', '/a'), (2, 'dir.b', '/b');"
                    "INSERT INTO package (record_id, id, version, installer_id, installer_cache_path, "
                    "download_cache_path) VALUES (1, 'pkg.a', '1.0', 'i', '', ''), (2, 'pkg.b', '1.0', 'i', '', '');"
                    "INSERT INTO component_owner (component, product, install_dir, package) VALUES "
                    "(1, NULL, 1, 1), (3, 1, 1, 1), (3, 2, 2, 2), (2, NULL, 2, 2);");
    // Gives one line per table with the ids still in it, such as "component|2,3". The inner ORDER
    // BY fixes the order of the ids, and ifnull turns the NULL that group_concat gives for an
    // empty table into an empty text.
    const auto left = [&] {
        QStringList rows;
        for (const QString table : {"component", "install_dir", "package"}) {
            rows += SqliteCli(path, "SELECT '" + table +
                                        "', ifnull(group_concat(record_id), '') FROM (SELECT "
                                        "record_id FROM " +
                                        table + " ORDER BY record_id);");
        }
        return rows;
    };
    const struct {
        QString deletion;
        QStringList left;
    } steps[] = {
        // The component is still owned by product.b: nothing goes, not even
        // product.a, which keeps its own ownership row.
        {"component = 3 AND product = 1", {"component|1,2,3", "install_dir|1,2", "package|1,2"}},
        // product.a's own row was the last to name it, dir.a and pkg.a.
        {"component = 1", {"component|2,3", "install_dir|2", "package|2"}},
        // The component's last row: the component goes, its product stays
        // for the product's own row.
        {"component = 3", {"component|2", "install_dir|2", "package|2"}},
        {"component = 2", {"component|", "install_dir|", "package|"}},
    };
    // Each deletion works on what the previous one left, so the order of the steps matters.
    for (const auto& step : steps) {
        SqliteCli(path, "DELETE FROM component_owner WHERE " + step.deletion + ";");
        EXPECT_EQ(left(), step.left) << step.deletion.toStdString();
    }
}

// Here the product has no ownership row of its own and is named only as the parent of the
// component. Deleting that one row must remove both component rows, the parent included, and the
// directory. The row has a NULL package, which must not upset the clean-up.
TEST_F(CacheDatabaseTest, ComponentRowOfAProductGoesWithItsLastComponent)
{
    CacheDatabase(path, OpenMode::ReadWrite).Open();
    SqliteCli(path, "INSERT INTO component (record_id, id, version, type) VALUES (1, 'product', '1.0', 'product'), "
                    "(2, 'comp', '1.0', 'zip');"
                    "INSERT INTO install_dir (record_id, id, path) VALUES (1, 'dir', '/a');"
                    "INSERT INTO component_owner (component, product, install_dir, package) VALUES (2, 1, 1, NULL);"
                    "DELETE FROM component_owner;");
    EXPECT_EQ(SqliteCli(path, "SELECT count(*) FROM component; SELECT count(*) FROM install_dir;"),
              (QStringList{"0", "0"}));
}

// The first use fails with SQLite's own error and creates neither file nor folder. The failed
// connection is remembered: a second use gives a different exception without trying the file
// again, and Open logs that it is skipped instead of throwing. Close forgets the connection, and
// the next use meets the SQLite error once more.
TEST_F(CacheDatabaseTest, ReadModeCreatesNothingAndFailsUntilClosed)
{
    CacheDatabase database(path, OpenMode::Read);
    try {
        database.CheckOpenConnection();
        FAIL() << "no exception";
    } catch (const SqliteException& e) {
        EXPECT_EQ(e.GetResultCode(), 14);
        EXPECT_EQ(e.GetReason(), dbVisibleErrorMessage + " SQLite: unable to open database file (error code 14).");
    }
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(path).absolutePath()));
    try {
        database.CheckOpenConnection();
        FAIL() << "no exception";
    } catch (const SqliteException&) {
        FAIL() << "opened again before Close";
    } catch (const Core::CoreException& e) {
        EXPECT_EQ(e.GetReason(), "CacheDatabase: Cannot operate on cache database '" + path +
                                     "', because the connection can not be opened.");
    }
    database.Open();
    EXPECT_TRUE(Logged().contains("Connection to \"" + path + "\" is already opened with mode Read. Open is skipped."));
    database.Close();
    EXPECT_THROW(database.CheckOpenConnection(), SqliteException);
}

// The same file is refused with ReadWrite in the cases below. For reading, the version is not even
// looked up, as the missing log line shows.
TEST_F(CacheDatabaseTest, ReadModeOpensAFileOfAnyVersionWithoutCheck)
{
    CacheDatabase database(ForeignFile("0.2"), OpenMode::Read);
    EXPECT_NO_THROW(database.CheckOpenConnection());
    EXPECT_FALSE(Logged().contains("Verifying DB schema."));
}

// ReadWrite openings of files this program must not write to: the
// exception, the file left as it was, and every later use failing again.
struct RefusedFile {
    // Becomes the end of the test's name, so it must be unique among the cases and consist of
    // letters, digits or underscores.
    const char* name;
    // Run inside the test and not when the cases are listed, because the temporary folder belongs
    // to a fixture that does not exist at that time.
    std::function<QString(CacheDatabaseTest&)> make;
    std::function<void(const std::exception_ptr&)> check;
};

// Builds a check that throws the caught exception again to find out its type. The wanted type must
// also carry the given reason; another CoreException is reported with its own reason, and anything
// else passes on to the test framework. The reason is captured by value, since the check outlives
// this call.
template <class Exception> std::function<void(const std::exception_ptr&)> Expect(const QString& reason)
{
    return [reason](const std::exception_ptr& thrown) {
        try {
            std::rethrow_exception(thrown);
        } catch (const Exception& e) {
            EXPECT_EQ(e.GetReason(), reason);
        } catch (const Core::CoreException& e) {
            ADD_FAILURE() << "other exception: " << e.GetReason().toStdString();
        }
    };
}

class CacheDatabaseRefusal : public CacheDatabaseTest, public ::testing::WithParamInterface<RefusedFile> {};

TEST_P(CacheDatabaseRefusal, LeavesTheFileAndFailsAgainOnEveryUse)
{
    const QString file = GetParam().make(*this);
    // Taken after the file has been made, so the comparison at the end covers just what the
    // database did. It covers the whole folder, which would also show a new file next to the
    // refused one.
    const TreeSnapshot before = SnapshotTree(files.Path());
    CacheDatabase database(file, OpenMode::ReadWrite);
    // The same object is used twice and must fail the same way both times. A refused file thus
    // leaves no connection behind that a second use could mistake for a usable one.
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::exception_ptr thrown;
        try {
            database.CheckOpenConnection();
        } catch (...) {
            thrown = std::current_exception();
        }
        // Stops the test when nothing was thrown, because throwing an empty exception pointer
        // again is undefined.
        ASSERT_TRUE(thrown) << "attempt " << attempt;
        GetParam().check(thrown);
    }
    EXPECT_EQ(SnapshotTree(files.Path()), before);
}

// The version is compared exactly, so "0.1 " with a blank at the end is refused like "0.2". An
// empty file is a valid empty database to SQLite, so it opens and fails at the missing option
// table; since the file exists, it is not given a new schema. In the last case a plain file stands
// where a folder is needed, so the folder cannot be made.
INSTANTIATE_TEST_SUITE_P(
    CacheDatabase, CacheDatabaseRefusal,
    ::testing::Values(
        RefusedFile{"OtherVersion", [](CacheDatabaseTest& t) { return t.ForeignFile("0.2"); },
                    Expect<DBFormatException>("Version found in DB ('0.2') does not match any migration steps.")},
        RefusedFile{"VersionWithTrailingBlank", [](CacheDatabaseTest& t) { return t.ForeignFile("0.1 "); },
                    Expect<DBFormatException>("Version found in DB ('0.1 ') does not match any migration steps.")},
        RefusedFile{"NoVersionRow", [](CacheDatabaseTest& t) { return t.ForeignFile(""); },
                    Expect<DBFormatException>("Version info is missing in options table.")},
        RefusedFile{"EmptyFile", [](CacheDatabaseTest& t) { return t.files.WriteFile("empty.db"); },
                    Expect<SqliteException>(
                        "Error preparing SQL statement. SQLite: no such table: option (error code 1).")},
        RefusedFile{"NotADatabase",
                    [](CacheDatabaseTest& t) { return t.files.WriteFile("text.db", QByteArray(4096, 'x')); },
                    Expect<SqliteException>(
                        "Error preparing SQL statement. SQLite: file is not a database (error code 26).")},
        RefusedFile{"Directory", [](CacheDatabaseTest& t) { return t.files.MakeDir("folder.db"); },
                    Expect<Core::ArgumentException>(dbVisibleErrorMessage)},
        RefusedFile{"FolderBlockedByFile",
                    [](CacheDatabaseTest& t) { return t.files.WriteFile("blocker") + "/sub/stowkeeper.db"; },
                    Expect<Core::InvalidOperationException>(dbVisibleErrorMessage)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CacheDatabaseTest, RefusedSchemaReachesTheLogAndNoWriteFollows)
{
    const QString foreign = ForeignFile("0.2");
    CacheDatabase database(foreign, OpenMode::ReadWrite);
    // Open closes the connection itself before the exception leaves it. A failed opening for
    // reading behaves differently: there the object has to be closed by its user first.
    EXPECT_THROW(database.Open(), DBFormatException);
    EXPECT_TRUE(Logged().contains("Extracted DB version: 0.2"));
    EXPECT_TRUE(Logged().contains("Run DB schema upgrade."));
    EXPECT_TRUE(Logged().contains("CacheDatabase: Connection to " + foreign + " is closed."));
    // Open again finds no connection to skip to: it checks again.
    EXPECT_THROW(database.Open(), DBFormatException);
    EXPECT_EQ(Logged().count("Verifying DB schema."), 2);
}

TEST_F(CacheDatabaseTest, UserSeesTheDatabaseTextForPathFailures)
{
    try {
        // The empty path is refused by the constructor, before any opening.
        CacheDatabase database("", OpenMode::Read);
        FAIL() << "no exception";
    } catch (const Core::ArgumentException& e) {
        EXPECT_EQ(e.GetReason(), dbVisibleErrorMessage);
    }
    EXPECT_EQ(Core::Log::GetUserInterfaceErrors(), QList<QString>{dbVisibleErrorMessage});
    // The other tests compare with the constant, so the wording itself is pinned down here.
    EXPECT_EQ(dbVisibleErrorMessage, "Failed to open installer database.\nCheck free disk space and permissions on "
                                     "installer cache directory. If problem persists, contact support.");
}

TEST_F(CacheDatabaseTest, OpenSkipsWhenOpenAndCloseLetsTheNextUseOpenAndCheckAgain)
{
    CacheDatabase database(path, OpenMode::ReadWrite);
    // Closing an object that was never opened is allowed and leaves just a log line.
    database.Close();
    EXPECT_TRUE(Logged().contains("CacheDatabase: Db connection is not initialized, nothing to close."));
    database.CheckOpenConnection();
    database.Open();
    EXPECT_TRUE(
        Logged().contains("Connection to \"" + path + "\" is already opened with mode ReadWrite. Open is skipped."));
    database.Close();
    database.CheckOpenConnection();
    // One check for each real opening, the first use and the use after Close; the skipped Open
    // adds none. The first opening had just created the file and is checked all the same.
    EXPECT_EQ(Logged().count("Verifying DB schema."), 2);
    EXPECT_EQ(Logged().count("Current DB version matches actual version."), 2);
    EXPECT_EQ(database.GetDbLocation(), path);
}

TEST_F(CacheDatabaseTest, ExistingDatabaseIsNeitherRecreatedNorChanged)
{
    CacheDatabase(path, OpenMode::ReadWrite).Open();
    SqliteCli(path, "INSERT INTO install_dir (id, path) VALUES ('dir', '/kept');");
    // Read after the shell has added its row, so the byte comparison covers only the second
    // opening. No ownership row names that directory, which shows that opening does not clear such
    // rows away.
    const QByteArray before = ReadFile(path);
    CacheDatabase(path, OpenMode::ReadWrite).CheckOpenConnection();
    EXPECT_EQ(ReadFile(path), before);
    EXPECT_EQ(SqliteCli(path, "SELECT path FROM install_dir;"), QStringList{"/kept"});
}

// A disk that fills while the schema is written: the half-made file and its
// journal are removed, so the next opening starts afresh.
TEST_F(CacheDatabaseTest, FailedSchemaCreationRemovesTheHalfMadeFile)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The limit applies to a separate process, so the opening at the end of the test runs without
    // it. Each round needs the empty folder that the previous one left.
    for (const int limit : {0, 1024, 4096}) {
        // Not an SQLite failure to the caller: the creation says which file
        // it could not make and why.
        ProbeProcess probe({"create", path, QString::number(limit)});
        EXPECT_EQ(probe.Finish(), 2) << "limit " << limit;
        // The folder itself stays, and it must be empty, with no journal either.
        EXPECT_EQ(QDir(QFileInfo(path).absolutePath()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                  QStringList{})
            << "limit " << limit;
    }
    // A leftover file would count as an existing database and be refused, as the empty file is in
    // the cases above.
    CacheDatabase database(path, OpenMode::ReadWrite);
    EXPECT_NO_THROW(database.CheckOpenConnection());
}

} // namespace
