/*
 * Checks how the IDE needs of a component graph are collected and turned into package data and
 * variables. GetIDEIntegrationData walks the nodes and merges what their manifests ask for,
 * SearchIDEsToIntegrate reports which requested types occur, and the filter does the collecting
 * for a package, then restores paths and choices and publishes them as variables. The tests fill
 * in manifests, call Built, and then set selection states or read failures. Walks share the
 * explored marks on the nodes, so the tests also check that none is left, even after an exception.
 */
#include "installclient/engine/filters/ide_integration_data_filter.h"

#include "core/core_constants.h"
#include "core/core_exception.h"
#include "core/user_visible_strings_base.h"
#include "datamodel/documents/state_manifest.h"
#include "installclient/engine/dependency_builder.h"
#include "installclient/engine/graph_walk.h"
#include "installclient/engine/selection.h"
#include "installclient/package/package.h"
#include "metavariables/meta_variables_manager.h"
#include "tests/support/graph_notation.h"
#include "tests/support/ide_applications.h"
#include "tests/support/log_lines_test.h"
#include "tests/support/temp_tree.h"

#include <QFile>

#include <gtest/gtest.h>

namespace ZolvaInstaller::InstallClient {
namespace {

using Core::InstallMode;
using DataModel::EclipsePluginTarget;
using DataModel::EclipseSource;
using DataModel::IDEType;
using Testing::MemoryGraph;
using Testing::TempTree;

// The order counts: found types are compared with this list as a whole, so Eclipse has to come
// before Xcode.
const QList<IDEType> eclipseAndXcode{IDEType::Eclipse, IDEType::Xcode};

// A real package whose installed-product settings the test provides.
class PackageWithSettings : public Package {
public:
    // Each package gets a variables manager of its own, so what one case publishes cannot show up
    // in the next.
    explicit PackageWithSettings(const QString& manifestPath)
        : Package(manifestPath, std::make_shared<MetaVariables::MetaVariablesManager>())
    {
    }
    // Null until the first call of Setting, so a package without settings acts like one that has
    // no installed product.
    DataModel::StateManifest* GetStateManifest() const override { return state.get(); }
    void Setting(const QString& name, const QString& value)
    {
        if (!state) {
            state = std::make_unique<DataModel::StateManifest>();
        }
        state->PushBackSetting(name, value);
    }
    // An unset variable comes out as an empty string, so a comparison with QString() holds for
    // unset and empty alike. A test that must tell them apart calls GetValue and isNull itself.
    QString Variable(const QString& name) const { return GetPackageVariables()->GetValue(name, true).toString(); }

private:
    std::unique_ptr<DataModel::StateManifest> state;
};

// An empty list gives a package that names no target, which the collection treats as supporting
// both.
DataModel::EclipsePackage PlugIn(const QList<EclipsePluginTarget>& targets)
{
    DataModel::EclipsePackage package;
    for (const EclipsePluginTarget target : targets) {
        package.PushBackSupportedTarget(target);
    }
    return package;
}

class IDEIntegrationDataFilterTest : public Testing::LogLinesTest {
protected:
    // Call this after the manifests are filled in and before selection states are set by hand,
    // because Select writes those states. Call it again whenever memory is replaced, as the graph
    // comes from the MemoryGraph held at that moment.
    ComponentGraph Built()
    {
        ComponentGraph graph = memory->Graph();
        BuildDependenciesFrom(graph, graph.root);
        Select(graph, graph.root, false);
        return graph;
    }

    // Edits a copy of the node's present integration and writes it back, so an Xcode entry on the
    // same node survives. The default range takes 4.0 and everything up to, but not including,
    // 5.0.
    void Eclipse(const QString& name, const QString& embedded, const QList<DataModel::EclipsePackage>& packages,
                 const QString& range = "[4.0,5.0)")
    {
        DataModel::IDEIntegration integration = memory->Manifest(name).GetIDEIntegration();
        DataModel::Eclipse eclipse;
        eclipse.SetEmbeddedEclipsePath(embedded);
        eclipse.PushBackSupportedVersion(range);
        for (const DataModel::EclipsePackage& package : packages) {
            eclipse.PushBackPackage(package);
        }
        integration.SetEclipseIDE(eclipse);
        memory->Manifest(name).SetIDEIntegration(integration);
    }

