/*
 * Checks what the cache database stores on registration and removal, and what its queries give
 * back. The tests write through the Put and Remove calls of the fixture's `database`, then read
 * the outcome through the query methods or through the sqlite3 shell on the same file, which does
 * not rely on the code under test. The constant records below are shared between tests. Further
 * objects on the same file show a stricter duplicate rule and read-only use, and failed
 * registrations are judged by comparing whole dumps. The last test expects equal records with the
 * debug log off and on.
 */
#include "core/core_exception.h"
#include "core/version_range.h"
#include "database/db/cache_database.h"
#include "database/sqlite/sqlite_exception.h"
#include "datamodel/any_version_range.h"
#include "tests/database/database_test_support.h"

#include <QFileInfo>

#include <functional>

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Core::Database;
using namespace ZolvaInstaller::StowkeeperCommon::DB;
using namespace ZolvaInstaller::Testing;

namespace {

const Product suite = MakeProduct("zolva.suite", "1.0");
const Product other = MakeProduct("zolva.other", "1.0");
const Component tool = MakeComponent("zolva.tool", "1.0");
const InstallDir one = MakeDir("dir.one", "/opt/one");
const InstallDir two = MakeDir("dir.two", "/opt/two");
const PackageRecord suitePackage = MakePackage("zolva.suite.pkg", "1.0");
const PackageRecord otherPackage = MakePackage("zolva.other.pkg", "1.0");
const PackageRecord toolPackage = MakePackage("zolva.tool.pkg", "1.0");
// Same id as toolPackage but a newer version. Packages are unique by id and version together, so
// 1.0 and 1.1 are two separate rows, and moving a component to 1.1 can leave the 1.0 row with no
// ownership row that names it.
const PackageRecord toolPackageNext = MakePackage("zolva.tool.pkg", "1.1");

// Queries and registrations of the back end's cache database.
class CacheQueriesTest : public BackEndCacheDatabaseTest {
protected:
    // What the tables hold, one line per row, as the sqlite3 shell reads it;
    // an ownership row reads "owner <component> <product or -> <dir> <package or ->".
    QStringList Contents()
    {
        // Each table is sorted inside its own subselect, so the lines come out table by table,
        // ownership last, and expected lists must follow that order. The product and package are
        // left-joined because both may be NULL in an ownership row. Joining text with NULL gives
        // NULL in SQL, so a missing package turns the whole "id version" text into a single "-".
        return SqliteCli(
            path,
            "SELECT * FROM (SELECT 'component ' || id || ' ' || version FROM component ORDER BY 1);"
            "SELECT * FROM (SELECT 'install_dir ' || id || ' ' || path FROM install_dir ORDER BY 1);"
            "SELECT * FROM (SELECT 'package ' || id || ' ' || version || ' ' || installer_id FROM package ORDER BY 1);"
            "SELECT * FROM (SELECT 'owner ' || c.id || ' ' || ifnull(p.id, '-') || ' ' || d.id || ' ' || "
            "ifnull(k.id || ' ' || k.version, '-') FROM component_owner o "
            "JOIN component c ON c.record_id = o.component LEFT JOIN component p ON p.record_id = o.product "
            "JOIN install_dir d ON d.record_id = o.install_dir LEFT JOIN package k ON k.record_id = o.package "
            "ORDER BY 1);");
    }

