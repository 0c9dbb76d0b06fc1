/*
 * Checks the two dumps of a component graph, a Graphviz file and a state listing in the log, and
 * the reset of a graph to its built state. Graphs come from a text notation and are built before
 * they are dumped. The Graphviz file is written to the folder of the open main log, so the tests
 * look for it there and compare its text, while the state listing is read back from the log
 * itself. Nodes the root does not reach stay out of both dumps, but the reset covers the whole
 * pool.
 */
#include "installclient/engine/graph_state.h"

#include "core/core_constants.h"
#include "installclient/engine/dependency_builder.h"
#include "tests/support/graph_notation.h"
#include "tests/support/log_lines_test.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace ZolvaInstaller::InstallClient {
namespace {

using Testing::ExploredCount;
using Testing::MemoryGraph;

class GraphStateTest : public Testing::LogLinesTest {
protected:
    // Builds the graph of `notation` with root "P".
    ComponentGraph Built(MemoryGraph& package, const QString& root = "P")
    {
        // The root is chosen by name because a notation may also hold components outside its tree,
        // such as "Outside" in the tests below.
        ComponentGraph graph = package.Graph(root);
        BuildDependenciesFrom(graph, graph.root);
        return graph;
    }

    // Builds the path from the log's own folder; `name` must be the complete file name, such as
    // "P,v=1.before_install.dot".
    QString DumpFile(const QString& name) const { return QFileInfo(logPath).absolutePath() + "/" + name; }
};

TEST_F(GraphStateTest, GraphvizFileOfAProductEqualsTheCommittedOne)
{
    MemoryGraph package("Product(product): A req\nA: B opt visible; C rec");
    ComponentGraph graph = Built(package, "Product");
    DumpGraphAsDot(&graph, "");

    const QString written = DumpFile("Product,v=1.dot");
    // cmp compares byte by byte and returns 0 only for equal files. If it cannot be started,
    // execute() gives a negative number, so the check fails then as well.
    EXPECT_EQ(QProcess::execute("cmp", {written, ZOLVA_TEST_DATA_DIR "/engine/product_graph.dot"}), 0);
    EXPECT_EQ(ExploredCount(package.pool), 0);
}

TEST_F(GraphStateTest, GraphvizAcceptsTheDump)
{
    const QString dot = QStandardPaths::findExecutable("dot");
    if (dot.isEmpty()) {
        GTEST_SKIP() << "graphviz (dot) is not installed, the dump's syntax is not checked";
    }
    // Uses required, recommended, visible and hidden optional edges and a shared child, so that
    // each form of edge line goes through the Graphviz parser.
    MemoryGraph package("P(product): A req; D opt hidden\nA: B opt visible; C rec; D opt\nC: D req");
    ComponentGraph graph = Built(package);
    DumpGraphAsDot(&graph, ".before_install");
    QProcess process;
    process.start(dot, {"-Tsvg", DumpFile("P,v=1.before_install.dot")});
    // -1 switches off the timeout of 30 seconds, so a slow machine does not fail the test.
    ASSERT_TRUE(process.waitForFinished(-1));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().constData();
}

TEST_F(GraphStateTest, GraphvizLinesByEdgeKindSharedChildrenOnce)
{
    MemoryGraph package("P(product): A req; B rec\nA: S opt visible; T opt hidden\nB: S opt; T req\nS: U rec\n"
                        "Outside: A req");
    ComponentGraph graph = Built(package);
    DumpGraphAsDot(&graph, ".before_install");

    const QStringList lines = QString::fromUtf8(Testing::ReadFile(DumpFile("P,v=1.before_install.dot"))).split('\n');
    // Required edges are red, recommended ones plain, visible optional ones gray and hidden ones
    // gray and dotted; "S opt" without a further word counts as hidden. A node's edges are written
    // together before the walk goes down. S is reached from A and from B, so both edges to it
    // appear, but its own edge to U appears once.
    EXPECT_EQ(lines, (QStringList{
                         "digraph Components {",
                         R"("P,v=1" -> "A,v=1" [color=red])",
                         R"("P,v=1" -> "B,v=1")",
                         R"("A,v=1" -> "S,v=1" [color=gray])",
                         R"("A,v=1" -> "T,v=1" [color=gray, style=dotted])",
                         R"("S,v=1" -> "U,v=1")",
                         R"("B,v=1" -> "S,v=1" [color=gray, style=dotted])",
                         R"("B,v=1" -> "T,v=1" [color=red])",
                         "}",
                     }));
}

TEST_F(GraphStateTest, GraphvizFileIsReplacedAndItsNameMadeSafe)
{
    MemoryGraph package("P(product): A req");
    ComponentGraph graph = Built(package);
    // The old text has 54 characters and the new dump 53, so writing over it without truncating
    // would leave one character at the end.
    Testing::WriteFileAt(DumpFile("P,v=1.dot"), "old content that is longer than the dump of this graph");
    DumpGraphAsDot(&graph, "");
    EXPECT_EQ(Testing::ReadFile(DumpFile("P,v=1.dot")), "digraph Components {\n\"P,v=1\" -> \"A,v=1\" [color=red]\n}");

    // Slashes and the control character each become an underscore while the dots stay, which turns
    // the suffix into "_.._up_" and keeps the file in the log's folder.
    DumpGraphAsDot(&graph, "/../up\x01");
    EXPECT_TRUE(QFileInfo::exists(DumpFile("P,v=1_.._up_.dot")));
    EXPECT_EQ(QDir(QFileInfo(logPath).absolutePath()).entryList(QDir::Files).size(), 3); // the log and two dumps
}

TEST_F(GraphStateTest, ProductWithoutDependenciesGivesAnEmptyDigraph)
{
    MemoryGraph package("P(product)");
    ComponentGraph graph = Built(package);
    DumpGraphAsDot(&graph, "");
    EXPECT_EQ(Testing::ReadFile(DumpFile("P,v=1.dot")), "digraph Components {\n}");
}

TEST_F(GraphStateTest, NullGraphIsOneErrorLine)
{
    const qsizetype mark = Mark();
    DumpGraphAsDot(nullptr, "");
    DumpGraphState(nullptr, false);
    ResetGraphState(nullptr);
    // Three calls give two lines: each dump reports the null graph, and the reset returns
    // silently.
    EXPECT_EQ(LinesSince(mark), (QStringList{"ERROR Graph passed to dump is nullptr", "ERROR Graph passed to dump is nullptr"}));
}

// No log is open in this fixture.
class GraphDumpWithoutLog : public Testing::LogTest {};

TEST_F(GraphDumpWithoutLog, NothingIsWrittenIntoTheWorkingFolder)
{
    Testing::TempTree workingFolder;
    const QString previous = QDir::currentPath();
    // An empty current folder makes a dump written to a relative path visible.
    ASSERT_TRUE(QDir::setCurrent(workingFolder.Path()));
    MemoryGraph package("P(product): A req");
    ComponentGraph graph = package.Graph();
    BuildDependenciesFrom(graph, graph.root);
    DumpGraphAsDot(&graph, "");
    // The current folder belongs to the whole process, so it is put back before the check and
    // before the temporary folder goes away.
    QDir::setCurrent(previous);
    EXPECT_TRUE(QDir(workingFolder.Path()).isEmpty());
}

TEST_F(GraphStateTest, StateDumpIsOneEntryListingReachedNodesInPreOrder)
{
    // S is below A and B but is listed once, after A, where the walk first meets it. "Outside"
    // points to A, yet no path leads to it from P.
    MemoryGraph package("P(product): A req; B rec\nA: S req\nB: S req; T opt\nOutside: A req");
    ComponentGraph graph = Built(package);
    package.Node("A")->selectionState = 1;
    package.Node("A")->installationState = DataModel::InstallationState::installed;
    package.Disable("T");
    const QString userLog = logFolder.Path() + "/user.log";
    // The call returns a false value on success.
    ASSERT_FALSE(Core::Log::OpenUserLogFile(userLog, false));

    const qsizetype mark = Mark();
    DumpGraphState(&graph, true);

    const QString separator = Core::dashLineLogSeparator;
    const QStringList expected{
        "Graph State Dump.",
        separator,
        "P,v=1, Enabled, Not Selected, Not Installed",
        "A,v=1, Enabled, Selected, Installed",
        "S,v=1, Enabled, Not Selected, Not Installed",
        "B,v=1, Enabled, Not Selected, Not Installed",
        "T,v=1, Disabled, Not Selected, Not Installed",
        separator,
        "", // the text ends with a line end of its own
    };
    // One record of several lines: each line carries the log's prefix, the
    // lines after the first the continuation mark.
    EXPECT_EQ(LinesSince(mark), QStringList{"MESSAGE " + expected.join('\n')});
    const QStringList lines = Testing::LogLines(logPath);
    // Guards the subtraction below, which would otherwise give a negative start. The dump has to
    // be the last thing logged, as its nine lines are taken from the end.
    ASSERT_GE(lines.size(), expected.size());
    const QStringList dumped = lines.mid(lines.size() - expected.size());
    EXPECT_TRUE(dumped.first().endsWith(" : MESSAGE : Graph State Dump.")) << dumped.first().toStdString();
    // Starts at 1 because the first line carries no continuation mark. The last expected text is
    // empty, so that line ends right after the mark.
    for (qsizetype i = 1; i < expected.size(); ++i) {
        EXPECT_TRUE(dumped[i].endsWith(" : MESSAGE : | " + expected[i])) << dumped[i].toStdString();
    }
    EXPECT_EQ(Testing::LogTexts(userLog), QStringList{expected.join('\n')});
    EXPECT_EQ(ExploredCount(package.pool), 0);
}

TEST_F(GraphStateTest, ResetReturnsEveryPoolNodeAndEdgeToItsBuiltState)
{
    MemoryGraph package("P(product): A req; B rec\nA: C opt\nOutside: A req");
    ComponentGraph graph = Built(package);
    package.pool.Traverse([](ComponentNode* node) {
        // Every node in the pool is changed, including Outside, which also gets a second edge
        // after the build. A reset that only walked down from P would miss both.
        node->selectionState = 1;
        node->installationDirectoryLocked = true;
        node->operationStatus = OperationStatus::installPlanned;
        node->SetDisableState(DisableState::disabledByInstallCondition, "t", "d");
        node->installationState = DataModel::InstallationState::installed;
        for (ComponentEdge& edge : node->children) {
            edge.data->enabled = false;
            edge.data->ignored = true;
        }
    });
    package.Node("Outside")->children.append(ComponentEdge{package.Node("C"), std::make_shared<DependencyData>(
        DataModel::DependencyType::required, Core::VersionRange("[1,)"), 0)});
    package.Node("Outside")->children.last().data->ignored = true;
    // The totals are kept on the graph and not on a node, so they need values of their own to show
    // that they are cleared.
    graph.downloadSize = 10;
    graph.installationSize = 20;
    package.Node("B")->PushBackLowerInstalledVersion(Core::Version("0.5"));

    ResetGraphState(&graph);

    const QStringList lines = Testing::StateLines(graph);
    EXPECT_EQ(lines.size(), 4); // P, A, C, B: Outside is not reached
    for (const QString& line : lines) {
        EXPECT_TRUE(line.endsWith(", Enabled, Not Selected, Not Installed")) << qPrintable(line);
    }
    package.pool.Traverse([](ComponentNode* node) {
        // Goes through the pool again because the state lines above cannot show Outside, the edge
        // flags or the folder lock.
        EXPECT_FALSE(node->IsSelected());
        EXPECT_FALSE(node->IsDisabled());
        EXPECT_FALSE(node->IsInstalled());
        EXPECT_FALSE(node->installationDirectoryLocked);
        EXPECT_TRUE(node->disabledReasonBrief.isEmpty());
        EXPECT_FALSE(node->explored);
        EXPECT_EQ(node->operationStatus, OperationStatus::none);
        for (const ComponentEdge& edge : node->children) {
            EXPECT_TRUE(edge.data->enabled);
            EXPECT_FALSE(edge.data->ignored);
        }
    });
    EXPECT_EQ(graph.downloadSize, 0);
    EXPECT_EQ(graph.installationSize, 0);
    EXPECT_EQ(package.Node("A")->children.size(), 1); // edges stay
    // The reset leaves the list of lower installed versions alone, so the entry added to B is
    // still there.
    EXPECT_EQ(package.Node("B")->lowerInstalledVersions.size(), 1);
}

} // namespace
} // namespace ZolvaInstaller::InstallClient
