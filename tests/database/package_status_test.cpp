/*
 * Checks the lookup that fills a PackageStatus from the cache database, by separate key values and
 * by manifest. SetUp registers one component under two products, plus a German variant under one
 * of them, and keeps the database open for the test. The tests pass one status object through
 * several lookups in a row, which shows that a successful lookup replaces the earlier content and
 * a failed one leaves it untouched.
 */
#include "core/core_exception.h"
#include "database/db/cache_database.h"
#include "database/package_status.h"
#include "datamodel/package/unified_package_manifest.h"
#include "tests/database/database_test_support.h"

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Core::Database;
using namespace ZolvaInstaller::StowkeeperCommon;
using namespace ZolvaInstaller::StowkeeperCommon::DB;
using namespace ZolvaInstaller::Testing;

namespace {

class PackageStatusTest : public MainLogTest {
protected:
    void SetUp() override
    {
        MainLogTest::SetUp();
        database = std::make_unique<CacheDatabase>(files.Join("stowkeeper.db"), OpenMode::ReadWrite);
        // Needed because the calls below repeat the same folder and component under a second
        // product.
        database->SetOnConflictAction(ConflictAction::Ignore);
        // The tool, registered under two products; the German one under one.
        for (const char* product : {"zolva.suite", "zolva.other"}) {
            // The leading zero matters: a lookup for "1.2" must miss this row, since versions are
            // compared here as written and not by value.
            database->PutComponent(MakeComponent("zolva.tool", "01.2"), MakeProduct(product, "1.0"),
                                   MakeDir("dir", "/opt/zolva"), MakePackage("zolva.tool.pkg", "01.2"));
        }
        database->PutComponent(MakeComponent("zolva.tool", "01.2", "de-de"), MakeProduct("zolva.suite", "1.0"),
                               MakeDir("dir", "/opt/zolva"), MakePackage("zolva.tool.pkg", "01.2"));
    }
    void TearDown() override
    {
        // Destroys the database before the base class tears down; left to the member's destructor,
        // it would outlive that step.
        database.reset();
        MainLogTest::TearDown();
    }

    static DataModel::UnifiedPackageManifest Manifest(const QString& language)
    {
        DataModel::UnifiedPackageManifest manifest;
        manifest.SetId("zolva.tool");
        manifest.SetVersion("01.2");
        if (!language.isEmpty()) {  // a language-neutral manifest leaves it unset
            manifest.SetLanguage(language);
        }
        return manifest;
    }

    static QStringList Owners(const PackageStatus& status)
    {
        QStringList owners;
        for (const ComponentState& state : status.states) {
            owners.append(std::get<Product>(state).GetId());
        }
        // Sorted so that the comparisons do not depend on the order in which the rows come back.
        owners.sort();
        return owners;
    }

    TempTree files;
    std::unique_ptr<CacheDatabase> database;
};

TEST_F(PackageStatusTest, DatabaseStepReplacesTheRegistrationsOfTheExactKey)
{
    const struct {
        const char* what;
        QString version;
        QString language;
        bool installed;
        QStringList owners;
    } lookups[] = {
        {"both registrations", "01.2", "", true, {"zolva.other", "zolva.suite"}},
        {"again: nothing accumulates", "01.2", "", true, {"zolva.other", "zolva.suite"}},
        {"other language", "01.2", "en-us", false, {}},
        {"the German one", "01.2", "de-de", true, {"zolva.suite"}},
        {"version written otherwise", "1.2", "", false, {}},
    };
    // Shared by all cases on purpose. The second lookup would show four owners if states were
    // appended, and the third must clear the two left by the second.
    PackageStatus status;
    for (const auto& lookup : lookups) {
        GetPackageInstallStatusFromCacheDatabase(*database, "zolva.tool", lookup.version, lookup.language, status);
        EXPECT_EQ(status.isInstalled, lookup.installed) << lookup.what;
        EXPECT_EQ(Owners(status), lookup.owners) << lookup.what;
    }
}

TEST_F(PackageStatusTest, DatabaseStepByManifestUsesItsIdVersionAndLanguage)
{
    PackageStatus status;
    GetPackageInstallStatusFromCacheDatabase(*database, Manifest(""), status);
    EXPECT_TRUE(status.isInstalled);
    EXPECT_EQ(Owners(status), (QStringList{"zolva.other", "zolva.suite"}));
    // The row was stored as "de-de", so the difference in letter case must be evened out on the
    // way from the manifest to the query. The failure message prints the form the manifest holds.
    GetPackageInstallStatusFromCacheDatabase(*database, Manifest("de-DE"), status);
    EXPECT_TRUE(status.isInstalled) << "stored as " << Manifest("de-DE").GetLanguage().toStdString();
    EXPECT_EQ(Owners(status), QStringList{"zolva.suite"});
}

TEST_F(PackageStatusTest, FailedLookupLeavesTheStatusAsItWas)
{
    PackageStatus status;
    GetPackageInstallStatusFromCacheDatabase(*database, "zolva.tool", "01.2", "", status);
    // An empty id is refused with an ArgumentException. The status still holds the two
    // registrations from the lookup before, under zolva.suite and zolva.other.
    EXPECT_THROW(GetPackageInstallStatusFromCacheDatabase(*database, "", "01.2", "", status), Core::ArgumentException);
    EXPECT_TRUE(status.isInstalled);
    EXPECT_EQ(status.states.size(), 2);

    // The second way to fail: the arguments are valid, but the file's content is not a database.
    // The status has to survive this one too.
    CacheDatabase unreadable(files.WriteFile("broken.db", QByteArray(4096, 'x')), OpenMode::Read);
    EXPECT_THROW(GetPackageInstallStatusFromCacheDatabase(unreadable, "zolva.tool", "01.2", "", status),
                 Core::CoreException);
    EXPECT_EQ(status.states.size(), 2);
}

} // namespace