    // "<component version>|<language>|<product id or ->" of each state, sorted.
    static QStringList Describe(const ComponentStates& states)
    {
        // Fetching tuple members by type works because each of the four record types occurs once
        // in a state. A state without an owning product holds a Product with an empty id, shown as
        // "-": version 3.0 without language or owner gives "3.0||-".
        QStringList lines;
        for (const ComponentState& state : states) {
            const Product& product = std::get<Product>(state);
            lines.append(QString("%1|%2|%3")
                             .arg(std::get<Component>(state).GetVersion(), std::get<Component>(state).GetLanguage(),
                                  product.GetId().isEmpty() ? "-" : product.GetId()));
        }
        // Sorting frees the expected lists from the order in which a query returns its rows, so
        // they must themselves be written in sorted order.
        lines.sort();
        return lines;
    }
};

// Registrations and removals one after the other, with the rows each one
// leaves: the clean-up triggers on removal, and the rows a replacing
// registration no longer names.
TEST_F(CacheQueriesTest, RegistrationsAndRemovalsLeaveOnlyNamedRows)
{
    // The steps run on one database and build on each other, so they cannot be reordered or
    // dropped singly. In the fourth step the tool moves to dir.two and package 1.1: its ownership
    // row for zolva.suite is replaced, not doubled, and package 1.0 vanishes because nothing names
    // it now, while dir.one stays for the product's own row.
    const struct {
        const char* step;
        std::function<void(CacheDatabase&)> change;
        QStringList contents;
    } steps[] = {
        {"product registered",
         [](CacheDatabase& db) { db.PutProduct(suite, one, suitePackage); },
         {"component zolva.suite 1.0", "install_dir dir.one /opt/one", "package zolva.suite.pkg 1.0 zolva.installer",
          "owner zolva.suite - dir.one zolva.suite.pkg 1.0"}},
        {"same product again adds nothing",
         [](CacheDatabase& db) { db.PutProduct(suite, one, suitePackage); },
         {"component zolva.suite 1.0", "install_dir dir.one /opt/one", "package zolva.suite.pkg 1.0 zolva.installer",
          "owner zolva.suite - dir.one zolva.suite.pkg 1.0"}},
        {"component under the product",
         [](CacheDatabase& db) { db.PutComponent(tool, suite, one, toolPackage); },
         {"component zolva.suite 1.0", "component zolva.tool 1.0", "install_dir dir.one /opt/one",
          "package zolva.suite.pkg 1.0 zolva.installer", "package zolva.tool.pkg 1.0 zolva.installer",
          "owner zolva.suite - dir.one zolva.suite.pkg 1.0",
          "owner zolva.tool zolva.suite dir.one zolva.tool.pkg 1.0"}},
        {"component registered again elsewhere from a newer package",
         [](CacheDatabase& db) { db.PutComponent(tool, suite, two, toolPackageNext); },
         {"component zolva.suite 1.0", "component zolva.tool 1.0", "install_dir dir.one /opt/one",
          "install_dir dir.two /opt/two", "package zolva.suite.pkg 1.0 zolva.installer",
          "package zolva.tool.pkg 1.1 zolva.installer", "owner zolva.suite - dir.one zolva.suite.pkg 1.0",
          "owner zolva.tool zolva.suite dir.two zolva.tool.pkg 1.1"}},
        {"second product owns the component too",
         [](CacheDatabase& db) {
             // The product gets its own ownership row first, then the tool gets a second one under
             // it. This later lets the component row of zolva.other outlive RemoveProduct(other):
             // the tool's row still names it as product, while its package, named by no other row,
             // goes.
             db.PutProduct(other, two, otherPackage);
             db.PutComponent(tool, other, two, toolPackageNext);
         },
         {"component zolva.other 1.0", "component zolva.suite 1.0", "component zolva.tool 1.0",
          "install_dir dir.one /opt/one", "install_dir dir.two /opt/two", "package zolva.other.pkg 1.0 zolva.installer",
          "package zolva.suite.pkg 1.0 zolva.installer", "package zolva.tool.pkg 1.1 zolva.installer",
          "owner zolva.other - dir.two zolva.other.pkg 1.0", "owner zolva.suite - dir.one zolva.suite.pkg 1.0",
          "owner zolva.tool zolva.other dir.two zolva.tool.pkg 1.1",
          "owner zolva.tool zolva.suite dir.two zolva.tool.pkg 1.1"}},
        {"component removed under the first product",
         [](CacheDatabase& db) { db.RemoveComponent(tool, suite); },
         {"component zolva.other 1.0", "component zolva.suite 1.0", "component zolva.tool 1.0",
          "install_dir dir.one /opt/one", "install_dir dir.two /opt/two", "package zolva.other.pkg 1.0 zolva.installer",
          "package zolva.suite.pkg 1.0 zolva.installer", "package zolva.tool.pkg 1.1 zolva.installer",
          "owner zolva.other - dir.two zolva.other.pkg 1.0", "owner zolva.suite - dir.one zolva.suite.pkg 1.0",
          "owner zolva.tool zolva.other dir.two zolva.tool.pkg 1.1"}},
        {"first product removed",
         [](CacheDatabase& db) { db.RemoveProduct(suite); },
         {"component zolva.other 1.0", "component zolva.tool 1.0", "install_dir dir.two /opt/two",
          "package zolva.other.pkg 1.0 zolva.installer", "package zolva.tool.pkg 1.1 zolva.installer",
          "owner zolva.other - dir.two zolva.other.pkg 1.0",
          "owner zolva.tool zolva.other dir.two zolva.tool.pkg 1.1"}},
        {"product removed while its component stays",
         [](CacheDatabase& db) { db.RemoveProduct(other); },
         {"component zolva.other 1.0", "component zolva.tool 1.0", "install_dir dir.two /opt/two",
          "package zolva.tool.pkg 1.1 zolva.installer", "owner zolva.tool zolva.other dir.two zolva.tool.pkg 1.1"}},
        {"last component removed", [](CacheDatabase& db) { db.RemoveComponent(tool, other); }, {}},
    };
    for (const auto& step : steps) {
        step.change(*database);
        // The full contents are compared, so a row left behind counts as much as one that is
        // missing. The check does not end the test, and the later steps still report their own
        // differences.
        EXPECT_EQ(Contents(), step.contents) << step.step;
    }
}

// Two ownership rows tie zolva.suite to dir.one, its own and the tool's, and the product was
// registered twice, yet the list must hold it once. The tool lives in the same directory but is no
// product, and zolva.other lives in dir.two, so neither may appear.
TEST_F(CacheQueriesTest, ProductListGivesTheProductsOfADirectoryOnce)
{
    database->PutProduct(suite, one, suitePackage);
    database->PutProduct(suite, one, suitePackage);
    database->PutProduct(other, two, otherPackage);
    database->PutComponent(tool, suite, one, toolPackage);
    const InstallDir stored = database->GetInstallDir("dir.one");
    // A found directory has a record id other than 0, and 0 is what a failed look-up gives below.
    // The test stops here if the look-up failed, since the product list would then be asked for
    // nothing.
    ASSERT_NE(stored.GetRecordId(), 0u);
    EXPECT_EQ(stored.GetPath(), "/opt/one");
    const QList<Product> products = database->GetProductList(stored);
    ASSERT_EQ(products.size(), 1);
    EXPECT_TRUE(products.first() == suite);
    EXPECT_EQ(products.first().GetType(), "product");

    // An unknown directory id is no error: the look-up returns a record with id 0 and an empty
    // path, and the product list for that record is empty.
    const InstallDir missing = database->GetInstallDir("dir.none");
    EXPECT_EQ(missing.GetRecordId(), 0u);
    EXPECT_EQ(missing.GetPath(), "");
    EXPECT_TRUE(database->GetProductList(missing).isEmpty());
}

// With Abort, a registration that meets a stored row changes nothing at all.
TEST_F(CacheQueriesTest, RegistrationRefusedUnderAbortLeavesTheDatabaseAsItWas)
{
    database->PutProduct(suite, one, suitePackage);
    database->PutComponent(tool, suite, one, toolPackage);
    const QStringList before = SqliteCli(path, ".dump");
    // A second object on the same file. The fixture's own object accepts repeated rows, while this
    // one refuses them. It serves all three registrations, so a refusal must also leave it fit for
    // the next one.
    CacheDatabase strict(path, OpenMode::ReadWrite);
    // Each registration mixes stored and new rows. The last has a new component, directory and
    // package, and fails only because its product zolva.suite is already stored; dir.two or
    // package 1.1 showing up in the dump would reveal a half-done registration.
    const std::function<void()> registrations[] = {
        [&] { strict.PutProduct(suite, two, suitePackage); },
        [&] { strict.PutComponent(tool, suite, two, toolPackageNext); },
        [&] { strict.PutComponent(MakeComponent("zolva.new", "1.0"), suite, two, toolPackageNext); },
    };
    for (const auto& registration : registrations) {
        try {
            registration();
            ADD_FAILURE() << "no exception";
        } catch (const SqliteException& e) {
            EXPECT_EQ(e.GetExtendedErrorCode(), 2067); // SQLITE_CONSTRAINT_UNIQUE
        }
        EXPECT_EQ(SqliteCli(path, ".dump"), before);
    }
}

// Repeats are judged by the unique keys: the id for a directory, id and version for a package, id,
// version and language for a component. Other values of a repeat, here path, installer id and
// type, are dropped without an error. Ownership rows differ: registering a component again under
// the same product does move it to the new directory and package.
TEST_F(CacheQueriesTest, IgnoredDuplicatesKeepTheFirstValues)
{
    database->PutComponent(tool, suite, one, toolPackage);
    database->PutInstallDir(MakeDir("dir.one", "/elsewhere"));
    database->PutPackage(MakePackage("zolva.tool.pkg", "1.0", "zolva.other.installer"));
    database->PutComponent(MakeComponent("zolva.tool", "1.0", "", "exe"));
    EXPECT_EQ(database->GetInstallDir("dir.one").GetPath(), "/opt/one");
    EXPECT_EQ(database->GetPackagesByInstallerId("zolva.installer").size(), 1);
    EXPECT_TRUE(database->GetPackagesByInstallerId("zolva.other.installer").isEmpty());
    // value(0) gives a default state when the list is empty, so a lost row shows up as a wrong
    // type instead of an access beyond the end.
    EXPECT_EQ(std::get<Component>(database->GetComponentStateById("zolva.tool").value(0)).GetType(), "zip");
}

// The component is registered before its product, so PutComponent has to store the product's
// component row itself, and the later PutProduct adds the product's own ownership row without
// disturbing the first one.
TEST_F(CacheQueriesTest, ComponentStateCarriesTheFourRecordsOfTheRegistration)
{
    database->PutComponent(tool, suite, one, toolPackage);
    database->PutProduct(suite, one, suitePackage);
    const ComponentStates states = database->GetComponentStateByObjectId("zolva.tool", "1.0", "");
    ASSERT_EQ(states.size(), 1);
    const auto& [component, product, dir, package] = states.first();
    EXPECT_TRUE(component == tool);
    EXPECT_TRUE(product == suite);
    EXPECT_TRUE(dir == one);
    EXPECT_TRUE(package == toolPackage);
    EXPECT_NE(component.GetRecordId(), 0u);
    EXPECT_EQ(package.GetInstallerCachePath(), "/var/cache/zolva/zolva.tool.pkg");
    EXPECT_EQ(package.GetDownloadCachePath(), "/var/cache/zolva/downloads/zolva.tool.pkg");

    // The product's own registration has no owning product.
    const ComponentStates own = database->GetComponentStateById("zolva.suite");
    // One state, although the tool's ownership row mentions zolva.suite too: the id is matched
    // against the component of a row, not against its product.
    ASSERT_EQ(own.size(), 1);
    EXPECT_EQ(std::get<Product>(own.first()).GetRecordId(), 0u);
    EXPECT_TRUE(std::get<Product>(own.first()) == Product());
    EXPECT_TRUE(std::get<Component>(own.first()) == suite);
}

// In the look-up by object id an empty language is a value of its own and finds just the row
// without language. In GetComponentStates an empty text means no filter instead, so the two calls
// cannot be swapped. An unknown language finds nothing; there is no fall-back to the row without
// language.
TEST_F(CacheQueriesTest, ObjectIdAsksForTheExactLanguageAndIdIgnoresIt)
{
    database->PutComponent(MakeComponent("zolva.tool", "1.0", ""), suite, one, toolPackage);
    database->PutComponent(MakeComponent("zolva.tool", "1.0", "de-de"), suite, one, toolPackage);
    EXPECT_EQ(Describe(database->GetComponentStateByObjectId("zolva.tool", "1.0", "")),
              QStringList{"1.0||zolva.suite"});
    EXPECT_EQ(Describe(database->GetComponentStateByObjectId("zolva.tool", "1.0", "de-de")),
              QStringList{"1.0|de-de|zolva.suite"});
    EXPECT_TRUE(database->GetComponentStateByObjectId("zolva.tool", "1.0", "en-us").isEmpty());
    EXPECT_EQ(database->GetComponentStateById("zolva.tool").size(), 2);
}

// The schema lets the package column be NULL, but both look-ups leave such a row out instead of
// returning a state with an empty package. The column is cleared through the shell, since the
// registration used here supplies a package.
TEST_F(CacheQueriesTest, OwnershipRowWithoutPackageIsInvisible)
{
    database->PutComponent(tool, suite, one, toolPackage);
    SqliteCli(path, "UPDATE component_owner SET package = NULL;");
    EXPECT_TRUE(database->GetComponentStateById("zolva.tool").isEmpty());
    EXPECT_TRUE(database->GetComponentStates("zolva.tool", "", "", "", "", "").isEmpty());
}

// An empty filter lets everything through, and filled filters must all match. The row without
// owner has no product values, so a filled product filter drops it: product version "2.0" leaves
// just "2.0||zolva.suite" and not "3.0||-".
TEST_F(CacheQueriesTest, TextFiltersNarrowTheRegistrations)
{
    const Product suiteNext = MakeProduct("zolva.suite", "2.0");
    const Product german = MakeProduct("zolva.other", "1.0", "de-de");
    database->PutComponent(MakeComponent("zolva.tool", "1.0"), suite, one, toolPackage);
    database->PutComponent(MakeComponent("zolva.tool", "2.0"), suiteNext, one, toolPackageNext);
    database->PutComponent(MakeComponent("zolva.tool", "1.0", "de-de"), german, two, toolPackage);
    database->PutProduct(MakeProduct("zolva.tool", "3.0"), two, otherPackage); // a row without owner
    // Shares product, directory and package with the first tool row, so the component id alone
    // keeps it out of the results.
    database->PutComponent(MakeComponent("zolva.noise", "1.0"), suite, one, toolPackage);

    // In sorted order the German row comes first, because after "1.0|" the letter d sorts before
    // the second bar.
    const QStringList all{"1.0|de-de|zolva.other", "1.0||zolva.suite", "2.0||zolva.suite", "3.0||-"};
    const struct {
        QStringList filters; // version, language, product id, product version, product language
        QStringList expected;
    } cases[] = {
        {{"", "", "", "", ""}, all},
        {{"1.0", "", "", "", ""}, {"1.0|de-de|zolva.other", "1.0||zolva.suite"}},
        {{"", "de-de", "", "", ""}, {"1.0|de-de|zolva.other"}},
        {{"", "", "zolva.suite", "", ""}, {"1.0||zolva.suite", "2.0||zolva.suite"}},
        {{"", "", "", "2.0", ""}, {"2.0||zolva.suite"}},
        {{"", "", "", "", "de-de"}, {"1.0|de-de|zolva.other"}},
        {{"1.0", "", "zolva.other", "1.0", "de-de"}, {"1.0|de-de|zolva.other"}},
        {{"4.0", "", "", "", ""}, {}},
    };
    for (const auto& c : cases) {
        const QStringList& f = c.filters;
        EXPECT_EQ(Describe(database->GetComponentStates("zolva.tool", f[0], f[1], f[2], f[3], f[4])), c.expected)
            << f.join(',').toStdString();
    }
}

// A range that accepts everything keeps even "not-a-version!". With [1.0,2.0) on the component,
// 2.0 is dropped silently as outside, while the unreadable version is dropped with a warning. With
// a range on the product, the row without owner is the uncheckable one, as it has no product
// version, and the unreadable component version stays because nothing tests it.
TEST_F(CacheQueriesTest, VersionRangesDropOnlyTheRowsOutsideOrUncheckable)
{
    for (const char* version : {"1.0", "1.5", "2.0", "not-a-version!"}) {
        database->PutComponent(MakeComponent("zolva.tool", version), suite, one, toolPackage);
    }
    database->PutProduct(MakeProduct("zolva.tool", "1.2"), two, otherPackage); // without owning product
    const Core::VersionRange& any = DataModel::AnyVersionRange();
    const Core::VersionRange oneToTwo("[1.0,2.0)");
    const struct {
        const char* what;
        // The members are references, and one case binds a temporary range to them. Brace
        // initialisation of the aggregate keeps that temporary alive as long as the array;
        // building the cases through a constructor or in a container would leave a dangling
        // reference.
        const Core::VersionRange& component;
        const Core::VersionRange& product;
        QStringList expected;
        QString warning;
    } cases[] = {
        {"any",
         any,
         any,
         {"1.0||zolva.suite", "1.2||-", "1.5||zolva.suite", "2.0||zolva.suite", "not-a-version!||zolva.suite"},
         ""},
        {"component range",
         oneToTwo,
         any,
         {"1.0||zolva.suite", "1.2||-", "1.5||zolva.suite"},
         "An error occurred while checking the component version!"},
        {"product range",
         any,
         oneToTwo,
         {"1.0||zolva.suite", "1.5||zolva.suite", "2.0||zolva.suite", "not-a-version!||zolva.suite"},
         "An error occurred while checking the product version!"},
        {"product range excluding the product",
         any,
         Core::VersionRange("[2.0,)"),
         {},
         "An error occurred while checking the product version!"},
    };
    for (const auto& c : cases) {
        // The log grows over the whole test and two cases expect the same warning, so the count is
        // taken before each query. Exactly one more is expected, as each range case has a single
        // row that cannot be checked. Cases with an empty warning text do not look at the log.
        const int warningsBefore = c.warning.isEmpty() ? 0 : Logged().count(c.warning);
        EXPECT_EQ(Describe(database->GetComponentStates("zolva.tool", c.component, "", "", c.product, "")), c.expected)
            << c.what;
        if (!c.warning.isEmpty()) {
            EXPECT_EQ(Logged().count(c.warning), warningsBefore + 1) << c.what;
        }
    }
}

// Both overloads of GetComponentStates and the two narrower look-ups refuse an empty id with the
// same message. Nothing may be registered first: the file is made when the database is first used,
// so its absence at the end proves that the check came before the opening.
TEST_F(CacheQueriesTest, EmptyIdIsRefusedBeforeTheDatabaseIsTouched)
{
    const std::function<void()> queries[] = {
        [&] { database->GetComponentStates("", "1.0", "", "", "", ""); },
        [&] {
            database->GetComponentStates("", DataModel::AnyVersionRange(), "", "", DataModel::AnyVersionRange(), "");
        },
        [&] { database->GetComponentStateByObjectId("", "1.0", ""); },
        [&] { database->GetComponentStateById(""); },
    };
    for (const auto& query : queries) {
        try {
            query();
            ADD_FAILURE() << "no exception";
        } catch (const Core::ArgumentException& e) {
            EXPECT_EQ(e.GetReason(), "GetComponentsStateById: id is empty or null");
        }
    }
    EXPECT_FALSE(QFileInfo::exists(path));
}

// A new database is empty but for one option row, which holds the schema version. One PutComponent
// makes two component rows, the tool and its product, but a single ownership row, because the
// product was not registered on its own.
TEST_F(CacheQueriesTest, RecordsCountCountsOnlyTheSchemaTables)
{
    for (const char* table : {"component", "component_owner", "package", "install_dir"}) {
        EXPECT_EQ(database->GetRecordsCount(table), 0) << table;
    }
    EXPECT_EQ(database->GetRecordsCount("option"), 1);
    database->PutComponent(tool, suite, one, toolPackage);
    EXPECT_EQ(database->GetRecordsCount("component"), 2);
    EXPECT_EQ(database->GetRecordsCount("component_owner"), 1);
    // The name must equal a schema table exactly. "sqlite_master" exists but is not one of them,
    // and "Component" is refused although SQLite itself ignores case in table names. The count
    // afterwards shows that the DELETE in the second name did not run.
    for (const char* name : {"sqlite_master", "component; DELETE FROM component", "Component"}) {
        EXPECT_THROW(database->GetRecordsCount(name), Core::ArgumentException) << name;
    }
    EXPECT_EQ(database->GetRecordsCount("component"), 2);
}

// Values are data, never SQL: texts full of SQL syntax are stored and found
// as they are.
TEST_F(CacheQueriesTest, ValuesThatLookLikeSqlAreStoredAsText)
{
    const QString hostile = "x' OR '1'='1'; DROP TABLE component; --";
    database->PutComponent(MakeComponent(hostile, "1.0", "\"de\""), MakeProduct(hostile, "2.0"),
                           MakeDir(hostile, "/opt/'quoted'"), MakePackage(hostile, "1.0", hostile));
    EXPECT_EQ(database->GetComponentStateByObjectId(hostile, "1.0", "\"de\"").size(), 1);
    EXPECT_EQ(database->GetInstallDir(hostile).GetPath(), "/opt/'quoted'");
    EXPECT_EQ(database->GetPackagesByInstallerId(hostile).size(), 1);
    // Had the text been cut at its first quote, a component with the id "x" would exist.
    EXPECT_TRUE(database->GetComponentStateById("x").isEmpty());
    // Removal has to match the same texts again. With the one ownership row gone, the clean-up
    // triggers empty the other tables, including the product, which had no row of its own.
    database->RemoveComponent(MakeComponent(hostile, "1.0", "\"de\""), MakeProduct(hostile, "2.0"));
    EXPECT_EQ(RowCounts(path), "0|0|0|0");
}

// The first registration has to create the file, because an object opened for reading does not
// make one. Both reads succeed, and the write is reported by SQLite as read-only, not silently
// skipped.
TEST_F(CacheQueriesTest, ReadOnlyObjectReadsButCannotWrite)
{
    database->PutComponent(tool, suite, one, toolPackage);
    CacheDatabase reader(path, OpenMode::Read);
    EXPECT_EQ(reader.GetInstallDirs().size(), 1);
    EXPECT_EQ(reader.GetComponentStateById("zolva.tool").size(), 1);
    try {
        reader.PutComponent(MakeComponent("zolva.new", "1.0"), suite, two, toolPackageNext);
        FAIL() << "no exception";
    } catch (const SqliteException& e) {
        EXPECT_EQ(e.GetResultCode(), 8); // SQLITE_READONLY
    }
    // Two component rows, the tool and its product, and one row in each of the other three tables:
    // the refused registration added nothing.
    EXPECT_EQ(RowCounts(path), "2|1|1|1");
}

// A registration that does not fit the schema fails as a whole.
TEST_F(CacheQueriesTest, RegistrationFailingHalfWayIsRolledBack)
{
    database->PutProduct(suite, one, suitePackage);
    const QStringList before = SqliteCli(path, ".dump");
    // A record with a column the table lacks fails after the directory and
    // package went in.
    Component broken = MakeComponent("zolva.broken", "1.0");
    // The rows at stake are dir.two and version 1.0 of the tool's package, neither of which is
    // stored yet. Either one in the second dump would mean that the failed insert did not undo the
    // steps before it.
    broken.Set("colour", QString("red"));
    EXPECT_THROW(database->PutComponent(broken, suite, two, toolPackage), SqliteException);
    EXPECT_EQ(SqliteCli(path, ".dump"), before);
}

} // namespace

