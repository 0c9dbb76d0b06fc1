// The download-only configuration manifest: what is written for a product
// graph, and reading it back.
#include "core/log/log.h"
#include "datamodel/documents/download_configuration_manifest.h"
#include "installclient/package/package.h"
#include "metavariables/meta_variables_manager.h"
#include "tests/installclient/package/package_fixture.h"
#include "tests/installclient/package/package_test_support.h"
#include "tests/support/log_test_support.h"
#include "tests/support/temp_tree.h"
#include "tests/support/test_package.h"
#include "tests/support/test_signer.h"

#include <gtest/gtest.h>

using namespace ZolvaInstaller;
using InstallClient::ComponentNode;
using InstallClient::Package;
using Testing::KeysAtIndent;
using Testing::TestPackage;
using Testing::TestPackageDescription;

namespace {

// P -> a, b, d, h; a -> c; b -> c (a diamond); h hidden by its manifest.
TestPackageDescription Diamond()
{
    TestPackageDescription description;
    description.id = "zolva.diamond.package";
    Testing::TestUnifiedPackage product;
    product.id = "zolva.p";
    product.type = "product";
    product.language = "en-us";
    product.display = Testing::TestDisplay{"Zolva Diamond", "1.0", {}};
    // Only the id is set, so the dependency's other fields keep the defaults of the test support
    // type.
    const auto dependOn = [](Testing::TestUnifiedPackage& parent, const char* id) {
        Testing::TestDependency dependency;
        dependency.id = id;
        parent.dependencies.append(dependency);
    };
    for (const char* id : {"zolva.a", "zolva.b", "zolva.d", "zolva.h"}) {
        dependOn(product, id);
    }
    description.packages.append(product);
    Testing::TestContentManifest content;
    content.packages = {"zolva.p"};
    // The loop keeps two lists in step: each component is described as a package and its id is
    // also named in the content manifest, where the product was entered above.
    for (const char* id : {"zolva.a", "zolva.b", "zolva.c", "zolva.d", "zolva.h"}) {
        Testing::TestUnifiedPackage component;
        component.id = id;
        // In the first test zolva.h is selected although it is hidden, so its absence from the
        // written list can only come from its visibility.
        component.visible = QString(id) != "zolva.h";
        if (QString(id) == "zolva.a" || QString(id) == "zolva.b") {
            dependOn(component, "zolva.c");
        }
        description.packages.append(component);
        content.packages.append(id);
    }
    description.contentManifests = {content};
    return description;
}

class PackageDownloadConfigTest : public Testing::WrittenPackageTest {
protected:
    // Receives the written configuration files, apart from the folder of the package under test.
    Testing::TempTree out;
};

TEST_F(PackageDownloadConfigTest, SelectedVisibleComponentsComeChildrenFirstAndOnce)
{
    const TestPackage written(Diamond());
    Package package(written.PackageManifestPath(), root);
    package.LoadContent();
    const auto graph = package.CreateProductGraph("zolva.p", Core::Version("1.0"), "en-us");
    ASSERT_NE(graph, nullptr);
    // zolva.d is left out on purpose: it is visible but not selected, so it must be missing from
    // the result. The components have no language, hence the empty string in the lookup.
    for (const char* id : {"zolva.a", "zolva.b", "zolva.c", "zolva.h"}) {
        package.GetNodePool()->FindObject(id, Core::Version("1.0"), QString())->selectionState = 1;
    }
    // The test does not create the "packages" folder, so the write has to succeed without finding
    // it there.
    const QString path = out.Path() + "/packages/downloadconfig.json";

    ASSERT_EQ(package.WriteDownloadConfigurationManifest(path, graph.get()), Core::ReturnCode::Success);

    const QByteArray text = Testing::ReadFile(path);
    // The list comparison also checks the order in which the top-level keys are written.
    EXPECT_EQ(KeysAtIndent(text, 4), (QStringList{"id", "version", "type", "manifestVersion", "startupProduct",
                                                  "display", "packages"}));
    // A second package object reads the file, so nothing can come from the graph or the selection
    // held by the first one.
    Package later(written.PackageManifestPath(), root);
    later.SetDownloadConfig(path);
    const DataModel::DownloadConfigurationManifest* config = later.GetDownloadConfig();
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->GetStartupProduct().GetId(), "zolva.p");
    EXPECT_EQ(config->GetStartupProduct().GetLanguage(), "en-us");
    QStringList ids;
    for (const auto& entry : config->GetPackages()) {
        ids << entry.GetObjectId();
        // The product is found under the startup product alone; the package list holds components.
        EXPECT_EQ(entry.GetType(), DataModel::ManifestType::component);
    }
    // Walking the product's dependencies in order, zolva.a first yields zolva.c and then itself.
    // zolva.b finds zolva.c already listed and adds only itself. zolva.d is not selected and
    // zolva.h is not visible.
    EXPECT_EQ(ids, (QStringList{"zolva.c,v=1.0", "zolva.a,v=1.0", "zolva.b,v=1.0"}));
    EXPECT_TRUE(text.contains("\"title\": \"Zolva Diamond\"")) << text.toStdString();
    // The walk left no marks.
    package.GetNodePool()->Traverse([](ComponentNode* node) { EXPECT_FALSE(node->explored); });
}

