// Component nodes of a package: their manifest comes through the verified
// holder made from the integrity data a content manifest gives them.
#include "core/core_constants.h"
#include "core/core_exception.h"
#include "datamodel/package/unified_package_manifest.h"
#include "installclient/engine/graph_node.h"
#include "installclient/engine/unified_objects_pool.h"
#include "installclient/engine/component_data.h"
#include "installclient/package/manifest_integrity_data.h"
#include "metavariables/meta_variables_manager.h"
#include "tests/installclient/package/package_test_support.h"
#include "tests/support/log_test_support.h"
#include "tests/support/temp_tree.h"
#include "tests/support/test_signer.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace ZolvaInstaller;
using InstallClient::ComponentData;
using InstallClient::GraphNode;
using InstallClient::ManifestIntegrityData;
using InstallClient::SignedFileSize;
using Testing::Sha256Of;

namespace {

// The id, version and language here are the three parts of the ObjectIndex values the tests
// expect, so they must be changed together.
const QByteArray kManifest = R"({"id": "zolva.tools", "version": "2.0", "type": "component", "language": "en-us"})";

class VerifiedComponentDataTest : public Testing::MainLogTest {
protected:
    void SetUp() override
    {
        MainLogTest::SetUp();
        Testing::TrustTestRoot();
        // This variable is set only in the package's manager. A node that resolves it must
        // therefore reach the manager passed to its constructor.
        packageVariables->SetVariable("PackageOnly", "from the package");
    }

    std::shared_ptr<MetaVariables::MetaVariablesManager> packageVariables =
        std::make_shared<MetaVariables::MetaVariablesManager>();
    Testing::TempTree tree;
};

TEST_F(VerifiedComponentDataTest, ANodeMadeFromIntegrityDataLoadsItsSignedManifestLazily)
{
    const QString path = tree.WriteFile("package/zolva.tools,v=2.0,l=en-us/manifest.json", kManifest);
    Testing::SignFile(path);
    // As a content manifest names it: relative to the process's folder here.
    const QString relative = QDir::current().relativeFilePath(path);
    // No checksum and no address are given, so the signature made above is what the manifest is
    // checked by. The path goes in relative and is expected back absolute.
    ComponentData data(ManifestIntegrityData{relative, {}, {}, {}, {}}, packageVariables, SignedFileSize(path));

    EXPECT_EQ(data.GetManifestFilePath(), path);
    EXPECT_EQ(data.GetManifestDir(), QFileInfo(path).absolutePath());
    EXPECT_EQ(data.GetPayloadDirPath(), QFileInfo(path).absolutePath()) << "Payload is the manifest's folder";
    EXPECT_EQ(data.GetManifestSize().manifestSize, quint64(kManifest.size()));
    bool ok = false;
    // One string mixes a variable of the package with the node's own Payload, so both have to
    // resolve through the same manager.
    EXPECT_EQ(data.metaVariables->ResolveAllNames("[PackageOnly] in [Payload]", ok),
              "from the package in " + QFileInfo(path).absolutePath());
    EXPECT_TRUE(ok);
    EXPECT_TRUE(Logged().contains("Creating component data for the package with payloads in '" +
                                  QFileInfo(path).absolutePath() + "'"));
    // This has to stand before GetIndex, the first call here that needs the content of the
    // manifest.
    EXPECT_TRUE(Logged().filter("Checking signature").isEmpty()) << "making a node reads no manifest";

    EXPECT_EQ(data.GetIndex(), (InstallClient::ObjectIndex{"zolva.tools", Core::Version("2.0"), "en-us"}));
    EXPECT_EQ(data.GetOfflineManifest(), data.GetManifest());
}

TEST_F(VerifiedComponentDataTest, ANodeWhoseManifestFailsItsCheckGivesTheHoldersReason)
{
    const QString path = tree.WriteFile("manifest.json", kManifest);
    // The file exists, but the checksum belongs to other bytes, so loading fails on the check
    // itself and not on a missing file.
    GraphNode<ComponentData> node(ManifestIntegrityData{path, {}, {Sha256Of("other bytes")}, {}, {}},
                                  packageVariables, SignedFileSize(0, 0));

    try {
        node.GetIndex();
        FAIL() << "a manifest with the wrong checksum was accepted";
    } catch (const Core::CoreException& exception) {
        // The handler also catches derived exceptions. Comparing the dynamic type makes sure that
        // exactly CoreException arrives.
        EXPECT_EQ(typeid(exception), typeid(Core::CoreException));
        EXPECT_EQ(exception.GetReason(), "Failed to load manifest file.\nCannot validate integrity of JSON document " +
                                             path + ", checksum is incorrect or file is missing.");
    }
    EXPECT_THROW(node.GetManifest(), Core::CoreException) << "a failed load is tried again, and fails again";
}

TEST_F(VerifiedComponentDataTest, APoolNodeFetchesAMissingManifestThroughTheReceiverItIsGiven)
{
    // Declared before the pool, so it is destroyed after it: the node keeps a usable receiver for
    // as long as the pool exists.
    Testing::ServedFiles served;
    Testing::HttpTestServer& server = served.server;
    server.Serve("/tools/manifest.json", kManifest);
    // Join only builds the path. Nothing is written there, so the manifest can come from the
    // server alone.
    const QString local = tree.Join("cache/manifest.json");
    InstallClient::UnifiedObjectsPool<GraphNode<ComponentData>> pool;
    const InstallClient::ObjectIndex index{"zolva.tools", Core::Version("2.0"), "en-us"};

    // The pointer is used without being deleted here; the node belongs to the pool.
    GraphNode<ComponentData>* node = pool.NewIndexed(
        index, ManifestIntegrityData{local, server.Url("/tools/manifest.json"), {Sha256Of(kManifest)}, {}, {}},
        packageVariables, SignedFileSize(0, 0));
    // The failure comes first on purpose. The same node must succeed once it has a receiver, which
    // shows that a failed load is not remembered.
    EXPECT_THROW(node->GetManifest(), Core::CoreException) << "without a receiver nothing is fetched";
    EXPECT_TRUE(server.Requests().isEmpty());

    node->SetFileReceiver(&served.receiver);
    EXPECT_EQ(node->GetIndex(), index);
    EXPECT_EQ(Testing::ReadFile(local), kManifest);
    // One GET in total: the attempt without a receiver sent nothing, and the later load fetched
    // the file once.
    EXPECT_EQ(server.Requests("GET").size(), 1);
}

} // namespace
