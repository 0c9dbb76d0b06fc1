/*
 * Drives the filter over a four-node in-memory graph and reads the outcome back from the
 * manifests. Tests put directory records into the package with Give, Run builds the dependencies
 * and executes the filter, and Of fetches the records it left. The records live in the package and
 * not in the graph, so a second Run within one test starts from what the first one wrote. A
 * separate suite checks the ids that GeneratedDirectoryId derives from object ids, which the
 * filter gives to children that have a path but no id.
 */
#include "installclient/engine/filters/installation_directory_filter.h"

#include "datamodel/directories/role_dependent_data.h"
#include "installclient/engine/dependency_builder.h"
#include "tests/support/graph_notation.h"
#include "tests/support/log_lines_test.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace ZolvaInstaller::InstallClient {
namespace {

using DataModel::InstallationDirectory;
using Testing::MemoryGraph;

DataModel::RoleDependentData<QString> Paths(const QString& perMachine, const QString& perUser)
{
    DataModel::RoleDependentData<QString> paths;
    paths.SetPerMachine(perMachine);
    paths.SetPerUser(perUser);
    return paths;
}

// Both roles get the same path, so what a test expects of such a record does not depend on
// per-machine or per-user installation. The "/mac" suffix tells the mac path from the Linux one
// and so shows that a copy took over both. An empty id skips SetId and leaves the id in its
// initial state.
InstallationDirectory Record(const QString& id, const QString& path, const QString& symbols = {}, bool fixed = false)
{
    InstallationDirectory record;
    if (!id.isEmpty()) {
        record.SetId(id);
    }
    record.SetLinuxPath(Paths(path, path));
    record.SetMacPath(Paths(path + "/mac", path + "/mac"));
    record.SetPathRestrictions(symbols);
    record.SetFixed(fixed);
    return record;
}

class InstallationDirectoryFilterTest : public Testing::LogLinesTest {
protected:
    // Returns a copy, so changing the result does not touch the manifest; Give is the way to write
    // one.
    InstallationDirectory Of(const QString& name) { return package.Manifest(name).GetInstallationDirectory(); }
    void Give(const QString& name, const InstallationDirectory& record)
    {
        package.Manifest(name).SetInstallationDirectory(record);
    }
    // Takes a graph from the package on each call and builds its edges before the filter runs,
    // since records pass from parent to child along them. The last check requires that no node is
    // left marked as explored.
    void Run()
    {
        ComponentGraph graph = package.Graph();
        BuildDependenciesFrom(graph, graph.root);
        InstallationDirectoryFilter filter(&graph);
        EXPECT_EQ(filter.GetName(), "InstallationDirectoryFilter");
        filter.Execute();
        EXPECT_EQ(Testing::ExploredCount(package.pool), 0);
    }

