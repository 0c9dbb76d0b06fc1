// How the facade sorts prerequisite results into its lists, keeps the
// after-loading results of components for later selections, and answers
// the queries of the user interface.
#include "installclient/engine/selection.h"
#include "tests/installclient/facade/active_product_test.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace prerequisite_results_test {

using namespace ZolvaInstaller;
using DataModel::PreRequisiteSequence;
using DataModel::PreRequisiteType;
using InstallClient::ComponentNode;
using InstallClient::IInstaller;
using InstallClient::InstallerInternals;
using PreRequisiteManager::ExecutedPrerequisites;
using PreRequisiteManager::PreRequisiteResult;

namespace {

// Builds a result that did not pass. Title and description come from the id, so Failure("tools",
// ...) has the title "title of tools". A title of its own is needed only where two results share
// an id and must be told apart. Without nodes the result belongs to no component and not to the
// product either.
PreRequisiteResult Failure(const QString& id, PreRequisiteType type, const QList<ComponentNode*>& nodes = {},
                           const QString& title = QString())
{
    return PreRequisiteResult(DataModel::PreRequisiteId(id, type), title.isEmpty() ? "title of " + id : title,
                              "description of " + id, nodes);
}

// The key is the bare id string, without the type. Results handed over in one list therefore need
// different ids, even when their types differ.
ExecutedPrerequisites Table(const QList<PreRequisiteResult>& results)
{
    ExecutedPrerequisites table;
    for (const PreRequisiteResult& result : results) {
        table.insert(result.GetId().GetId(), result);
    }
    return table;
}

// Sorting makes the comparison independent of the order in which the facade stores results, so
// expected lists must be written in ascending order, such as "selection" before "tools".
// Duplicates are kept: a result stored twice would show up as two entries.
QStringList Ids(const QList<PreRequisiteResult>& results)
{
    QStringList ids;
    for (const PreRequisiteResult& result : results) {
        ids << result.GetId().GetId();
    }
    ids.sort();
    return ids;
}

class PrerequisiteResultsTest : public Testing::ActiveProductTest {
protected:
    // Runs the processing in the calling thread, so the lists can be read on the next line without
    // an event loop. Each call stands for one finished round of checks of the given sequence.
    void Process(const QList<PreRequisiteResult>& results, PreRequisiteSequence sequence)
    {
        InstallerInternals::ProcessPreRequisitesResultsSync(*installer, Table(results), sequence);
    }
    // These helpers ask the installer anew on each call and keep nothing, so they show the state
    // after the latest Process.
    QStringList Critical() const { return Ids(installer->GetCriticalPrerequisites()); }
    QStringList Warning() const { return Ids(installer->GetWarningPrerequisites()); }
    QStringList WarningRetry() const { return Ids(installer->GetWarningRetryPrerequisites()); }
};

TEST_F(PrerequisiteResultsTest, EachTypeLandsInItsListAndPassResultsAreNeverStored)
{
    QSignalSpy checked(installer.get(), &IInstaller::PrerequisitesChecked);
    // The table is made here and not through Process because the passed entry has no id: Table
    // would file it under the empty id instead of "passed".
    ExecutedPrerequisites table = Table({
        Failure("critical", PreRequisiteType::critical, {Node("zolva.suite")}),
        Failure("critical-retry", PreRequisiteType::criticalRetry, {Node("zolva.suite")}),
        Failure("warning", PreRequisiteType::warning, {Node("zolva.suite")}),
        Failure("warning-retry", PreRequisiteType::warningRetry, {Node("zolva.suite")}),
    });
    // A passed check comes back as an entry without id, texts or nodes,
    // whose type reads warning.
    table.insert("passed", PreRequisiteResult());
    InstallerInternals::ProcessPreRequisitesResultsSync(*installer, table, PreRequisiteSequence::beforeInstall);

    // Both critical kinds share one list, while the two warning kinds have a list each. The passed
    // entry has the type warning, so it would appear in the warning list if the type alone
    // decided.
    EXPECT_EQ(Critical(), QStringList({"critical", "critical-retry"}));
    EXPECT_EQ(Warning(), QStringList{"warning"});
    EXPECT_EQ(WarningRetry(), QStringList{"warning-retry"});
    // One processing gives one signal, whatever the number of results, and its argument is the
    // sequence that was processed.
    ASSERT_EQ(checked.size(), 1);
    EXPECT_EQ(checked[0][0].value<PreRequisiteSequence>(), PreRequisiteSequence::beforeInstall);
    EXPECT_TRUE(Logged().contains("ProcessPreRequisitesResults"));

    // Every processing empties the lists first.
    Process({Failure("warning", PreRequisiteType::warning)}, PreRequisiteSequence::afterComponentSelection);
    EXPECT_TRUE(Critical().isEmpty());
    EXPECT_EQ(Warning(), QStringList{"warning"});
    EXPECT_TRUE(WarningRetry().isEmpty());
}

// After loading, results of components wait for a selection: they return
// with each after-selection processing while one of their components is
// selected. The product's own results and those without nodes do not.
TEST_F(PrerequisiteResultsTest, AfterLoadingComponentResultsReturnOnlyWhileOneOfTheirComponentsIsSelected)
{
    // The nodes cover the cases that matter later: the product together with a component, one
    // component, two components, and none. The first result also names zolva.tools, to show that
    // the product's node keeps it from waiting even so.
    Process(
        {
            Failure("product", PreRequisiteType::critical, {Node("zolva.suite"), Node("zolva.tools")}),
            Failure("tools", PreRequisiteType::critical, {Node("zolva.tools")}),
            Failure("either", PreRequisiteType::warning, {Node("zolva.tools"), Node("zolva.compiler")}),
            Failure("nowhere", PreRequisiteType::warningRetry),
        },
        PreRequisiteSequence::afterLoading);
    // Stored at once, all of them.
    EXPECT_EQ(Critical(), QStringList({"product", "tools"}));
    EXPECT_EQ(Warning(), QStringList{"either"});
    EXPECT_EQ(WarningRetry(), QStringList{"nowhere"});

    // The same fresh result goes into each later round. "selection" is thus always expected, and
    // whatever stands beside it came from the waiting results.
    const QList<PreRequisiteResult> fresh{Failure("selection", PreRequisiteType::critical)};
    Process(fresh, PreRequisiteSequence::afterComponentSelection);
    EXPECT_EQ(Critical(), QStringList{"selection"});
    EXPECT_TRUE(Warning().isEmpty());
    EXPECT_TRUE(WarningRetry().isEmpty());

    // Selecting the compiler alone separates "one of" from "all of": "either" names tools and
    // compiler and returns, while "tools" stays away. The two assertions make sure that the
    // selection did not bring in the tools as well.
    InstallClient::Select(Node("zolva.compiler"), true);
    ASSERT_TRUE(Node("zolva.compiler")->IsSelected());
    ASSERT_FALSE(Node("zolva.tools")->IsSelected());
    Process(fresh, PreRequisiteSequence::afterComponentSelection);
    EXPECT_EQ(Critical(), QStringList{"selection"});
    EXPECT_EQ(Warning(), QStringList{"either"});

    // With everything selected the product's result and the one without
    // nodes still stay away; the tools' result returns.
    InstallClient::Select(*graph, graph->root, false);
    ASSERT_TRUE(Node("zolva.tools")->IsSelected());
    Process(fresh, PreRequisiteSequence::afterComponentSelection);
    // The waiting results survive the rounds in which they were not shown: "tools" was left out
    // twice and is still there now that its component is selected.
    EXPECT_EQ(Critical(), QStringList({"selection", "tools"}));
    EXPECT_EQ(Warning(), QStringList{"either"});
    EXPECT_TRUE(WarningRetry().isEmpty());

    // A before-install processing never adds them.
    Process(fresh, PreRequisiteSequence::beforeInstall);
    // All components are still selected here, so it is the sequence and not the selection that
    // keeps "tools" and "either" out.
    EXPECT_EQ(Critical(), QStringList{"selection"});
    EXPECT_TRUE(Warning().isEmpty());

    // The next after-loading processing replaces what waits.
    Process({Failure("compiler", PreRequisiteType::critical, {Node("zolva.compiler")})},
            PreRequisiteSequence::afterLoading);
    // Reads the waiting results directly, without a further round. "tools" and "either" from the
    // first loading are gone, although nothing has deselected their components.
    EXPECT_EQ(Ids(InstallerInternals::PostponedComponentsPrerequisites(*installer)), QStringList{"compiler"});
}

TEST_F(PrerequisiteResultsTest, OfTwoResultsWithOneIdTheFirstStays)
{
    // With zolva.tools selected the waiting result qualifies to return. Otherwise it would be
    // missing because of the selection, and the test would say nothing about equal ids.
    InstallClient::Select(*graph, graph->root, false);
    // Id, type and node are the same in both rounds, so the title is the only sign of which result
    // was kept.
    Process({Failure("shared", PreRequisiteType::warning, {Node("zolva.tools")}, "from loading")},
            PreRequisiteSequence::afterLoading);
    // The selection's own result comes first; the waiting one of the same id
    // is dropped.
    Process({Failure("shared", PreRequisiteType::warning, {Node("zolva.tools")}, "from selection")},
            PreRequisiteSequence::afterComponentSelection);
    ASSERT_EQ(installer->GetWarningPrerequisites().size(), 1);
    EXPECT_EQ(installer->GetWarningPrerequisites().first().GetTitle(), "from selection");

    // Without a result of its own the waiting one shows.
    Process({}, PreRequisiteSequence::afterComponentSelection);
    // The waiting result was dropped for that one round only and is still kept for the next.
    ASSERT_EQ(installer->GetWarningPrerequisites().size(), 1);
    EXPECT_EQ(installer->GetWarningPrerequisites().first().GetTitle(), "from loading");
}

TEST_F(PrerequisiteResultsTest, QueriesByProductAndSequence)
{
    Process(
        {
            Failure("product-critical", PreRequisiteType::critical, {Node("zolva.suite")}),
            Failure("tools-critical", PreRequisiteType::criticalRetry, {Node("zolva.tools")}),
            Failure("product-warning", PreRequisiteType::warning, {Node("zolva.tools"), Node("zolva.suite")}),
            Failure("tools-warning", PreRequisiteType::warning, {Node("zolva.tools")}),
            Failure("nowhere", PreRequisiteType::warningRetry),
        },
        PreRequisiteSequence::afterLoading);

    // forProduct holds the results that have zolva.suite among their nodes, whole the full list
    // for the type. Both critical types expect the same lists, since either type selects the
    // shared critical list.
    const struct {
        PreRequisiteType type;
        QStringList forProduct;
        QStringList whole;
    } cases[] = {
        {PreRequisiteType::critical, {"product-critical"}, {"product-critical", "tools-critical"}},
        {PreRequisiteType::criticalRetry, {"product-critical"}, {"product-critical", "tools-critical"}},
        {PreRequisiteType::warning, {"product-warning"}, {"product-warning", "tools-warning"}},
        {PreRequisiteType::warningRetry, {}, {"nowhere"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.type));
        // In "product-warning" the suite is the second node after zolva.tools, so the product is
        // found at any position and not just as the first node.
        EXPECT_EQ(Ids(installer->GetPrerequisitesForActiveProduct(c.type)), c.forProduct);
        EXPECT_EQ(Ids(installer->GetPrerequisitesForSequence(PreRequisiteSequence::afterLoading, c.type)),
                  c.forProduct);
        for (PreRequisiteSequence sequence :
             {PreRequisiteSequence::afterComponentSelection, PreRequisiteSequence::beforeInstall}) {
            // The results were stored by an after-loading round, yet they are returned for these
            // sequences too. The sequence only decides whether the answer is narrowed to the
            // product, not which round the results came from.
            EXPECT_EQ(Ids(installer->GetPrerequisitesForSequence(sequence, c.type)), c.whole);
        }
    }

    // Without an active product nothing concerns it; the lists stay.
    installer->SetActiveProduct(nullptr);
    EXPECT_TRUE(installer->GetPrerequisitesForActiveProduct(PreRequisiteType::critical).isEmpty());
    EXPECT_TRUE(installer->GetPrerequisitesForSequence(PreRequisiteSequence::afterLoading, PreRequisiteType::critical)
                    .isEmpty());
    // The same stored results are still returned in full, so clearing the product affects the
    // narrowed queries and not the lists.
    EXPECT_EQ(
        Ids(installer->GetPrerequisitesForSequence(PreRequisiteSequence::beforeInstall, PreRequisiteType::critical)),
        QStringList({"product-critical", "tools-critical"}));
}

TEST_F(PrerequisiteResultsTest, ASequenceWithoutChecksOnlyLogs)
{
    QSignalSpy checked(installer.get(), &IInstaller::PrerequisitesChecked);
    QSignalSpy afterSelection(installer.get(), &IInstaller::PreRequisitesCheckAfterComponentSelection);
    QSignalSpy beforeInstall(installer.get(), &IInstaller::PreRequisitesCheckBeforeInstall);
    for (PreRequisiteSequence sequence : {PreRequisiteSequence::installCondition, PreRequisiteSequence(5)}) {
        installer->CheckPrerequisites(sequence);
        // The log is searched from its start in both rounds. This works because the line carries
        // the number of the sequence: the line of the first round cannot satisfy the check for 5.
        EXPECT_TRUE(
            LevelSince(0, "ERROR")
                .contains(QString("Checking prerequisites for sequence %1 is not implemented").arg(int(sequence))));
    }
    // The spies cover both rounds: neither an answer nor a request for checks was sent, and no
    // worker was left with work that nobody would finish.
    EXPECT_TRUE(checked.isEmpty());
    EXPECT_TRUE(afterSelection.isEmpty());
    EXPECT_TRUE(beforeInstall.isEmpty());
    EXPECT_FALSE(InstallerInternals::WorkerRequestPending(*installer));

    // After loading the lists are already filled by the default filters:
    // the answer comes at once.
    installer->CheckPrerequisites(PreRequisiteSequence::afterLoading);
    // No event loop runs between the call and this check, so the signal was sent within
    // CheckPrerequisites itself. The spy was empty before, so the one entry belongs to this call.
    ASSERT_EQ(checked.size(), 1);
    EXPECT_EQ(checked[0][0].value<PreRequisiteSequence>(), PreRequisiteSequence::afterLoading);
    EXPECT_TRUE(afterSelection.isEmpty());
}

} // namespace

}  // namespace prerequisite_results_test
