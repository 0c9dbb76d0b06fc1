#pragma once

#include "core/core_constants.h"
#include "installclient/engine/component_graph.h"
#include "installclient/package/component_base_info.h"
#include "installclient/package/product.h"
#include "metavariables/meta_variables_manager.h"
#include "tests/installclient/facade/installer_fixture.h"
#include "tests/installclient/facade/installer_internals.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace ZolvaInstaller::Testing {

// The installer's view of a package whose product "zolva.tree" (P) has
// components with edges of every visibility (each component's title is its
// letter):
//
//   P: A req visible; B rec visible; H req hidden; M opt, N opt (not declared)
//   A: C req visible; S req visible; T opt visible
//   B: S req visible
//   H: X req visible
//
// M's manifest says visible, N's not; S hangs below both A and B; X only
// below the hidden edge. The state manifest records C as installed (which
// makes nothing installed: only the database does). The
// product's installation directory (id "zolva.tree.dir") refuses '#'; its
// download directory is "/var/zolva/machine-downloads" per machine and
// "/var/zolva/user-downloads" per user.
inline TestPackageDescription ComponentTreeDescription()
{
    TestPackageDescription description = InstallerPackageDescription();
    description.id = "zolva.tree.package";
    const auto component = [](const char* letter, bool visible, const QList<TestDependency>& dependencies) {
        TestUnifiedPackage package;
        package.id = QString("zolva.%1").arg(QString(letter).toLower());
        package.visible = visible;
        package.display = TestDisplay{letter, "1.0", {}};
        package.dependencies = dependencies;
        package.payloads = {TestPayload::Plain(QString(letter) + ".bin", QByteArray(1000, letter[0]))};
        return package;
    };
    const auto on = [](const char* letter, const char* type, std::optional<bool> visible) {
        TestDependency dependency;
        dependency.id = QString("zolva.%1").arg(QString(letter).toLower());
        dependency.type = type;
        dependency.visible = visible;
        return dependency;
    };

    TestUnifiedPackage product;
    product.id = "zolva.tree";
    product.version = "2024.1";
    product.type = "product";
    product.display = TestDisplay{"Zolva Tree", "2024.1", {}};
    product.dependencies = {on("A", "required", true), on("B", "recommended", true), on("H", "required", false),
                            on("M", "optional", std::nullopt), on("N", "optional", std::nullopt)};
    const QString installDir = R"({"id": "zolva.tree.dir", "mac": %1, "linux": %1})";
    const QString installPaths = R"({"perMachine": "/opt/zolva-tree", "perUser": "/opt/zolva-tree",
                                     "notAllowedSymbols": "#"})";
    product.extraMembers.insert("installDir", installDir.arg(installPaths));
    const QString downloadPaths =
        R"({"perMachine": "/var/zolva/machine-downloads", "perUser": "/var/zolva/user-downloads"})";
    product.extraMembers.insert("downloadDir", QString(R"({"mac": %1, "linux": %1})").arg(downloadPaths));

    description.packages = {
        product,
        component("A", true, {on("C", "required", true), on("S", "required", true), on("T", "optional", true)}),
        component("B", true, {on("S", "required", true)}),
        component("H", true, {on("X", "required", true)}),
        component("M", true, {}),
        component("N", false, {}),
        component("C", true, {}),
        component("S", true, {}),
        component("T", true, {}),
        component("X", true, {}),
    };
    TestContentManifest content;
    for (const TestUnifiedPackage& package : description.packages) {
        content.packages.append(TestContentEntry(package.id));
    }
    description.contentManifests = {content};
    TestPackageState installed;
    installed.id = "zolva.c";
    description.state = TestStateManifest{{}, {installed}};
    description.downloadConfig = TestDownloadConfig{"zolva.tree", "2024.1", {}};
    return description;
}

inline InstallClient::Index IndexOf(const char* letter)
{
    return {QString("zolva.%1").arg(QString(letter).toLower()), Core::Version("1.0"), QString()};
}

// An installer over the component tree package with P active and its graph
// built (not selected, no sizes yet).
class ComponentTreeTest : public InstallerTest {
protected:
    void SetUp() override
    {
        InstallerTest::SetUp();
        installer = MakeConfiguredInstaller();
        installer->CreatePackage(tree.PackageFolder());
        product = InstallClient::InstallerInternals::Products(*installer)
                      .FindObject("zolva.tree", Core::Version("2024.1"), "");
        ASSERT_NE(product, nullptr);
        ASSERT_EQ(product->CreateProductGraph(), Core::ReturnCode::Success);
        installer->SetActiveProduct(product);
        graph = product->GetGraph();
        ASSERT_NE(graph, nullptr);
    }
    void TearDown() override
    {
        installer.reset();
        InstallerTest::TearDown();
    }

    InstallClient::ComponentNode* Node(const char* letter) const
    {
        const auto& [id, version, language] = IndexOf(letter);
        return graph->pool->FindObject(id, version, language);
    }

    // Waits until the worker thread has handled everything sent to it so far
    // and this thread has received what it answered.
    void DrainWorker() const
    {
        QObject* worker = InstallClient::InstallerInternals::Workers(*installer).first();
        QMetaObject::invokeMethod(
            worker, [] {}, Qt::BlockingQueuedConnection);
        QCoreApplication::sendPostedEvents();
    }

    // Runs a private slot of the facade as the event loop would.
    void RunSlot(const char* slot) const { ASSERT_TRUE(QMetaObject::invokeMethod(installer.get(), slot)); }

    TestPackage tree{ComponentTreeDescription()};
    std::unique_ptr<InstallClient::Installer> installer;
    InstallClient::Product* product = nullptr;
    InstallClient::ComponentGraph* graph = nullptr;
};

} // namespace ZolvaInstaller::Testing
