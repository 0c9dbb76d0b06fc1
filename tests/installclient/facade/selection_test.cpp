// Selection requests through the facade's worker thread and the sizes that
// follow them.
#include "core/utils/instance_locations.h"
#include "installclient/package/component_ui_model.h"
#include "tests/installclient/facade/component_tree_fixture.h"
#include "tests/support/graph_notation.h"

#include <QDir>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace ZolvaInstaller::Testing {
namespace {

using InstallClient::IInstaller;
using InstallClient::Index;
using InstallClient::InstallerInternals;

// Records, in one list, the order in which the facade's selection and size
// signals arrive.
class SignalOrder : public QObject {
public:
    explicit SignalOrder(IInstaller* installer)
    {
        // Passing this as the context ties each connection to the recorder: Qt drops it when the
        // recorder is destroyed and runs the lambda in the recorder's thread, even for a signal
        // emitted by the worker. The lists therefore need no lock.
        connect(installer, &IInstaller::ComponentsSelectionChanged, this, [this] { names.append("selection"); });
        connect(installer, &IInstaller::ComponentsDeselectionTried, this,
                [this](const Index& component, const QList<Index>& required, const QList<Index>&) {
                    // The first element of an index is the component's id, so a refused
                    // deselection of S is recorded as "tried zolva.s".
                    names.append("tried " + std::get<0>(component));
                    requiredParents = required;
                });
        connect(installer, &IInstaller::ComponentsSizeChanged, this, [this] { names.append("size"); });
    }
    QStringList names;
    // Holds the answer of the latest refused deselection only; clearing names does not clear it.
    QList<Index> requiredParents;
};

using SelectionTest = ComponentTreeTest;

TEST_F(SelectionTest, OverTheWorkerTheSelectionAnswerComesBeforeItsSizes)
{
    SignalOrder order(installer.get());
    QSignalSpy sizes(installer.get(), &IInstaller::ComponentsSizeChanged);

    installer->SelectComponent(IndexOf("A"), {});
    // Wait for the sizes, not for the selection: they come last, so once they are here the whole
    // answer to the request can be checked. wait() also runs the event loop, which delivers
    // signals queued for this thread.
    ASSERT_TRUE(sizes.wait(10000));
    EXPECT_EQ(order.names, (QStringList{"selection", "size"}));
    EXPECT_TRUE(Node("A")->IsSelected());
    // S was never asked for; it is selected because A requires it.
    EXPECT_TRUE(Node("S")->IsSelected());
    EXPECT_GT(installer->GetInstallationSizeInBytes(), 0);

    // S is required by the selected A: the worker reports instead of
    // deselecting.
    order.names.clear();
    installer->TryToDeselectComponent(IndexOf("S"), {});
    ASSERT_TRUE(sizes.wait(10000));
    // Even a refused request is followed by the sizes, so a caller that waits for them does not
    // wait in vain.
    EXPECT_EQ(order.names, (QStringList{"tried zolva.s", "size"}));
    EXPECT_EQ(order.requiredParents, QList<Index>{IndexOf("A")});
    EXPECT_TRUE(Node("S")->IsSelected());

    order.names.clear();
    const qint64 before = installer->GetInstallationSizeInBytes();
    installer->DeselectComponent(IndexOf("A"));
    ASSERT_TRUE(sizes.wait(10000));
    EXPECT_EQ(order.names, (QStringList{"selection", "size"}));
    EXPECT_FALSE(Node("A")->IsSelected());
    EXPECT_LT(installer->GetInstallationSizeInBytes(), before);

    order.names.clear();
    // With false the request goes through the worker and is answered by signals. With true, as in
    // the next test, the graph changes before the call returns and nothing is emitted.
    installer->SelectAllComponents(false);
    ASSERT_TRUE(sizes.wait(10000));
    EXPECT_EQ(order.names, (QStringList{"selection", "size"}));
    EXPECT_TRUE(Node("X")->IsSelected());
}

TEST_F(SelectionTest, DirectSelectionsChangeTheGraphAtOnceAndEmitNothing)
{
    SignalOrder order(installer.get());
    QList<QString> notSelected;
    // T hangs below A only: A comes with it.
    EXPECT_TRUE(installer->SelectComponentsByList({"zolva.t"}, notSelected));
    EXPECT_TRUE(Node("T")->IsSelected());
    EXPECT_TRUE(Node("A")->IsSelected());
    EXPECT_FALSE(Node("B")->IsSelected());
    // Adding keeps what is already selected, so T stays. SelectComponentsByList replaces the
    // selection instead: in the size filter test below, choosing B alone after everything makes
    // the installation smaller.
    EXPECT_TRUE(installer->AddComponentsByList({"zolva.b"}, notSelected));
    EXPECT_TRUE(Node("B")->IsSelected());
    EXPECT_TRUE(Node("T")->IsSelected());
    EXPECT_TRUE(notSelected.isEmpty());
    // An unknown id makes the call return false and is handed back in the list, so the caller can
    // name it.
    EXPECT_FALSE(installer->AddComponentsByList({"zolva.nothing"}, notSelected));
    EXPECT_EQ(notSelected, QList<QString>{"zolva.nothing"});

    installer->SelectAllComponents(true);
    for (const char* letter : {"A", "B", "H", "M", "C", "S", "T", "X"}) {
        EXPECT_TRUE(Node(letter)->IsSelected()) << letter;
    }
    // A signal from the worker could still be on its way; without draining first, the empty list
    // would prove nothing.
    DrainWorker();
    EXPECT_TRUE(order.names.isEmpty()) << order.names.join(", ").toStdString();
}

TEST_F(SelectionTest, WithoutAProductSizesAreZeroAndTheUpdateStillAnswers)
{
    installer->SetActiveProduct(nullptr);
    QSignalSpy sizes(installer.get(), &IInstaller::ComponentsSizeChanged);
    RunSlot("UpdateComponentsSize");
    // The update fails for lack of a graph, yet it logs the exception and still emits the signal,
    // so nobody is left waiting for the sizes.
    EXPECT_EQ(sizes.size(), 1);
    EXPECT_TRUE(Logged().contains("Exception occured during update of components size: '<Installer>: Cannot get "
                                  "active product's graph: active product or graph is null.'"));

    // Unlike the update, the two getters treat a missing graph as an empty one: they return 0 and
    // log the attempt.
    EXPECT_EQ(installer->GetDownloadTotalSizeEstimationInBytes(), 0);
    EXPECT_EQ(installer->GetInstallationSizeInBytes(), 0);
    EXPECT_TRUE(Logged().contains("Attempt to get download size from an empty graph"));
    EXPECT_TRUE(Logged().contains("Attempt to get installation size from an empty graph"));
}

TEST_F(SelectionTest, TheSizeFilterLivesUntilTheProductChanges)
{
    installer->SelectAllComponents(true);
    RunSlot("UpdateComponentsSize");
    // The address is kept to show later that the same filter is still in use and not an equal new
    // one.
    const InstallClient::SizeFilter* first = InstallerInternals::SizeFilterOf(*installer);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetDownloadFolder(), installer->GetDownloadCacheLocation());
    const qint64 everything = installer->GetInstallationSizeInBytes();