    // Starts from the integration already stored, since a node may have been given an Eclipse
    // entry before; a blank one would wipe it.
    void Xcode(const QString& name, const QString& range)
    {
        DataModel::IDEIntegration integration = memory->Manifest(name).GetIDEIntegration();
        DataModel::Xcode xcode;
        xcode.PushBackSupportedVersion(range);
        integration.SetXcodeIDE(xcode);
        memory->Manifest(name).SetIDEIntegration(integration);
    }

    // Versions are added one by one to a new Visual Studio entry, so a second call for the same
    // node replaces the earlier versions instead of adding to them.
    void VisualStudio(const QString& name, const QStringList& versions)
    {
        DataModel::IDEIntegration integration = memory->Manifest(name).GetIDEIntegration();
        DataModel::VisualStudio visualStudio;
        for (const QString& version : versions) {
            visualStudio.PushBackSupportedVersion(version);
        }
        integration.SetVSIDE(visualStudio);
        memory->Manifest(name).SetIDEIntegration(integration);
    }

    QString EclipseLauncher(const QString& relative) { return Testing::EclipseLauncher(tree, relative); }
    QString XcodeApplication(const QString& name, const QString& version)
    {
        return Testing::XcodeApplication(tree, name, version);
    }

    // The filter's warnings (not those of missing translations in tests).
    QStringList Warnings(qsizetype mark) const
    {
        // Lines logged before the mark are left out, so take the mark right before the call under
        // test.
        QStringList own;
        for (const QString& line : LevelSince(mark, "WARNING")) {
            if (!line.startsWith("UserVisibleStringsBase:")) {
                own.append(line);
            }
        }
        return own;
    }

    // Looks at the whole pool rather than following links from the root, so a mark left on an
    // unlinked node counts too.
    static bool NoMarks(const ComponentGraph& graph)
    {
        bool none = true;
        graph.pool->Traverse([&none](ComponentNode* node) { none = none && !node->explored; });
        return none;
    }

