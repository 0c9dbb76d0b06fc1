/*
 * Checks two manifest classes by building them in memory: the values a fresh object reports, how
 * its lists treat repeated entries, and what stays shared after a push. Each test makes its own
 * objects, so a test depends on nothing but the manifests it builds and the warnings its fixture
 * collects. A refused push does not throw; it leaves the list as it was and shows up through
 * Warnings(), which is why list sizes and warning texts are compared together.
 */
#include "datamodel/documents/installer_manifest.h"
#include "datamodel/documents/stowkeeper_manifest.h"

#include "tests/datamodel/log_capture.h"
#include "tests/datamodel/manifest_builders.h"

using namespace ZolvaInstaller::DataModel;
using namespace ZolvaInstaller::Testing;

namespace {

// Adds nothing to its base, which supplies the Warnings() that the duplicate test reads.
class SelfDescriptionTest : public LoggedTest {};

TEST_F(SelfDescriptionTest, FreshManifests)
{
    const InstallerManifest installer;
    EXPECT_EQ(installer.GetType(), ManifestType::component);
    EXPECT_TRUE(installer.GetLogFolderPrefix().isEmpty());
    EXPECT_FALSE(installer.GetAdminRightsRequired());
    EXPECT_TRUE(installer.GetIncludes().isEmpty());
    EXPECT_TRUE(installer.GetPackages().isEmpty());
    EXPECT_TRUE(installer.GetDownloadCacheLocation().GetPerMachine().isEmpty());
    EXPECT_TRUE(installer.GetInstallerCacheLocation().GetPerUser().isEmpty());
    // Unlike the admin rights flag above, this one starts as true, so a caller that wants false
    // has to set it.
    EXPECT_TRUE(installer.GetIgnoreCompleteSessionErrors());

    const StowkeeperManifest stowkeeper;
    EXPECT_EQ(stowkeeper.GetType(), ManifestType::stowkeeper);
    EXPECT_TRUE(stowkeeper.GetDatabaseLocation().GetPerMachine().isEmpty());
}

TEST_F(SelfDescriptionTest, IncludesAndPackagesDuplicateOnIdAndVersion)
{
    InstallerManifest installer;
    installer.SetId("installer");
    installer.PushBackInclude(Shared("content", "1.0", "en-us"));
    // Versions are compared by value, so 1.0.0 equals the stored 1.0 and the push is refused. The
    // warning quotes the refused text, 1.0.0, not the stored one.
    installer.PushBackInclude(Shared("content", "1.0.0", "de-de")); // language takes no part
    installer.PushBackInclude(Shared("content", "1.1"));
    installer.PushBackPackage(Shared<StowkeeperManifest>("stowkeeper", "2.0"));
    // 2.1 differs from 2.0, so this becomes the second package; the push after it repeats 2.0 and
    // is refused.
    installer.PushBackPackage(Shared<StowkeeperManifest>("stowkeeper", "2.1", "", ManifestType::stowkeeper));
    installer.PushBackPackage(Shared<StowkeeperManifest>("stowkeeper", "2.0"));

    EXPECT_EQ(installer.GetIncludes().size(), 2);
    const QList<std::shared_ptr<Manifest>> packages = installer.GetPackages();
    ASSERT_EQ(packages.size(), 2);
    EXPECT_EQ(packages[0]->GetVersion().ToString(), "2.0");
    // The list hands out pointers to the base class. The cast is not checked at run time and is
    // valid because the packages above were built as StowkeeperManifest.
    EXPECT_EQ(std::static_pointer_cast<StowkeeperManifest>(packages[1])->GetType(), ManifestType::stowkeeper);
    EXPECT_EQ(Warnings(), QStringList({"<InstallerManifest::PushBackInclude>. InstallerManifest [installer] already "
                                       "has Include [content] with version [1.0.0]",
                                       "<InstallerManifest::PushBackPackage>. InstallerManifest [installer] already "
                                       "has Package [stowkeeper] with version [2.0]"}));
}

TEST_F(SelfDescriptionTest, PackagesShareTheBackEndsItHolds)
{
    auto stowkeeper = std::make_shared<StowkeeperManifest>();
    stowkeeper->SetId("stowkeeper");
    RoleDependentData<QString> database;
    database.SetPerMachine("/Library/Application Support/Zolva/db");
    database.SetPerUser("[UserHome]/Library/Zolva/db");
    stowkeeper->SetDatabaseLocation(database);
    stowkeeper->SetUnifiedPackagesCacheLocation(database);
    stowkeeper->SetLogFolderPrefix("stk");

    InstallerManifest installer;
    installer.PushBackPackage(stowkeeper);
    // The installer keeps the shared pointer, not a copy of the package, so a change made after
    // the push is visible through both owners.
    stowkeeper->SetLogFolderPrefix("changed through the other owner");
    const auto held = std::static_pointer_cast<StowkeeperManifest>(installer.GetPackages()[0]);
    EXPECT_EQ(held.get(), stowkeeper.get());
    EXPECT_EQ(held->GetLogFolderPrefix(), "changed through the other owner");
    EXPECT_EQ(held->GetDatabaseLocation().GetPerUser(), "[UserHome]/Library/Zolva/db");
    EXPECT_EQ(held->GetUnifiedPackagesCacheLocation().GetPerMachine(), "/Library/Application Support/Zolva/db");

    installer.SetLogFolderPrefix("installer");
    installer.SetAdminRightsRequired(true);
    installer.SetDownloadCacheLocation(database);
    installer.SetInstallerCacheLocation(database);
    EXPECT_EQ(installer.GetLogFolderPrefix(), "installer");
    EXPECT_TRUE(installer.GetAdminRightsRequired());
    EXPECT_EQ(installer.GetDownloadCacheLocation().GetPerMachine(), database.GetPerMachine());
    EXPECT_EQ(installer.GetInstallerCacheLocation().GetPerUser(), database.GetPerUser());
}

} // namespace
