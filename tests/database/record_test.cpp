/*
 * Checks the record types that carry database rows as maps from column name to value. Select
 * lists, reading from a row, typed access and equality work on that map, so a column added with
 * Set takes part in them without further code. The first tests work in memory; the last one writes
 * records to a real cache database and reads them back through their own select lists. The prefix
 * in a select list and the prefix given to the row constructor must be the same for values to be
 * found.
 */
#include "database/db/cache_database.h"
#include "database/db/component.h"
#include "database/db/install_dir.h"
#include "database/db/package_record.h"
#include "database/db/product.h"
#include "database/sqlite/sqlite_database.h"
#include "database/sqlite/sqlite_statement.h"
#include "tests/support/log_test_support.h"

#include <functional>

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Core::Database;
using namespace ZolvaInstaller::StowkeeperCommon::DB;
using namespace ZolvaInstaller::Testing;

namespace {

// Builds the expected list from a prefix: "parent" and "id" give "parent.id AS parent_id". The
// alias keeps columns of the same name apart when several tables are joined.
QString Items(const QString& prefix, const QStringList& columns)
{
    QStringList items;
    for (const QString& column : columns) {
        items.append(QString("%1.%2 AS %1_%2").arg(prefix, column));
    }
    return items.join(',');
}

TEST(RecordTest, SelectListsNameTheColumnsInOrder)
{
    // Alphabetical, as select lists are expected to be; a new column has to be put in its sorted
    // place here.
    const QStringList componentColumns{"id", "language", "record_id", "type", "version"};
    const struct {
        const char* what;
        QString fields;
        QString expected;
    } cases[] = {
        {"component", Component().GetFieldsString("component"), Items("component", componentColumns)},
        {"product", Product().GetFieldsString("parent"), Items("parent", componentColumns)},
        {"install dir", InstallDir().GetFieldsString("install_dir"),
         "install_dir.id AS install_dir_id,install_dir.path AS install_dir_path,install_dir.record_id AS "
         "install_dir_record_id"},
        {"package", PackageRecord().GetFieldsString(""),
         "download_cache_path,id,installer_cache_path,installer_id,record_id,version"},
        {"package prefixed", PackageRecord().GetFieldsString("package"),
         Items("package",
               {"download_cache_path", "id", "installer_cache_path", "installer_id", "record_id", "version"})},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.fields, c.expected) << c.what;
    }
}

TEST(RecordTest, DefaultsAreEmptyStringsAndRecordIdZero)
{
    const Product product;
    EXPECT_EQ(product.GetRecordId(), 0u);
    // The type counts as well as the value: the default is an unsigned 64-bit zero, not an int or
    // a string.
    EXPECT_EQ(product.GetData().value("record_id").typeId(), QMetaType::ULongLong);
    EXPECT_EQ(product.GetType(), "product");
    // Copying into the base type keeps only the Record part, which is enough because the columns
    // are read through it.
    for (const Record& record : {Record(Component()), Record(PackageRecord()), Record(InstallDir())}) {
        for (auto it = record.GetData().cbegin(); it != record.GetData().cend(); ++it) {
            if (it.key() != "record_id") {
                EXPECT_EQ(it.value().typeId(), QMetaType::QString) << it.key().toStdString();
                EXPECT_TRUE(it.value().toString().isEmpty());
            }
        }
    }
    const InstallDir dir("dir.id", "/opt/x", 12);
    EXPECT_EQ(dir.GetId(), "dir.id");
    EXPECT_EQ(dir.GetPath(), "/opt/x");
    EXPECT_EQ(dir.GetRecordId(), 12u);
}

TEST(RecordTest, RowConstructorReadsOnlyItsOwnPrefixedColumns)
{
    // Mixes the wanted parent_ columns with decoys: another prefix, a bare name and a prefix in
    // different letter case.
    const QMap<QString, QVariant> row{
        {"parent_id", QString("prod")},        {"parent_version", QString("2.0")},
        {"parent_language", QString("en-us")}, {"parent_type", QString("zip")},
        {"parent_record_id", QVariant(4)},     {"component_id", QString("comp")},
        {"Parent_path", QString("/x")},        {"id", QString("bare")},
    };
    const Product product(row, "parent");
    EXPECT_EQ(product.GetId(), "prod");
    EXPECT_EQ(product.GetVersion(), "2.0");
    EXPECT_EQ(product.GetLanguage(), "en-us");
    // The row says "zip" in parent_type, yet a product keeps its own type.
    EXPECT_EQ(product.GetType(), "product");
    EXPECT_EQ(product.GetRecordId(), 4u);
    // A product has no path column, and reading a row does not add one.
    EXPECT_FALSE(product.GetData().contains("path"));

    // A key that differs in letter case does not match.
    const InstallDir dir(row, "parent");
    EXPECT_EQ(dir.GetPath(), "");
    // Empty prefix: bare names; a missing record_id stays 0.
    const Component bare(row, "");
    EXPECT_EQ(bare.GetId(), "bare");
    EXPECT_EQ(bare.GetRecordId(), 0u);
    EXPECT_EQ(bare.GetVersion(), "");
}