    // Held by pointer so that a test with a table of cases can swap in a fresh graph for each row.
    std::unique_ptr<MemoryGraph> memory = std::make_unique<MemoryGraph>();
    TempTree tree;
    PackageWithSettings package{"/nonexistent/package.xml"};
};

// Which nodes bring their IDE data: selected ones, and unselected ones only
// when hidden under a selected, enabled parent.
TEST_F(IDEIntegrationDataFilterTest, OnlyConcernedNodesBringTheirData)
{
    struct Case {
        const char* notation;
        bool parentSelected;
        bool parentDisabled;
        bool childSelected;
        bool concerned;
    };
    const char* hidden = "P(product): A req visible\nA: H opt hidden";
    const char* visible = "P(product): A req visible\nA: H opt visible";
    // H is hidden and unselected in the first three rows: it counts while A is selected and
    // enabled, and drops out once A is unselected or disabled. The last row shows that a selected
    // H counts even under an unselected A.
    const QList<Case> cases{
        {hidden, true, false, false, true}, {hidden, false, false, false, false},
        {hidden, true, true, false, false}, {visible, true, false, false, false}, // left to the user
        {visible, true, false, true, true}, {hidden, false, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.notation) + (c.parentSelected ? " parent selected" : "") +
                     (c.parentDisabled ? " parent disabled" : "") + (c.childSelected ? " child selected" : ""));
        memory = std::make_unique<MemoryGraph>(c.notation);
        Eclipse("H", {}, {PlugIn({EclipsePluginTarget::custom})});
        ComponentGraph graph = Built();
        // Set after Built, whose Select call would otherwise overwrite these states.
        memory->Node("A")->selectionState = c.parentSelected ? 1 : 0;
        memory->Node("H")->selectionState = c.childSelected ? 1 : 0;
        if (c.parentDisabled) {
            memory->Disable("A");
        }
        QList<IDEType> found;
        const IDEIntegrationData data = GetIDEIntegrationData(&graph, eclipseAndXcode, found);
        EXPECT_EQ(found, c.concerned ? QList<IDEType>{IDEType::Eclipse} : QList<IDEType>{});
        EXPECT_EQ(data.GetSupportedEclipseTargets().size(), c.concerned ? 1 : 0);
        // The search does not look at selection: H's plug-in is reported in all six rows, also
        // where the collection above finds nothing.
        EXPECT_EQ(SearchIDEsToIntegrate(&graph, eclipseAndXcode), QList<IDEType>{IDEType::Eclipse});
        EXPECT_TRUE(NoMarks(graph));
    }
}

// The embedded Eclipse of the node visited later wins; a plug-in package
// without targets lists both and ends the look at packages.
TEST_F(IDEIntegrationDataFilterTest, TheLaterEmbeddedEclipseWinsAndAnUntargetedPlugInGivesBothTargets)
{
    memory->Add("P(product): A req; B req");
    Eclipse("A", "/first/eclipse", {});
    // The first package has no targets and already yields custom and embedded, in that order; the
    // second names them the other way round and must not change the result. The range differs from
    // A's default one, which makes the two Eclipse versions counted below.
    Eclipse("B", "/second/eclipse", {PlugIn({}), PlugIn({EclipsePluginTarget::embedded, EclipsePluginTarget::custom})},
            "[3.0,4.0)");
    Xcode("B", "[14.0,16.0)");
    ComponentGraph graph = Built();

    QList<IDEType> found;
    const IDEIntegrationData data = GetIDEIntegrationData(&graph, eclipseAndXcode, found);
    EXPECT_EQ(found, eclipseAndXcode);
    EXPECT_EQ(data.GetEmbeddedEclipsePath(), "/second/eclipse");
    EXPECT_EQ(data.GetEmbeddedEclipseComponent(), memory->Node("B"));
    // An embedded path in a manifest is enough to select the embedded source; the test sets no
    // selection itself.
    EXPECT_EQ(data.GetEclipseSelection(), EclipseSource::embedded);
    EXPECT_EQ(data.GetSupportedEclipseTargets(),
              (QList<EclipsePluginTarget>{EclipsePluginTarget::custom, EclipsePluginTarget::embedded}));
    EXPECT_EQ(data.GetSupportedEclipseVersions().size(), 2);
    EXPECT_EQ(data.GetSupportedXcodeVersions().size(), 1);
    EXPECT_EQ(SearchIDEsToIntegrate(&graph, eclipseAndXcode), eclipseAndXcode);
    EXPECT_TRUE(NoMarks(graph));
}

// The search counts plug-ins only (an embedded Eclipse alone does not) and
// enters no node once every requested type is found.
TEST_F(IDEIntegrationDataFilterTest, TheSearchStopsOnceEveryTypeIsFound)
{
    memory->Add("P(product): A req; E req; B req");
    Eclipse("A", {}, {PlugIn({})});
    Xcode("A", "[14.0,16.0)");
    Eclipse("E", "/embedded/eclipse", {});
    ComponentGraph graph = Built();
    // A already brings both types, so the search has to end before B. Reading B's manifest would
    // throw and fail the test.
    memory->Source("B").failure = "not to be read";
    EXPECT_EQ(SearchIDEsToIntegrate(&graph, eclipseAndXcode), eclipseAndXcode);
    // Only requested types are reported, so A's Eclipse plug-in is left out.
    EXPECT_EQ(SearchIDEsToIntegrate(&graph, {IDEType::Xcode}), QList<IDEType>{IDEType::Xcode});
    EXPECT_TRUE(NoMarks(graph));

    DataModel::IDEIntegration none;
    // With A emptied, E's embedded Eclipse is the one Eclipse entry left. The walk now runs on to
    // B, which therefore has to be readable again.
    memory->Manifest("A").SetIDEIntegration(none);
    memory->Source("B").failure.clear();
    EXPECT_TRUE(SearchIDEsToIntegrate(&graph, {IDEType::Eclipse}).isEmpty());
}

TEST_F(IDEIntegrationDataFilterTest, AWalkThatThrowsLeavesNoMarks)
{
    memory->Add("P(product): A req; B req");
    ComponentGraph graph = Built();
    // Set once the graph is built, so that the failure strikes during the walks, when nodes
    // already carry marks.
    memory->Source("B").failure = "unreadable";
    QList<IDEType> found;
    EXPECT_THROW(GetIDEIntegrationData(&graph, eclipseAndXcode, found), Core::CoreException);
    EXPECT_TRUE(NoMarks(graph));

    const qsizetype mark = Mark();
    // Execute does not pass the exception on: it logs a single error that carries the filter's
    // name, and the marks are gone here too.
    IDEIntegrationDataFilter(&graph, InstallMode::Install, &package, eclipseAndXcode).Execute();
    EXPECT_TRUE(NoMarks(graph));
    // ASSERT rather than EXPECT, because the next check indexes the first line and needs the list
    // to have one.
    ASSERT_EQ(LevelSince(mark, "ERROR").size(), 1);
    EXPECT_TRUE(
        LevelSince(mark, "ERROR")[0].startsWith("Exception occured during execution of IDEIntegrationDataFilter: '"));
}

// Install mode restores the remembered defaults; the other modes restore
// the installed product's settings, falling back to none with a warning.
TEST_F(IDEIntegrationDataFilterTest, InstallModeTriesDefaultsAndOtherModesRestoreSettings)
{
    memory->Add("P(product): A req");
    Xcode("A", "[14.0,16.0)");
    const QString launcher = EclipseLauncher("ide/eclipse");
    const QString xcode = XcodeApplication("Xcode.app", "15.2");
    ComponentGraph graph = Built();
    MetaVariables::MetaVariablesManager* variables = package.GetPackageVariables();

    // Eclipse is a requested type though no manifest mentions it: its remembered path is still
    // restored, while the found types name Xcode alone.
    variables->SetVariable(Core::eclipseDefaultCustomPathVariableName, launcher);
    variables->SetVariable(Core::eclipseUserSelectionVariableName, "custom");
    variables->SetVariable(Core::xcodePathVariableName, "");
    qsizetype mark = Mark();
    IDEIntegrationDataFilter install(&graph, InstallMode::Install, &package, eclipseAndXcode);
    install.Execute();
    EXPECT_EQ(install.GetFoundTypes(), QList<IDEType>{IDEType::Xcode});
    EXPECT_EQ(package.Variable(Core::eclipsePathVariableName), launcher);
    EXPECT_EQ(package.Variable(Core::eclipseUserVisiblePathVariableName), launcher);
    // The Xcode path was left empty, and the default path is tried in its place. The expected
    // reason presumes that no application folder exists there on the machine running the test.
    EXPECT_EQ(Warnings(mark),
              QStringList{QString("Default XcodePath %1 is not a valid path (reason: %2).")
                              .arg(Core::xcodeDefaultPath,
                                   Core::UserVisibleStringsBase::Translate("[XcodeErrorNoApplicationContents|Path[%1]]")
                                       .arg(Core::xcodeDefaultPath))});

    struct Case {
        QString eclipseSource;
        QString xcodePath;
        QString xcodeSource;
        QString expectedEclipseSource;
        QString expectedXcodeSource;
        QString warning;
    };
    // Row one saves an embedded choice, but no component brings an embedded Eclipse, so it falls
    // back to none. Row two has a valid Xcode path with the source none, which stays none without
    // a warning. Row three has a bad Xcode path, which resets the Xcode source and leaves the
    // Eclipse choice alone.
    const QList<Case> cases{
        {"embedded", xcode, "custom", "none", "custom",
         "Embedded eclipse is not installed in the package or will be removed. EclipseSource will be set to None"},
        {"custom", xcode, "none", "custom", "none", {}},
        {"custom", "/no/Xcode.app", "custom", "custom", "none",
         "XcodePath /no/Xcode.app is not a valid path (reason: " +
             Core::UserVisibleStringsBase::Translate("[XcodeErrorNoApplicationContents|Path[%1]]")
                 .arg("/no/Xcode.app") +
             "). XcodeSource will be set to None"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.eclipseSource + " " + c.xcodePath).toStdString());
        // A new package for each row, because Setting appends to the saved state and published
        // variables would carry over.
        PackageWithSettings modify("/nonexistent/package.xml");
        modify.Setting(Core::eclipsePathVariableName, launcher);
        modify.Setting(Core::eclipseUserSelectionVariableName, c.eclipseSource);
        modify.Setting(Core::xcodePathVariableName, c.xcodePath);
        modify.Setting(Core::xcodeUserSelectionVariableName, c.xcodeSource);
        mark = Mark();
        IDEIntegrationDataFilter(&graph, InstallMode::Modify, &modify, eclipseAndXcode).Execute();
        EXPECT_EQ(modify.Variable(Core::eclipseUserSelectionVariableName), c.expectedEclipseSource);
        EXPECT_EQ(modify.Variable(Core::xcodeUserSelectionVariableName), c.expectedXcodeSource);
        // Path and version are published together and do not depend on the saved source: the valid
        // application gives its path and 15.2 even in the row with source none, and the missing
        // one leaves both empty.
        const bool xcodeValid = c.xcodePath == xcode;
        EXPECT_EQ(modify.Variable(Core::xcodePathVariableName), xcodeValid ? xcode : QString());
        EXPECT_EQ(modify.Variable(Core::xcodeVersionVariableName), xcodeValid ? "15.2" : QString());
        EXPECT_EQ(Warnings(mark), c.warning.isEmpty() ? QStringList{} : QStringList{c.warning});
    }
}

