// Loading the active product's graph on a pool thread: the completion, the
// after-loading prerequisites, the failures of the task, one load at a time,
// the download-only selection and the default filters a mode change runs.
#include "core/core_exception.h"
#include "installclient/engine/component_graph.h"
#include "installclient/package/component_base_info.h"
#include "installclient/package/component_selector.h"
#include "installclient/package/component_ui_model.h"
#include "installclient/package/ide_integration_setter.h"
#include "installclient/package/package.h"
#include "installclient/package/product.h"
#include "installclient/package/product_ui_model.h"
#include "tests/installclient/facade/installer_fixture.h"
#include "tests/installclient/facade/installer_internals.h"
#include "tests/installclient/facade/product_load_internals.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QJsonArray>
#include <QSemaphore>
#include <QSignalSpy>

#include <atomic>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

using namespace ZolvaInstaller;
using Core::InstallMode;
using InstallClient::IInstaller;
using InstallClient::Installer;
using InstallClient::InstallerInternals;
using InstallClient::InstallerProductLoadInternals;
using InstallClient::Product;
using Testing::InstallerTest;
using Testing::TestPackage;

namespace {

// Records on which thread each after-loading check arrived.
class PrerequisitesReceiver : public QObject {
public:
    explicit PrerequisitesReceiver(IInstaller* installer)
    {
        // The receiver is also the context of the connection. A signal sent from another thread is
        // therefore queued to the receiver's thread and recorded only once that thread processes
        // its events.
        connect(installer, &IInstaller::PrerequisitesChecked, this, [this](DataModel::PreRequisiteSequence sequence) {
            sequences.append(int(sequence));
            threads.append(QThread::currentThread());
        });
    }
    // Both lists grow together: the entries at one position belong to the same signal.
    QList<int> sequences;
    QList<QThread*> threads;
};

// Holds the graph load at its start until released.
struct HeldLoad {
    // entered gets one permit for each load that reaches the fault, release is where the pool
    // thread waits. Tests can thus act while a load is certainly running, without relying on
    // sleeps.
    QSemaphore entered;
    QSemaphore release;
    // The returned function keeps a pointer to this object, so the object must outlive any load
    // that can still call it.
    std::function<void()> Fault()
    {
        return [this] {
            // The load must report its arrival before it blocks. The other way round, a test that
            // waits for entered before it releases would wait in vain.
            entered.release();
            release.acquire();
        };
    }
};

// The fixture package with the installation folder that the default filters
// need for its product.
Testing::TestPackageDescription Loadable(Testing::TestPackageDescription description)
{
    // The description is a copy, so the caller's stays as it was. Only the first package, the
    // product, gets the folder.
    Testing::TestUnifiedPackage& product = description.packages[0];
    product.installDirId = "zolva.suite.dir";
    product.installDirPerMachine = "/opt/zolva/suite";
    product.installDirPerUser = "[UserHome]/zolva/suite";
    return description;
}

class ProductLoadTest : public InstallerTest {
protected:
    // Leaves the installer with the package loaded but without an active product. Each test sets
    // that itself, and the test of a load without a product relies on it.
    void SetUp() override
    {
        InstallerTest::SetUp();
        installer = MakeConfiguredInstaller();
        installer->LoadPackage(loadable.PackageFolder());
        product = InstallerInternals::Products(*installer).FindObject("zolva.suite", Core::Version("2024.1"), "en-us");
        // A fatal failure here makes the framework skip the test body, so the tests can use
        // product without checking it again.
        ASSERT_NE(product, nullptr);
    }

    // Starts the load and returns the completions it gave.
    QList<bool> Load()
    {
        // The spy exists before the load starts, so no completion can slip by.
        QSignalSpy completed(installer.get(), &IInstaller::LoadProductUnifiedPackagesComplete);
        installer->LoadProductUnifiedPackages();
        // A fatal assertion cannot be used in a function that returns a value. After a timeout the
        // returned list is empty and matches neither {true} nor {false}, so the caller's
        // comparison fails as well.
        EXPECT_TRUE(completed.wait(60000));
        QList<bool> results;
        for (const QList<QVariant>& arguments : completed) {
            results.append(arguments.at(0).toBool());
        }
        return results;
    }

