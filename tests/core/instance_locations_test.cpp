/*
 * Checks how installer and stowkeeper instances are found below a root folder and how each derives
 * its own paths. Folders under "instances" supply the ids, the empty id stands for the default
 * instance, an Initialize call builds the objects and Traverse then hands them out. The last test
 * needs no folders: it sets the base paths by hand and reads the derived ones.
 */
#include "core/utils/instance_locations.h"

#include "tests/support/temp_tree.h"

#include <gtest/gtest.h>

using namespace ZolvaInstaller::Core::Utils;
using ZolvaInstaller::Testing::TempTree;

namespace {

QList<QString> VisitedIds(const LocationInstances& locations)
{
    QList<QString> visited;
    locations.Traverse([&](BaseInstance* instance) { visited.append(instance->id); });
    return visited;
}

// A missing root yields not even the default instance, unlike an existing root without an
// instances folder.
TEST(LocationInstances, MissingRootHasNoInstances)
{
    TempTree temp;
    LocationInstances locations(QDir(temp.Join("missing")));
    EXPECT_TRUE(locations.GetIds().isEmpty());
    locations.InitializeInstances();
    EXPECT_TRUE(VisitedIds(locations).isEmpty());
    locations.InitializeStowkeeperInstances(QDir("/u"), QFileInfo("/d/db.sqlite"));
    EXPECT_TRUE(VisitedIds(locations).isEmpty());
}

TEST(LocationInstances, DefaultOnlyWithoutAnInstancesFolder)
{
    TempTree temp;
    LocationInstances locations(QDir(temp.Path()));
    EXPECT_EQ(VisitedIds(locations.InitializeInstances()), QList<QString>({""}));
}

TEST(LocationInstances, FoldersAreInstancesInNameOrderDefaultLast)
{
    TempTree temp;
    temp.MakeDir("instances/b");
    temp.MakeDir("instances/a");
    temp.MakeDir("instances/.hidden");
    temp.WriteFile("instances/file");
    LocationInstances locations(QDir(temp.Path()));
    // The default id comes first in GetIds, but its object comes last in Traverse; the hidden
    // folder and the plain file are left out.
    EXPECT_EQ(locations.GetIds(), QList<QString>({"", "a", "b"}));
    EXPECT_EQ(VisitedIds(locations.InitializeStowkeeperInstances(QDir("/P/M"), QFileInfo("/D/N"))),
              QList<QString>({"a", "b", ""}));

    QList<QString> databases;
    locations.Traverse([&](BaseInstance* instance) {
        // The cast relies on InitializeStowkeeperInstances having filled the list just before.
        databases.append(static_cast<StowkeeperInstance*>(instance)->GetDatabaseFile());
    });
    EXPECT_EQ(databases, QList<QString>({"/D/instances/a/N", "/D/instances/b/N", "/D/N"}));
}

TEST(Instances, DerivedLocations)
{
    InstallerInstance installer("x");
    installer.SetManifestInstallerCacheDir(QDir("/C"));
    installer.SetManifestDownloadCacheDir(QDir("/L"));
    EXPECT_EQ(installer.GetInstallerCacheDir(), "/C/instances/x");
    // The id leaves the download cache unchanged, while the installer cache gains instances/x.
    EXPECT_EQ(installer.GetDownloadCacheDir(), "/L");
    InstallerInstance defaultInstaller("");
    defaultInstaller.SetManifestInstallerCacheDir(QDir("/C"));
    EXPECT_TRUE(defaultInstaller.IsDefault());
    EXPECT_EQ(defaultInstaller.GetInstallerCacheDir(), "/C");

    StowkeeperInstance stowkeeper("x");
    stowkeeper.SetManifestDatabaseFile(QFileInfo("/D/cache.db"));
    stowkeeper.SetManifestUnifiedPackagesCacheDir(QDir("/P/M"));
    EXPECT_FALSE(stowkeeper.IsDefault());
    // The instance part goes between the folder and the last name: /D/cache.db becomes
    // /D/instances/x/cache.db, and /P/M becomes /P/instances/x/M.
    EXPECT_EQ(stowkeeper.GetDatabaseFile(), "/D/instances/x/cache.db");
    EXPECT_EQ(stowkeeper.GetUnifiedPackagesCacheDir(), "/P/instances/x/M");
    StowkeeperInstance defaultStowkeeper("");
    defaultStowkeeper.SetManifestDatabaseFile(QFileInfo("/D/cache.db"));
    defaultStowkeeper.SetManifestUnifiedPackagesCacheDir(QDir("/P/M"));
    EXPECT_EQ(defaultStowkeeper.GetDatabaseFile(), "/D/cache.db");
    EXPECT_EQ(defaultStowkeeper.GetUnifiedPackagesCacheDir(), "/P/M");
}

}  // namespace