namespace {

// Each record's columns with their values and value types, so that two reads
// must agree on both.
QStringList Columns(const Record& record)
{
    // The map is walked in key order, so equal records give equal lists. The type name matters
    // because the number 1 and the text "1" look the same once turned into strings.
    QStringList columns;
    const QMap<QString, QVariant>& data = record.GetData();
    for (auto it = data.cbegin(); it != data.cend(); ++it) {
        columns << QString("%1=%2(%3)").arg(it.key(), it.value().toString(), it.value().typeName());
    }
    return columns;
}

// One line per state with its four records. The lines are not sorted, so two reads must also agree
// on the order of the rows.
QStringList Columns(const ComponentStates& states)
{
    QStringList lines;
    for (const auto& [component, product, dir, package] : states) {
        lines << Columns(component).join(' ') + " | " + Columns(product).join(' ') + " | " + Columns(dir).join(' ') +
                     " | " + Columns(package).join(' ');
    }
    return lines;
}

} // namespace

// Without debug lines the rows go straight into the records; with them they
// go through the logged column map. Both must give the same records: a
// product's own row (no parent), a folder recorded under its own path, a
// parent whose type column is not "product", and rows of one component that
// repeat some of the records of the row before them (which the direct read
// shares) and not others.
TEST_F(CacheQueriesTest, RecordsReadWithAndWithoutTheDebugLogAreTheSame)
{
    database->PutComponent(tool, suite, one, toolPackage);
    database->PutComponent(tool, other, MakeDir("", "/opt/no-id/"), otherPackage);
    database->PutComponent(tool, MakeProduct("zolva.third", "1.0"), one, toolPackage);
    database->PutComponent(MakeComponent("zolva.tool", "2.0"), suite, one, toolPackageNext);
    database->PutProduct(suite, one, suitePackage);
    // Changed through the shell, because the test needs a parent whose stored type contradicts its
    // role as a product.
    SqliteCli(path, "UPDATE component SET type = 'library' WHERE id = 'zolva.other';");

    const auto read = [this] {
        QStringList all = Columns(database->GetComponentStateById("zolva.tool"));
        all += Columns(database->GetComponentStateById("zolva.suite"));
        for (const Product& product : database->GetProductList(database->GetInstallDir("dir.one"))) {
            all << Columns(product).join(' ');
        }
        return all;
    };
    Core::Log::SetDebugLogLevel(false);
    const QStringList direct = read();
    Core::Log::SetDebugLogLevel(true);
    // Lines logged before this point, such as those of the registrations, are left out of the
    // counts below.
    const qsizetype before = Logged().size();
    const QStringList logged = read();
    const QStringList lines = Logged().mid(before);

    EXPECT_EQ(direct, logged);
    // Four rows for zolva.tool (version 1.0 under three products, 2.0 under one), one for
    // zolva.suite and one product in dir.one. zolva.third is missing from that product list,
    // because it is only the parent of a component there and has no row of its own.
    EXPECT_EQ(direct.size(), 6);
    // The parent now stored as 'library' must still be read as a product, so its type cannot come
    // from the column. In the row without parent the match comes from the component, which is
    // zolva.suite itself.
    EXPECT_TRUE(direct.filter("type=product(QString)").size() == direct.size()) << direct.join('\n').toStdString();
    EXPECT_EQ(lines.count("Dump of the record:"), 7) << "one dump per row read, the folder's look-up included";
    EXPECT_EQ(lines.count("Initializing Product instance. Record to get product info from:"), 6);
    EXPECT_TRUE(lines.contains("Initialize record field 'path' with value '/opt/no-id/'."));
}