    // From now on the installer cache cannot be resolved; a kept filter does
    // not look again.
    auto* instance = dynamic_cast<Core::Utils::InstallerInstance*>(installer->GetCurrentInstance());
    ASSERT_NE(instance, nullptr);
    instance->SetManifestInstallerCacheDir(QDir("[NoSuchFolderVariable]/cache"));
    QList<QString> notSelected;
    ASSERT_TRUE(installer->SelectComponentsByList({"zolva.b"}, notSelected));
    RunSlot("UpdateComponentsSize");
    EXPECT_EQ(InstallerInternals::SizeFilterOf(*installer), first);
    // The kept filter must still calculate anew: B alone has to come out smaller than everything.
    EXPECT_LT(installer->GetInstallationSizeInBytes(), everything);
    EXPECT_FALSE(Logged().join('\n').contains("Fail to resolve installer cache path"));

    installer->SetActiveProduct(nullptr);
    EXPECT_EQ(InstallerInternals::SizeFilterOf(*installer), nullptr);
    installer->SetActiveProduct(product);
    RunSlot("UpdateComponentsSize");
    EXPECT_NE(InstallerInternals::SizeFilterOf(*installer), nullptr);
    // The unusable path is noticed only now, when the new filter is built, and is reported once.
    // The filter exists in spite of it.
    EXPECT_EQ(Logged().filter("Fail to resolve installer cache path '[NoSuchFolderVariable]/cache").size(), 1);
}

