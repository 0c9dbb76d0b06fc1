// A download cache stays while another instance's database still names it.
#include "stowkeeper/sequence/download_cache_references.h"

#include "tests/stowkeeper/cache_database_fixture.h"
#include "tests/support/log_lines_test.h"

#include <gtest/gtest.h>

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Testing;
using Stowkeeper::Sequence::DownloadCacheQuery;
using Stowkeeper::Sequence::IsDownloadCacheReferencedElsewhere;

namespace {

class DownloadCacheReferencesTest : public LogLinesTest {
protected:
    void SetUp() override
    {
        LogLinesTest::SetUp();
        // Installer cache root with two further instances; each back-end
        // instance keeps its database below "instances/<id>" beside the default one.
        tree.MakeDir("installer/instances/beta");
        tree.MakeDir("installer/instances/gamma");
        tree.MakeDir("installer/instances/delta");
        query.id = "zolva.tool";
        query.version = "1.0";
        query.language = "";
        query.downloadCachePath = tree.MakeDir("downloads");
        query.installerCacheRoot = tree.Join("installer");
        query.unifiedPackagesCacheDir = tree.Join("stk/packages");
        query.databaseFile = tree.Join("stk/cache.db");
    }

    QString DatabaseOf(const QString& instance) const
    {
        return instance.isEmpty() ? tree.Join("stk/cache.db") : tree.Join("stk/instances/" + instance + "/cache.db");
    }

    TempTree tree;
    DownloadCacheQuery query;
};

TEST_F(DownloadCacheReferencesTest, AnotherInstanceNamingTheSameFolderKeepsIt)
{
    // The same folder written differently still denotes it.
    RegistrationRecords("zolva.tool", "zolva.other", "/opt/b", query.downloadCachePath + "/").PutInto(DatabaseOf("beta"));
    EXPECT_TRUE(IsDownloadCacheReferencedElsewhere(query));
    EXPECT_TRUE(LevelSince(0, "MESSAGE").contains("Found a reference to download cache, instance: 'beta'"));
}

TEST_F(DownloadCacheReferencesTest, OnlyTheRunsOwnInstanceOrOtherFoldersDoNotCount)
{
    RegistrationRecords("zolva.tool", "zolva.suite", "/opt/a", query.downloadCachePath).PutInto(DatabaseOf(""));
    RegistrationRecords("zolva.tool", "zolva.other", "/opt/b", tree.Join("other-downloads")).PutInto(DatabaseOf("beta"));
    // Another package in the same folder is not this package's reference.
    RegistrationRecords("zolva.lib", "zolva.other", "/opt/b", query.downloadCachePath).PutInto(DatabaseOf("gamma"));
    EXPECT_FALSE(IsDownloadCacheReferencedElsewhere(query));
    // delta has no database: skipped with a warning, never a reference.
    EXPECT_TRUE(LevelSince(0, "WARNING").contains(
        QString("Database '%1' doesn't exist in instance 'delta'").arg(DatabaseOf("delta"))));

    // Seen from instance beta, the default instance's row is another instance's.
    query.ownInstanceId = "beta";
    EXPECT_TRUE(IsDownloadCacheReferencedElsewhere(query));
}

} // namespace
