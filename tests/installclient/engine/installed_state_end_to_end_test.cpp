// The installed and lock filters over what the real back end recorded: a
// test package is installed by stowkeeper, then the filters read its cache
// database.
#include "core/core_constants.h"
#include "database/db/cache_database.h"
#include "installclient/engine/dependency_builder.h"
#include "installclient/engine/filters/installed_filter.h"
#include "installclient/engine/filters/lock_installation_directory_filter.h"
#include "manifestloader/manifest_loader.h"
#include "metavariables/meta_variables_manager.h"
#include "tests/support/backend_inspection.h"
#include "tests/support/graph_notation.h"
#include "tests/support/log_test_support.h"
#include "tests/support/test_package.h"

#include <QDir>

#include <gtest/gtest.h>

namespace ZolvaInstaller::InstallClient {
namespace {

using namespace Testing;

// The same ids go into the package description, the command lines and the graph. They must agree,
// because the filters find the recorded rows through them.
const QString productId = "zolva.recorded.product";
const QString toolsId = "zolva.recorded.tools";
const QString folderId = "zolva.recorded.dir";

// A unified package installed into the shared folder (its default folder is
// never used: the run names the folder).
TestUnifiedPackage InSharedFolder(const QString& id, const QString& type)
{
    TestUnifiedPackage package;
    package.id = id;
    package.type = type;
    package.installDirId = folderId;
    package.installDirPerMachine = "/opt/recorded-default";
    package.installDirPerUser = "/opt/recorded-default";
    return package;
}

// A product without payload that depends on a zip package holding one executable file. Both name
// the same directory id, so the root and its child share one recorded folder.
TestPackageDescription RecordedProduct()
{
    TestPackageDescription description;
    description.id = "zolva.recorded.package";
    TestUnifiedPackage product = InSharedFolder(productId, "product");
    TestDependency onTools;
    onTools.id = toolsId;
    product.dependencies = {onTools};
    TestUnifiedPackage tools = InSharedFolder(toolsId, "zip");
    tools.payloads = {TestPayload::Zip(toolsId + ".zip", {{"bin/tool", "#!/bin/sh\necho tool\n", true}})};
    description.packages = {product, tools};
    return description;
}

class InstalledStateEndToEndTest : public MainLogTest {};

TEST_F(InstalledStateEndToEndTest, FiltersFindWhatTheBackEndInstalled)
{
    const TestPackage package(RecordedProduct());
    const QString folder = QDir(package.Root()).filePath("target");
    // The tools come before the product that depends on them, each in a back end run of its own.
    for (const QString& id : {toolsId, productId}) {
        Core::CommandLine::StowkeeperCommandLineBuilder builder = package.CommandLine("install", id, folder);
        // The directory id goes along with the folder, so that the recorded row carries the id
        // which the manifests name and the filters search for.
        builder.SetInstallDir(folder, folderId);
        const TestRunResult run = package.Run(builder.GetArguments(false));
        ASSERT_EQ(run.exitCode, 0) << id.toStdString() << ": " << run.standardError.toStdString();
    }
    ASSERT_TRUE(QFile::exists(folder + "/bin/tool"));

    // The package's manifests as the installer reads them.
    MemoryGraph memory;
    for (const QString& id : {productId, toolsId}) {
        memory.AddComponent(id, "1.0");
        memory.Source(id).manifest = std::shared_ptr<DataModel::UnifiedPackageManifest>(
            ManifestLoader::FromFile<DataModel::UnifiedPackageManifest>(package.ManifestPath(id)));
    }
    ComponentGraph graph = memory.Graph(productId);
    // The edge to the tools comes from the dependency in the product's manifest, as no graph
    // notation is used here. Without that edge the filters would not reach the tools, so the count
    // is asserted before they run.
    BuildDependenciesFrom(graph, graph.root);
    ASSERT_EQ(graph.root->children.size(), 1);

    // Opened for reading after both installations have finished, so the rows of both are there.
    StowkeeperCommon::DB::CacheDatabase database(RunDatabaseFile(package), Core::Database::OpenMode::Read);
    // Modify looks for components under the root's product alone, so finding the tools also shows
    // that the back end recorded them under productId.
    InstalledFilter(&graph, Core::InstallMode::Modify, &database).Execute();
    ComponentNode* tools = memory.Node(toolsId);
    EXPECT_TRUE(tools->IsInstalled());
    EXPECT_TRUE(tools->IsSelected());
    EXPECT_EQ(tools->metaVariables->GetValue(Core::installDirVariableName, false).toString(), QDir::cleanPath(folder));

    // No variables manager is passed, so no instance id can be added to the folder. The root is
    // itself recorded as installed in this folder, so the path has to come out the same as for the
    // tools.
    LockInstallationDirectoryFilter(&graph, &database, nullptr).Execute();
    EXPECT_TRUE(graph.root->installationDirectoryLocked);
    EXPECT_EQ(graph.root->metaVariables->GetValue(Core::installDirVariableName, false).toString(),
              QDir::cleanPath(folder));
    // The locking product's name is the part that this filter adds; the installed filter sets the
    // folder and the lock without it.
    EXPECT_EQ(graph.root->metaVariables->GetValue(Core::productLockDirectoryVariableName, false).toString(), productId);
}

} // namespace
} // namespace ZolvaInstaller::InstallClient