    // Members are destroyed in reverse order, so the package outlives the installer that has
    // loaded from it. Keep it declared before the installer.
    const TestPackage loadable{Loadable(Testing::InstallerPackageDescription())};
    std::unique_ptr<Installer> installer;
    Product* product = nullptr;
};

TEST_F(ProductLoadTest, TheFixtureProductLoadsOnceAndItsChecksArriveOnTheMainThread)
{
    ASSERT_EQ(installer->SetActiveProduct("zolva.suite", "2024.1", "en-us"), 0);
    const PrerequisitesReceiver receiver(installer.get());
    EXPECT_EQ(Load(), QList<bool>{true}) << Logged().join('\n').toStdString();
    // Delivers whatever is still queued for this thread, so that a second check would be seen as
    // well.
    QCoreApplication::processEvents();

    ASSERT_NE(product->GetGraph(), nullptr);
    EXPECT_NE(product->GetGraph()->root, nullptr);
    EXPECT_EQ(product->GetPackage()->GetFileReceiver() != nullptr, true);
    // A single entry in each list: one load processes the prerequisites once.
    EXPECT_EQ(receiver.sequences, QList<int>{0});
    EXPECT_EQ(receiver.threads, QList<QThread*>{QThread::currentThread()});
    EXPECT_TRUE(Logged().contains("Run install filters sequence"));
    EXPECT_FALSE(InstallerProductLoadInternals::LoadRunning(*installer));
}

TEST_F(ProductLoadTest, WithoutAProductTheLoadEndsFalse)
{
    // A load that cannot start its work still answers through the completion signal, so a caller
    // waiting for it is not left hanging.
    EXPECT_EQ(Load(), QList<bool>{false});
    EXPECT_TRUE(Logged().contains("Cannot create graph for active product."));
}

TEST_F(ProductLoadTest, AnyExceptionInTheTaskEndsItFalseWithItsLine)
{
    ASSERT_EQ(installer->SetActiveProduct("zolva.suite", "2024.1", "en-us"), 0);
    struct Case {
        const char* name;
        std::function<void()> fault;
        QString line;
    };
    // The three faults stand for the program's own exceptions, standard ones and thrown values of
    // any other type. The first two put their text into the line, so "broken content" gives "Error
    // product load: broken content.", while the number 7 has no text and becomes "unknown
    // exception".
    for (const Case& c :
         {Case{"core", [] { throw Core::MalformedPackageException("broken content"); },
               "Error product load: broken content."},
          Case{"standard", [] { throw std::runtime_error("out of order"); }, "Error product load: out of order."},
          Case{"anything", [] { throw 7; }, "Error product load: unknown exception."}}) {
        SCOPED_TRACE(c.name);
        // Replaces the fault of the previous round. The log keeps growing, but each round expects
        // a different line, so an earlier failure cannot satisfy a later check.
        InstallerProductLoadInternals::SetLoadFault(*installer, c.fault);
        EXPECT_EQ(Load(), QList<bool>{false});
        EXPECT_TRUE(Logged().contains(c.line));
    }
    // An empty function removes the fault. The load that follows succeeds, which shows that three
    // failed loads leave nothing behind that blocks the next one.
    InstallerProductLoadInternals::SetLoadFault(*installer, {});
    EXPECT_EQ(Load(), QList<bool>{true});
}

// Uses the plain fixture because the manifest must be edited before the installer is made, and
// ProductLoadTest makes its installer during set-up.
TEST_F(InstallerTest, AFilterThatFailsInTheTaskEndsItFalse)
{
    // The installer cache location names a variable nothing defines, which
    // the default filters must resolve.
    Testing::EditInstallerManifest(package, [](QJsonObject& root) {
        // toObject returns a copy, so the changed location has to be inserted into the root again
        // below.
        QJsonObject location = root.value("installerCacheLocation").toObject();
        for (const char* role : {"perMachine", "perUser"}) {
            // Both roles get the unknown variable, so the filters meet it whichever of the two
            // they resolve.
            location.insert(role, "[NoSuchVariable]/cache");
        }
        root.insert("installerCacheLocation", location);
    });
    const TestPackage loadable(Loadable(Testing::InstallerPackageDescription()));
    const auto installer = MakeConfiguredInstaller();
    installer->LoadPackage(loadable.PackageFolder());
    ASSERT_EQ(installer->SetActiveProduct("zolva.suite", "2024.1", "en-us"), 0);
    QSignalSpy completed(installer.get(), &IInstaller::LoadProductUnifiedPackagesComplete);
    installer->LoadProductUnifiedPackages();
    ASSERT_TRUE(completed.wait(60000));
    EXPECT_FALSE(completed.first().at(0).toBool());
    // The two full stops at the end are expected: one belongs to the text of the exception, the
    // other is added by the load to any such text.
    EXPECT_TRUE(
        Logged().contains("Error product load: Variable resolution error in template '[NoSuchVariable]/cache'.."))
        << Logged().filter("Error product load").join('\n').toStdString();
}

TEST_F(ProductLoadTest, ASecondLoadWhileOneRunsIsRefusedAndOneCompletionArrives)
{
    ASSERT_EQ(installer->SetActiveProduct("zolva.suite", "2024.1", "en-us"), 0);
    HeldLoad held;
    InstallerProductLoadInternals::SetLoadFault(*installer, held.Fault());
    QSignalSpy completed(installer.get(), &IInstaller::LoadProductUnifiedPackagesComplete);
    installer->LoadProductUnifiedPackages();
    // Waits until the first load is inside its fault. From here to the release it cannot finish,
    // so the second call surely meets a running load.
    ASSERT_TRUE(held.entered.tryAcquire(1, 60000));

    installer->LoadProductUnifiedPackages();
    EXPECT_EQ(Logged().count("Skip LoadProductUnifiedPackages: the graph of the active product is being loaded."), 1);
    // The refusal leaves the first load alone: it still runs and ends with true below.
    EXPECT_TRUE(InstallerProductLoadInternals::LoadRunning(*installer));
    held.release.release();
    ASSERT_TRUE(completed.wait(60000));
    // Anything else queued has arrived by now.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    ASSERT_EQ(completed.size(), 1);
    EXPECT_TRUE(completed.first().at(0).toBool());
    // The single permit was taken above. A second load would have added another on reaching the
    // fault, so the refused call was dropped and not put off until later.
    EXPECT_EQ(held.entered.available(), 0);
}

TEST_F(ProductLoadTest, ChangingTheModeOrTheProductWaitsForTheRunningLoad)
{
    ASSERT_EQ(installer->SetActiveProduct("zolva.suite", "2024.1", "en-us"), 0);
    // The product change comes last because it clears the active product, which is set only once,
    // before the loop.
    for (const char* change : {"mode", "product"}) {
        SCOPED_TRACE(change);
        // Each round has its own semaphores, and the next line points the fault to them before a
        // load can use it.
        HeldLoad held;
        InstallerProductLoadInternals::SetLoadFault(*installer, held.Fault());
        QSignalSpy completed(installer.get(), &IInstaller::LoadProductUnifiedPackagesComplete);
        installer->LoadProductUnifiedPackages();
        ASSERT_TRUE(held.entered.tryAcquire(1, 60000));
        // Released from elsewhere: this thread is about to wait.
        std::thread releaser([&] { held.release.release(); });
        // Either call blocks this thread until the load has ended, so this thread could not
        // release the load itself afterwards.
        if (QString(change) == "mode") {
            installer->SetInstallerMode(InstallMode::Modify);
        } else {
            installer->ClearActiveProduct();
        }
        // The change came after the load's end.
        EXPECT_FALSE(InstallerProductLoadInternals::LoadRunning(*installer));
        // Must happen before the scope ends: destroying a thread that was not joined terminates
        // the program, and the thread uses held by reference.
        releaser.join();
        // The spy's wait counts only signals from now on. The completion thus arrives through the
        // event loop after the change, and not while the change is waiting. Only the number of
        // completions is checked, not their result.
        ASSERT_TRUE(completed.wait(60000));
        EXPECT_EQ(completed.size(), 1);
    }
}

TEST_F(ProductLoadTest, ModelQueriesDuringALoadLeaveTheProductWithOneGraph)
{
    ASSERT_EQ(installer->SetActiveProduct("zolva.suite", "2024.1", "en-us"), 0);
    QSignalSpy completed(installer.get(), &IInstaller::LoadProductUnifiedPackagesComplete);
    installer->LoadProductUnifiedPackages();
    // The first graph that a query round finds on the product. It is compared at the end, to show
    // that a query neither made a graph of its own nor had one replaced by the load.
    InstallClient::ComponentGraph* seen = nullptr;
    int queries = 0;
    while (completed.isEmpty()) {
        // The model must be there even while the graph is still being loaded, when the product may
        // have no graph yet.
        const std::unique_ptr<InstallClient::ProductUIModel> model = installer->GetActiveProductModel();
        ASSERT_NE(model, nullptr);
        installer->GetComponentsBaseInfo();
        ++queries;
        if (!seen) {
            seen = product->GetGraph();
        }
        // Runs the event loop for up to 5 ms. Without it the completion could not be delivered and
        // the loop would not end.
        completed.wait(5);
    }
    EXPECT_GT(queries, 0);
    ASSERT_EQ(completed.size(), 1);
    EXPECT_TRUE(completed.first().at(0).toBool());
    ASSERT_NE(product->GetGraph(), nullptr);
    // seen stays null if the load had not yet set a graph at any of the queries; how many queries
    // fit in depends on timing.
    EXPECT_TRUE(seen == nullptr || seen == product->GetGraph());
    EXPECT_EQ(Logged().count("Run install filters sequence"), 1);
    // With the load over, the model lists the product's components.
    EXPECT_FALSE(installer->GetActiveProductModel()->GetComponents().isEmpty());
}

TEST_F(ProductLoadTest, AModeChangeOnALoadedGraphRunsTheFiltersOfTheNewMode)
{
    ASSERT_EQ(installer->SetActiveProduct("zolva.suite", "2024.1", "en-us"), 0);
    ASSERT_EQ(Load(), QList<bool>{true});
    // Connected after the load, so the load's own check is not counted and the entries below come
    // from the mode changes alone.
    const PrerequisitesReceiver receiver(installer.get());
    // The log already holds the install filters line of the load. Searching from this mark on
    // leaves it out.
    const qsizetype mark = Logged().size();

    // Update has no strategy and no filter action; the prerequisites are
    // still processed, with no results.
    installer->SetInstallerMode(InstallMode::Update);
    EXPECT_EQ(InstallerProductLoadInternals::Strategy(*installer), nullptr);
    // The check is recorded without processing events, so the mode change sends it directly in
    // this thread.
    EXPECT_EQ(receiver.sequences, QList<int>{0});
    EXPECT_TRUE(Logged().mid(mark).filter("filters sequence").isEmpty());
    EXPECT_TRUE(installer->GetCriticalPrerequisites().isEmpty());

    installer->SetInstallerMode(InstallMode::Repair);
    EXPECT_TRUE(Logged().mid(mark).contains("Run repair filters sequence"));
    // One entry for Update and one for Repair: each mode change processes the prerequisites once.
    EXPECT_EQ(receiver.sequences, (QList<int>{0, 0}));
}

TEST_F(InstallerTest, TheDefaultFiltersNeedAProductWithGraphAndTheConfiguration)
{
    const auto installer = MakeConfiguredInstaller();
    installer->LoadPackage(package.PackageFolder());
    // Turns the outcome into text, so a call that throws nothing fails the comparison with "no
    // exception" instead of passing unnoticed.
    const auto reason = [&] {
        try {
            installer->ApplyDefaultFilters();
        } catch (const Core::InvalidOperationException& exception) {
            return exception.GetReason();
        }
        return QString("no exception");
    };
    // The product is checked before the graph. Setting the active product below moves the failure
    // on to the graph, since that step alone does not build one.
    EXPECT_EQ(reason(), "<Installer>: Cannot get active product, it is null.");
    ASSERT_EQ(installer->SetActiveProduct("zolva.suite", "2024.1", "en-us"), 0);
    EXPECT_EQ(reason(), "<Installer>: Cannot get active product's graph, it is null.");
}

// A product with a recommended, an optional and a hidden-by-default optional
// component, so a selection by list differs from the default one.
Testing::TestPackageDescription ChoiceDescription()
{
    Testing::TestPackageDescription description = Testing::InstallerPackageDescription();
    Testing::TestUnifiedPackage& product = description.packages[0];
    // The product's usual dependencies are removed, so the three components added below are its
    // only ones.
    product.dependencies.clear();
    // The first element names its pair type in full; the compiler deduces the list's type from it,
    // and the others can then be plain braces.
    for (const auto& [id, type] : {std::pair<const char*, const char*>{"zolva.compiler", "recommended"},
                                   {"zolva.tools", "optional"},
                                   {"zolva.docs", "optional"}}) {
        Testing::TestDependency dependency;
        dependency.id = id;
        dependency.type = type;
        product.dependencies.append(dependency);
    }
    Testing::TestUnifiedPackage docs;
    docs.id = "zolva.docs";
    docs.payloads = {Testing::TestPayload::Plain("docs.bin", "documentation")};
    description.packages.append(docs);
    // The new package has to be listed in the content manifest as well as in the packages.
    description.contentManifests[0].packages.push_back("zolva.docs");
    description.state.reset();
    return description;
}

TEST_F(InstallerTest, AFolderWrittenForDownloadOnlySelectsExactlyItsComponentsWhenInstalled)
{
    const TestPackage choices(Loadable(ChoiceDescription()));
    // The test replaces a file in the folder, so it works on a copy and leaves the generated
    // package unchanged.
    const Testing::TempTree copy;
    Testing::CopyTree(choices.PackageFolder(), copy.Path());
    // The file has to go first: the configuration read later is then surely the one written below.
    ASSERT_TRUE(QFile::remove(copy.Path() + "/downloadconfig.json"));
    {
        // What a download-only run leaves: the configuration of its selection.
        const auto writer = MakeConfiguredInstaller();
        InstallClient::Package* loaded = writer->CreatePackage(copy.Path());
        Product* product =
            InstallerInternals::Products(*writer).FindObject("zolva.suite", Core::Version("2024.1"), "en-us");
        ASSERT_NE(product, nullptr);
        // The graph is built directly, without a load or default filters, and must exist before
        // components can be selected in it.
        ASSERT_EQ(product->CreateProductGraph(), Core::ReturnCode::Success);
        InstallClient::ComponentSelector selector;
        QList<QString> notFound;
        ASSERT_TRUE(selector.SelectByList(product->GetGraph(), {"zolva.tools"}, notFound));
        ASSERT_EQ(loaded->WriteDownloadConfigurationManifest(copy.Path() + "/downloadconfig.json", product->GetGraph()),
                  Core::ReturnCode::Success);
    }

    const auto installer = MakeConfiguredInstaller();
    installer->LoadPackage(copy.Path());
    ASSERT_EQ(installer->SetActiveProduct("zolva.suite", "2024.1", "en-us"), 0);
    QSignalSpy ideUpdated(installer.get(), &IInstaller::ideIntegrationUpdated);
    // The setter is found by its position among the workers. If the order of the workers changes,
    // the cast gives null and the assertion below stops the test.
    QList<QObject*> workers = InstallerInternals::Workers(*installer);
    auto* ideSetter = qobject_cast<InstallClient::IDEIntegrationSetter*>(workers.at(3));
    ASSERT_NE(ideSetter, nullptr);
    QSignalSpy ideFinished(ideSetter, &InstallClient::IDEIntegrationSetter::SetIDEIntegrationFinished);
    QSignalSpy completed(installer.get(), &IInstaller::LoadProductUnifiedPackagesComplete);
    // Leaves out what the writer logged, so the line about the selection must come from the load
    // under test.
    const qsizetype mark = Logged().size();
    installer->LoadProductUnifiedPackages();
    ASSERT_TRUE(completed.wait(60000));
    ASSERT_TRUE(completed.first().at(0).toBool());
    EXPECT_TRUE(Logged().mid(mark).contains("Requested selection of component nodes with ids: 'zolva.tools'."));

    const std::unique_ptr<InstallClient::ProductUIModel> model = installer->GetActiveProductModel();
    ASSERT_NE(model, nullptr);
    QMap<QString, bool> selected;
    for (const std::shared_ptr<InstallClient::ComponentUIModel>& component : model->GetComponents()) {
        selected.insert(std::get<0>(component->GetIndex()), installer->IsComponentSelected(component.get()));
    }
    // The list replaces the default choice instead of adding to it: the recommended compiler is
    // off, the optional tools are on.
    EXPECT_EQ(selected, (QMap<QString, bool>{{"zolva.compiler", false}, {"zolva.tools", true}, {"zolva.docs", false}}));
    EXPECT_GT(installer->GetInstallationSizeInBytes(), 0);
    // Delivers signals still queued for this thread; only after that do the empty spies below show
    // that the load started no update of the IDE integration.
    QCoreApplication::processEvents();
    EXPECT_EQ(ideUpdated.size(), 0);
    EXPECT_EQ(ideFinished.size(), 0);
}

} // namespace