    // C sits two levels below the root, with A between them, and so shows whether a record or a
    // symbol travels one step or the whole way.
    MemoryGraph package{"P(product): A req; B req\nA: C req"};
};

TEST_F(InstallationDirectoryFilterTest, ChildWithoutIdAndPathTakesOverTheWholeRecordAndTheRootStaysAsItWas)
{
    Give("P", Record("root.dir", "/opt/tools", "<>", true));
    Run();
    // C hangs below A and not below P, so it can show the root's id only if A was given the record
    // before C was handled.
    for (const char* name : {"P", "A", "B", "C"}) {
        SCOPED_TRACE(name);
        const InstallationDirectory record = Of(name);
        EXPECT_EQ(record.GetId(), "root.dir");
        EXPECT_EQ(record.GetPath().GetPerMachine(), "/opt/tools");
        EXPECT_EQ(record.GetPath().GetPerUser(), "/opt/tools");
        EXPECT_EQ(record.GetMacPath().GetPerUser(), "/opt/tools/mac");
        EXPECT_TRUE(record.GetFixed());
        EXPECT_EQ(record.GetPathRestrictions(), "<>");
    }
}

TEST_F(InstallationDirectoryFilterTest, SymbolsOfInheritingChildrenReachTheirParentOnly)
{
    // The parent's record is copied before its merged set is written, so the
    // child keeps the parent's own symbols; one level up per owner.
    Give("P", Record("root.dir", "/opt/tools", "<>"));
    Give("A", Record({}, {}, ">|"));
    Give("C", Record({}, {}, "*"));
    Run();
    // P starts with "<>" and gains just the "|" of A's ">|", as ">" is there already. A's own
    // symbols give way to P's "<>", and C's "*" is then added, which makes "<>*"; the "*" does not
    // climb on to P.
    EXPECT_EQ(Of("P").GetPathRestrictions(), "<>|");
    EXPECT_EQ(Of("A").GetPathRestrictions(), "<>*");
    EXPECT_EQ(Of("C").GetPathRestrictions(), "<>");
}

TEST_F(InstallationDirectoryFilterTest, ChildSharingTheParentsIdMergesItsSymbolsAndKeepsItsRecord)
{
    Give("P", Record("root.dir", "/opt/tools", "<"));
    Give("A", Record("root.dir", "/opt/elsewhere", ">"));
    Give("B", Record("other.dir", "/opt/other", "?"));
    Run();
    // "<" joined with A's ">" gives "<>". B has another id, so its "?" stays out of the root's
    // set.
    EXPECT_EQ(Of("P").GetPathRestrictions(), "<>");
    EXPECT_EQ(Of("A").GetPath().GetPerUser(), "/opt/elsewhere");
    EXPECT_EQ(Of("A").GetPathRestrictions(), ">");
    EXPECT_EQ(Of("B").GetId(), "other.dir");
    EXPECT_EQ(Of("B").GetPathRestrictions(), "?");
}

TEST_F(InstallationDirectoryFilterTest, ChildWithOwnPathGetsAStableUrlSafeIdAndAWarningForItsSymbols)
{
    // A lists the space and has one in its path, which calls for the warning. B lists it but its
    // path has none, and C has one in its path but lists nothing, so neither may add a second
    // warning.
    Give("P", Record("root.dir", "/opt/tools", "<"));
    Give("A", Record({}, "/opt/my tools", " "));
    Give("B", Record({}, "/opt/plain", " "));
    Give("C", Record({}, "/opt/no rules"));
    const QString userLog = logFolder.Path() + "/user.log";
    ASSERT_FALSE(Core::Log::OpenUserLogFile(userLog, false));
    const qsizetype mark = Mark();
    Run();

    // Leaves out "+", "/" and "=", which standard Base64 may produce and the URL-safe form without
    // padding does not.
    static const QRegularExpression idPattern("^[A-Za-z0-9_-]+$");
    for (const char* name : {"A", "B", "C"}) {
        SCOPED_TRACE(name);
        const QString id = Of(name).GetId();
        EXPECT_TRUE(idPattern.match(id).hasMatch()) << id.toStdString();
        EXPECT_EQ(id, GeneratedDirectoryId(package.Manifest(name).GetObjectId()));
        // Decoding gives the object id back, so components with different object ids cannot end up
        // with the same directory id.
        EXPECT_EQ(QByteArray::fromBase64(id.toLatin1(), QByteArray::Base64UrlEncoding),
                  package.Manifest(name).GetObjectId().toUtf8());
    }
    EXPECT_EQ(Of("P").GetPathRestrictions(), "<") << "symbols of a child with its own directory stay its own";
    const QString warning = "Component 'A' contains not allowed symbols ' ' in the path '/opt/my tools'";
    EXPECT_EQ(LevelSince(mark, "WARNING"), QStringList{warning});
    EXPECT_TRUE(Testing::LogTexts(userLog).contains(warning));
}

TEST(GeneratedDirectoryIdTest, UsesTheUrlSafeAlphabetWithoutPadding)
{
    struct Case {
        QString objectId;
        QString id;
    };
    // The standard alphabet would give "fn5+", "Pz8+" and a padded "YSx2PTE=";
    // text beyond ASCII is taken as UTF-8.
    const QList<Case> cases{{"a,v=1", "YSx2PTE"},
                            {"~~~", "fn5-"},
                            {"?"
                             "?>",
                             "Pz8-"},
                            {"\u00e9,v=1", "w6ksdj0x"}};
    for (const Case& c : cases) {
        EXPECT_EQ(GeneratedDirectoryId(c.objectId), c.id) << c.objectId.toStdString();
        EXPECT_EQ(GeneratedDirectoryId(c.objectId), GeneratedDirectoryId(c.objectId));
    }
}

TEST_F(InstallationDirectoryFilterTest, ChildWithOnlyTheOtherRolesPathFollowsTheRole)
{
    Give("P", Record("root.dir", "/opt/tools"));
    InstallationDirectory machineOnly;
    machineOnly.SetMacPath(Paths("/opt/machine", {}));
    Give("A", machineOnly);
    Run();
    // A holds a path for the per-machine role alone. Under that role it counts as having its own
    // directory and gets a generated id; under the other its path is empty, so it takes over the
    // root's record like a child without any path.
    if (DataModel::InstallsPerMachine()) {
        EXPECT_EQ(Of("A").GetId(), GeneratedDirectoryId(package.Manifest("A").GetObjectId()));
        EXPECT_EQ(Of("A").GetPath().GetPerMachine(), "/opt/machine");
    } else {
        EXPECT_EQ(Of("A").GetId(), "root.dir");
        EXPECT_EQ(Of("A").GetPath().GetPerUser(), "/opt/tools");
    }
}

TEST_F(InstallationDirectoryFilterTest, NodeWhoseManifestIsMissingStopsTheWalkBelowIt)
{
    MemoryGraph gap("P(product): A req\nA: C req");
    gap.Manifest("P").SetInstallationDirectory(Record("root.dir", "/opt/tools"));
    ComponentGraph graph = gap.Graph();
    BuildDependenciesFrom(graph, graph.root);
    // Dropped only after the edges are built, so the graph still links A to C and the filter
    // itself has to cope with the node.
    gap.Source("A").manifest.reset();
    InstallationDirectoryFilter(&graph).Execute();
    // The root's record could reach C only through A, so C's id stays empty.
    EXPECT_EQ(gap.Manifest("C").GetInstallationDirectory().GetId(), "");
    EXPECT_EQ(Testing::ExploredCount(gap.pool), 0);
}

TEST_F(InstallationDirectoryFilterTest, SecondRunChangesNothing)
{
    Give("P", Record("root.dir", "/opt/tools", "<>"));
    Give("A", Record({}, {}, ">|"));
    Run();
    const QString first = Of("P").GetPathRestrictions() + "/" + Of("A").GetPathRestrictions();
    // A has the root's id since the first run, so this run meets it as a child sharing the id and
    // not as one without a record. Joining A's "<>" to the root's "<>|" adds nothing, and the
    // compared text stays "<>|/<>".
    Run();
    EXPECT_EQ(Of("P").GetPathRestrictions() + "/" + Of("A").GetPathRestrictions(), first);
}

} // namespace
} // namespace ZolvaInstaller::InstallClient