// Visual Studio versions this machine cannot serve become incomplete or
// disabled; in modify mode a version without its saved need stays
// unselected.
TEST_F(IDEIntegrationDataFilterTest, VisualStudioVersionsFollowTheMachineAndTheSavedChoices)
{
    memory->Add("P(product): A req");
    VisualStudio("A", {"2017", "2019", "2022"});
    ComponentGraph graph = Built();
    const QList<IDEType> types{IDEType::VisualStudio};
    PackageWithSettings modify("/nonexistent/package.xml");
    // 2017 and 2019 count as installed, whereas 2022 has just the InstalledInternal variable and
    // so ends up incomplete.
    modify.GetPackageVariables()->SetVariable("VS2019_Installed", true);
    modify.GetPackageVariables()->SetVariable("VS2017_Installed", true);
    modify.GetPackageVariables()->SetVariable("VS2022_InstalledInternal", true);
    modify.Setting("NEED_VS2019_INTEGRATION", "1");
    // Set as a variable and not as a saved setting, so it plays the leftover flag that the filter
    // has to remove.
    modify.GetPackageVariables()->SetVariable("NEED_VS2022_INTEGRATION", "1");
    // The value "yes" does not select the version: 2017 stays available but its flag is published
    // as 0, while the "1" saved for 2019 selects that one.
    modify.Setting("NEED_VS2017_INTEGRATION", "yes");

    IDEIntegrationDataFilter(&graph, InstallMode::Modify, &modify, types).Execute();
    const IDEIntegrationData& data = modify.GetIDEIntegrationData();
    EXPECT_EQ(data.GetIncompleteVisualStudioVersions(), QList<Core::Version>{Core::Version("2022")});
    EXPECT_TRUE(data.GetDisabledVisualStudioVersions().isEmpty());
    EXPECT_TRUE(data.IsVisualStudioVersionSelected(Core::Version("2019")));
    EXPECT_FALSE(data.IsVisualStudioVersionSelected(Core::Version("2017")));
    EXPECT_EQ(modify.Variable("NEED_VS2017_INTEGRATION"), "0");
    // The published flags follow the stored data: a stale flag of a version
    // no longer available is gone.
    EXPECT_EQ(modify.Variable("NEED_VS2019_INTEGRATION"), "1");
    EXPECT_TRUE(modify.GetPackageVariables()->GetValue("NEED_VS2022_INTEGRATION", true).isNull());

    // This package has no installation variables at all, so the three versions end up disabled
    // rather than incomplete.
    PackageWithSettings bare("/nonexistent/package.xml");
    IDEIntegrationDataFilter(&graph, InstallMode::Install, &bare, types).Execute();
    EXPECT_EQ(bare.GetIDEIntegrationData().GetDisabledVisualStudioVersions().size(), 3);
}