TEST_F(SelectionTest, InDownloadModeTheSizeFilterMeasuresTheDownloadLocation)
{
    RunSlot("UpdateComponentsSize");
    const InstallClient::SizeFilter* filter = InstallerInternals::SizeFilterOf(*installer);
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(filter->GetDownloadFolder(), installer->GetDownloadCacheLocation());
    // If both locations were the same, the checks below would pass even for a filter that ignores
    // the mode.
    ASSERT_NE(installer->GetDownloadLocation(), installer->GetDownloadCacheLocation());

    InstallerInternals::SetInstallMode(*installer, Core::InstallMode::Download);
    RunSlot("UpdateComponentsSize");
    // The filter is not replaced on a change of mode; the next update changes its folder and mode
    // in place, so the pointer taken above stays valid.
    EXPECT_EQ(InstallerInternals::SizeFilterOf(*installer), filter);
    EXPECT_EQ(filter->GetDownloadFolder(), installer->GetDownloadLocation());
    EXPECT_EQ(filter->GetInstallMode(), Core::InstallMode::Download);

    InstallerInternals::SetInstallMode(*installer, Core::InstallMode::Install);
    RunSlot("UpdateComponentsSize");
    EXPECT_EQ(filter->GetDownloadFolder(), installer->GetDownloadCacheLocation());
}

// Selection requests on the worker thread, size recalculations and the
// questions of the user interface on this one, all on one graph. Run under
// the thread sanitizer this shows that every access is ordered by the
// graph's lock.
TEST_F(SelectionTest, RequestsSizesAndQueriesInterleaveOnOneGraph)
{
    QSignalSpy sizes(installer.get(), &IInstaller::ComponentsSizeChanged);
    InstallClient::ComponentUIModel s(IndexOf("S"), DataModel::Display(), false);
    const QList<Index> parents;
    constexpr int rounds = 40;
    for (int round = 0; round < rounds; ++round) {
        if (round % 2 == 0) {
            installer->SelectComponent(IndexOf(round % 4 == 0 ? "A" : "B"), parents);
        } else {
            // Four rounds make one cycle: select A, deselect A, select B, deselect B. The last
            // round is 39, and 39 % 4 is 3, so the run ends with B being deselected.
            installer->DeselectComponent(IndexOf(round % 4 == 1 ? "A" : "B"));
        }
        // Queries while the worker is (likely) busy with the request.
        installer->IsComponentSelected(&s);
        installer->FetchComponentInclusiveSizes();
        installer->GetComponentsBaseInfo();
        QList<std::shared_ptr<InstallClient::ComponentUIModel>> models;
        installer->CollectUIVisibleComponents(product, models, 2);
        installer->GetInstallationSizeInBytes();
        QCoreApplication::processEvents();
    }
    // Each request is answered by one size signal, so 40 rounds need 40 of them. Some arrive
    // during the loop above, and only the rest are waited for.
    while (sizes.size() < rounds) {
        ASSERT_TRUE(sizes.wait(10000)) << sizes.size();
    }
    DrainWorker();
    // Checked again after draining, because one signal too many would arrive only after the loop
    // above has ended.
    EXPECT_EQ(sizes.size(), rounds);
    EXPECT_EQ(ExploredCount(*graph->pool), 0);
    // The last request deselected B.
    EXPECT_FALSE(Node("B")->IsSelected());
    // Round 37 asks for A to be deselected, so its selection at the end stems from the requests
    // for B in the two rounds after it.
    EXPECT_TRUE(Node("A")->IsSelected());
}

} // namespace
} // namespace ZolvaInstaller::Testing