TEST(RecordTest, RecordIdThatDoesNotConvertReadsAsZero)
{
    Component component;
    component.Set("record_id", QString("not a number"));
    EXPECT_EQ(component.GetRecordId(), 0u);
    // Needs more than 32 bits: cut down to 32, this value would read as 0.
    component.Set("record_id", QVariant(qlonglong(1) << 40));
    EXPECT_EQ(component.GetRecordId(), quint64(1) << 40);
}

TEST(RecordTest, EqualityIgnoresOnlyTheRecordId)
{
    Component stored;
    stored.SetId("comp");
    stored.Set("version", QString("1.0"));
    stored.Set("record_id", QVariant(9)); // as read from a row
    Component described;
    described.SetId("comp");
    described.Set("version", QString("1.0"));
    EXPECT_TRUE(described == stored);
    EXPECT_TRUE(stored == described);

    // Each change alone must break equality. The last one adds a column with an empty value, so
    // the set of columns counts and not just their content.
    const std::function<void(Component&)> changes[] = {
        [](Component& c) { c.Set("language", QString("de-de")); },
        [](Component& c) { c.SetId("other"); },
        [](Component& c) { c.Set("added", QString("")); },
    };
    for (const auto& change : changes) {
        Component changed = described;
        change(changed);
        // Both directions are compared, because a check that only walks the columns of one side
        // would miss a column added on the other.
        EXPECT_FALSE(changed == stored);
        EXPECT_FALSE(stored == changed);
    }
}

TEST(RecordTest, AddedColumnJoinsTheSelectListTheRowAndEquality)
{
    PackageRecord package;
    package.Set("extra", QString("kept"));
    // The new column takes its sorted place, between download_cache_path and id.
    EXPECT_EQ(package.GetFieldsString(""),
              "download_cache_path,extra,id,installer_cache_path,installer_id,record_id,version");
    package.InitFromDatabaseRow({{"extra", QString("from row")}}, "");
    EXPECT_EQ(package.Get<QString>("extra"), "from row");
    EXPECT_EQ(package.Get<QString>("absent"), QString());
    // An empty and a null QString compare equal, so the line above cannot tell them apart; an
    // absent column must give the null one.
    EXPECT_TRUE(package.Get<QString>("absent").isNull());
}

// Records written with their column maps come back equal through their own
// select lists on a real cache database, as the queries read them.
class RecordRoundTripTest : public MainLogTest {
protected:
    TempTree files;
};

TEST_F(RecordRoundTripTest, RecordsReadBackEqualThroughTheirSelectLists)
{
    const QString path = files.Join("stowkeeper.db");
    // Opening a cache database creates the tables. The temporary is gone before the plain SQLite
    // connection below opens the same file.
    CacheDatabase(path, OpenMode::ReadWrite).Open();
    SqliteDatabase database(path, OpenMode::ReadWrite);
    database.Open();

    Component component;
    component.SetId("zolva.component");
    component.Set("version", QString("1.2.3"));
    component.Set("type", QString("zip"));
    // The path has a space and a non-ASCII letter, so text encoding is part of the round trip.
    InstallDir dir("zolva.dir", QString::fromUtf8("/opt/Z\u00f6lva Suite"), 0);
    PackageRecord package;
    package.SetId("zolva.package");
    package.Set("version", QString("1.2.3"));
    package.Set("installer_id", QString("zolva.installer"));
    package.Set("installer_cache_path", QString("/var/cache/i"));
    package.Set("download_cache_path", QString("/var/cache/d"));

    const struct {
        QString table;
        Record written;
        std::function<Record(const QMap<QString, QVariant>&)> read;
    } cases[] = {
        {"component", component, [](const auto& row) { return Component(row, "component"); }},
        {"install_dir", dir, [](const auto& row) { return InstallDir(row, "install_dir"); }},
        {"package", package, [](const auto& row) { return PackageRecord(row, "package"); }},
    };
    for (const auto& c : cases) {
        database.CreateStatement().InsertInto(c.table, c.written.GetData());
        // The table is aliased to its own name, the same string as the prefix, giving for example
        // "SELECT install_dir.id AS install_dir_id,... FROM install_dir AS install_dir;".
        const auto rows = database.CreateStatement().GetAllRecords(
            QString("SELECT %1 FROM %2 AS %2;").arg(c.written.GetFieldsString(c.table), c.table));
        // Stops the test here, because first() on an empty list is not allowed.
        ASSERT_EQ(rows.size(), 1) << c.table.toStdString();
        const Record read = c.read(rows.first());
        EXPECT_TRUE(read == c.written) << c.table.toStdString();
        // The written record held 0 and the first row of the new table reads back as 1. The
        // comparison above still holds because equality leaves the record id out.
        EXPECT_EQ(read.GetRecordId(), 1u);
    }
}

} // namespace