TEST_F(PackageDownloadConfigTest, WithoutAGraphOnlyTheHeaderIsWrittenAndItDoesNotReadBack)
{
    const TestPackage written(Diamond());
    Package package(written.PackageManifestPath(), root);
    // With no path set the result is null as well, but without a failure line in the log.
    EXPECT_EQ(package.GetDownloadConfig(), nullptr);
    EXPECT_TRUE(Logged().filter("Download configuration file loading failed").isEmpty());
    const QString path = out.Path() + "/downloadconfig.json";

    ASSERT_EQ(package.WriteDownloadConfigurationManifest(path, nullptr), Core::ReturnCode::Success);

    // There is no startup product and no package list, which is why reading this file back fails
    // below although writing it succeeded.
    EXPECT_EQ(KeysAtIndent(Testing::ReadFile(path), 4), (QStringList{"id", "version", "type", "manifestVersion"}));
    package.SetDownloadConfig(path);
    EXPECT_EQ(package.GetDownloadConfig(), nullptr);
    EXPECT_EQ(Logged().filter("Download configuration file loading failed").size(), 1);
    // Every call tries again: a file that has become readable loads.
    EXPECT_EQ(package.GetDownloadConfig(), nullptr);
    EXPECT_EQ(Logged().filter("Download configuration file loading failed").size(), 2);
    // The same path is overwritten and SetDownloadConfig is not called again, so the next call
    // must read the file afresh rather than remember the two failures.
    Testing::WriteFileAt(path, R"({"id": "zolva.diamond.package", "version": "1.0", "type": "downloadconfig",
                                 "startupProduct": {"id": "zolva.p"}, "packages": []})");
    ASSERT_NE(package.GetDownloadConfig(), nullptr);
    EXPECT_EQ(package.GetDownloadConfig()->GetStartupProduct().GetId(), "zolva.p");

    // A file that is not there is not even held.
    Package missing(written.PackageManifestPath(), root);
    const QString absent = out.Path() + "/absent.json";
    missing.SetDownloadConfig(absent);
    EXPECT_EQ(missing.GetDownloadConfig(), nullptr);
    // Still the two lines from the unreadable file above: an absent file is reported by a
    // different message, checked next.
    EXPECT_EQ(Logged().filter("Download configuration file loading failed").size(), 2);
    // QString::arg replaces each occurrence of the lowest numbered marker, so one call fills in
    // the path at both places.
    EXPECT_EQ(Logged().filter(QString("The download configuration '%1' is not used: '%1' cannot be examined.").arg(absent)).size(), 1);
}

} // namespace
