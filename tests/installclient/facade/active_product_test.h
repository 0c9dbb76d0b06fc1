#pragma once

#include "installclient/engine/component_graph.h"
#include "installclient/package/package.h"
#include "installclient/package/product.h"
#include "tests/installclient/facade/installer_fixture.h"
#include "tests/installclient/facade/installer_internals.h"

#include <QCoreApplication>
#include <QSemaphore>

#include <memory>

namespace ZolvaInstaller::Testing {

// Holds the facade's worker thread with a call that waits until Release, so
// requests sent meanwhile queue up behind it.
class WorkerHold {
public:
    explicit WorkerHold(QObject* worker)
    {
        QMetaObject::invokeMethod(
            worker,
            [this] {
                started.release();
                release.acquire();
            },
            Qt::QueuedConnection);
        started.acquire();
    }
    ~WorkerHold() { Release(); }
    WorkerHold(const WorkerHold&) = delete;
    WorkerHold& operator=(const WorkerHold&) = delete;

    void Release()
    {
        if (!released) {
            released = true;
            release.release();
        }
    }

private:
    QSemaphore started;
    QSemaphore release;
    bool released = false;
};

// A configured facade whose active product is the fixture's "zolva.suite"
// with its graph built: the product requires "zolva.compiler" (installed,
// by the state manifest) and recommends "zolva.tools". Nothing is selected
// yet.
//
// The compiler holds 2 KiB in its installation directory, the tools 4 KiB
// and an install condition that never holds; the installer manifest brings
// a common check that fails as a warning after the selection and before
// installing.
class ActiveProductTest : public InstallerTest {
protected:
    ActiveProductTest() : InstallerTest(Description()) {}

    static TestPackageDescription Description()
    {
        TestPackageDescription description = InstallerPackageDescription();
        for (TestUnifiedPackage& unified : description.packages) {
            if (unified.id == "zolva.suite") {
                unified.dependencies[1].type = "recommended";
            } else if (unified.id == "zolva.compiler") {
                unified.installSize = 2048;
            } else if (unified.id == "zolva.tools") {
                unified.installSize = 4096;
                unified.extraMembers.insert("installCondition", R"({"expression": "false"})");
            }
        }
        return description;
    }

    void SetUp() override
    {
        InstallerTest::SetUp();
        EditInstallerManifest(package, [](QJsonObject& root) {
            root.insert("preRequisites", QJsonDocument::fromJson(R"({"custom": [{"expression": "true",
                            "executeAtMode": ["install", "modify", "repair", "remove"],
                            "executeAtSequence": ["after-component-selection", "before-install"],
                            "ids": [{"id": "common.check", "type": "warning"}]}]})")
                                             .object());
        });
        installer = MakeConfiguredInstaller();
        ASSERT_TRUE(installer);
        loadedPackage = installer->CreatePackage(package.PackageFolder());
        product = InstallClient::InstallerInternals::Products(*installer)
                      .FindObject("zolva.suite", Core::Version("2024.1"), "en-us");
        ASSERT_NE(product, nullptr);
        ASSERT_EQ(product->CreateProductGraph(), Core::ReturnCode::Success);
        graph = product->GetGraph();
        installer->SetActiveProduct(product);
    }
    void TearDown() override
    {
        installer.reset();
        InstallerTest::TearDown();
    }

    InstallClient::ComponentNode* Node(const QString& id) const
    {
        const QString language = id == "zolva.suite" ? "en-us" : QString();
        const Core::Version version(id == "zolva.suite" ? "2024.1" : "1.0");
        return graph->pool->FindObject(id, version, language);
    }
    QObject* Worker(int position) const { return InstallClient::InstallerInternals::Workers(*installer).at(position); }
    QObject* Checker() const { return Worker(2); }
    QObject* IDESetter() const { return Worker(3); }

    // Lets everything the worker thread holds finish and delivers what it
    // answered, a few rounds deep (an answer may send a further request).
    void Settle() const
    {
        for (int round = 0; round < 3; ++round) {
            QMetaObject::invokeMethod(
                Checker(), [] {}, Qt::BlockingQueuedConnection);
            QCoreApplication::processEvents();
        }
    }

    std::unique_ptr<InstallClient::Installer> installer;
    InstallClient::Package* loadedPackage = nullptr;
    InstallClient::Product* product = nullptr;
    InstallClient::ComponentGraph* graph = nullptr;
};

} // namespace ZolvaInstaller::Testing