TEST_F(IDEIntegrationDataFilterTest, ANullPackageOrGraphDoesNothing)
{
    memory->Add("P(product): A req");
    Xcode("A", "[14.0,16.0)");
    ComponentGraph graph = Built();
    // A asks for Xcode, so the empty list of found types shows that a null package stops the
    // filter before it reports anything.
    IDEIntegrationDataFilter withoutPackage(&graph, InstallMode::Install, nullptr, eclipseAndXcode);
    withoutPackage.Execute();
    EXPECT_TRUE(withoutPackage.GetFoundTypes().isEmpty());
    IDEIntegrationDataFilter withoutGraph(nullptr, InstallMode::Install, &package, eclipseAndXcode);
    // With no graph to walk, the package's data keeps its initial empty state.
    withoutGraph.Execute();
    EXPECT_TRUE(package.GetIDEIntegrationData().GetSupportedXcodeVersions().isEmpty());
    EXPECT_EQ(withoutGraph.GetName(), "IDEIntegrationDataFilter");
}

// Whether a version's Build Tools are installed is asked of the first node
// that supports it and holds for the rest of the walk; an unsupported
// version never counts.
TEST_F(IDEIntegrationDataFilterTest, TheFirstNodeDecidesWhetherBuildToolsAreInstalled)
{
    const QList<IDEType> buildTools{IDEType::VisualStudioBuildTools};
    const auto withBuildTools = [this](const QString& name, const QString& version) {
        DataModel::VisualStudio visualStudio;
        visualStudio.PushBackSupportedBuildToolsVersion(version);
        DataModel::IDEIntegration integration;
        integration.SetVSIDE(visualStudio);
        // Replaces the whole integration instead of extending it, which loses nothing because
        // memory is new for each row.
        memory->Manifest(name).SetIDEIntegration(integration);
    };
    struct Case {
        bool firstInstalled;
        bool secondInstalled;
        QString version;
        bool found;
    };
    // In row one A is asked first and says no, so B's yes is not looked at. In row two A's yes is
    // enough. In row three both say yes, but 2015 is not a supported version.
    const QList<Case> cases{
        {false, true, "2019", false},
        {true, false, "2019", true},
        {true, true, "2015", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version.toStdString() + (c.firstInstalled ? " first" : "") +
                     (c.secondInstalled ? " second" : ""));
        memory = std::make_unique<MemoryGraph>("P(product): A req; B req");
        withBuildTools("A", c.version);
        withBuildTools("B", c.version);
        ComponentGraph graph = Built();
        const QString name = "VS" + c.version + "_BuildTools_VC_Installed";
        // Each node has variables of its own, which lets A and B answer differently for the same
        // name, such as VS2019_BuildTools_VC_Installed.
        memory->Node("A")->metaVariables->SetVariable(name, c.firstInstalled);
        memory->Node("B")->metaVariables->SetVariable(name, c.secondInstalled);
        EXPECT_EQ(SearchIDEsToIntegrate(&graph, buildTools), c.found ? buildTools : QList<IDEType>{});
    }
}

} // namespace
} // namespace ZolvaInstaller::InstallClient
