/*
 * Runs the coexistence filter over a small dependency graph in memory and a cache database of
 * installed versions, and checks what it leaves on nodes and edges. The fixture builds the graph,
 * then registers the installed rows; a test sets rules on A@5, runs the filter and reads the
 * version lists, upgrade records, disable state and parent edges. Installed versions are listed as
 * lower or higher whatever the rules say, while the rules decide on records and disabling. No walk
 * mark may remain after a run, even one that throws.
 */
#include "installclient/engine/filters/coexistence_filter.h"

#include "core/core_exception.h"
#include "installclient/engine/selection.h"
#include "tests/installclient/engine/cache_database_filter_test.h"

#include <gtest/gtest.h>

namespace ZolvaInstaller::InstallClient {
namespace {

using namespace Testing;

// An empty id or language leaves that field unset, and an empty range sets the version to null,
// not to an empty text. A rule without an id applies to the component that carries it, here A.
DataModel::Upgrade Rule(const QString& id, const QString& range, DataModel::CoexistenceAction action,
                        bool preventDowngrade, const QString& language = {})
{
    DataModel::Upgrade rule;
    if (!id.isEmpty()) {
        rule.SetId(id);
    }
    if (range.isEmpty()) {
        rule.SetVersionToNull();
    } else {
        rule.SetVersion(range);
    }
    if (!language.isEmpty()) {
        rule.SetLanguage(language);
    }
    rule.SetAction(action);
    rule.SetPreventDowngrade(preventDowngrade);
    return rule;
}

constexpr auto remove = DataModel::CoexistenceAction::remove;

// Sorted: the database gives its rows in no particular order.
QStringList Versions(const QList<Core::Version>& versions)
{
    QStringList texts;
    for (const Core::Version& version : versions) {
        texts << version.ToString();
    }
    // Text order equals version order only for single digits: 10 would come before 7.
    texts.sort();
    return texts;
}

// A@5 sits below P (whose edge accepts [1,10)) and below G (whose edge
// accepts [5,6]); G comes after A in P's list, so a walk that lost its marks
// would handle A twice.
class CoexistenceFilterTest : public CacheDatabaseFilterTest {
protected:
    void SetUp() override
    {
        // The base class opens the database here, so this call has to come before RegisterA writes
        // to it.
        CacheDatabaseFilterTest::SetUp();
        // Installed: A 7, 3 and 9 under zolva.old, in that order.
        for (const char* version : {"7", "3", "9"}) {
            RegisterA(version);
        }
    }
    void RegisterA(const QString& version, const QString& language = "")
    {
        database->PutComponent(MakeComponent("A", version, language, "component"), MakeProduct("zolva.old", "2", "en-us"),
                               MakeDir("old.dir", "/opt/old"), MakePackage("zolva.old.package", "2"));
    }
    // The rules go into A's manifest after the graph was built, and the filter finds them there at
    // the next Run without a rebuild.
    void SetRules(const QList<DataModel::Upgrade>& rules)
    {
        DataModel::Coexistence coexistence(false);
        for (const DataModel::Upgrade& rule : rules) {
            coexistence.PushBackUpgrade(rule);
        }
        package.Manifest("A@5").SetCoexistence(coexistence);
    }
    // Takes a pointer so that a test can pass null for no database. The count at the end checks
    // that the walk has cleared its marks from the nodes.
    void Run(StowkeeperCommon::DB::CacheDatabase* db)
    {
        CoexistenceFilter filter(&graph, db);
        EXPECT_EQ(filter.GetName(), "CoexistenceFilter");
        filter.Execute();
        EXPECT_EQ(ExploredCount(package.pool), 0);
    }
    ComponentNode* A() { return package.Node("A@5"); }

    // Declared before graph: members are initialized in this order, and Built reads package.
    MemoryGraph package{"A@5\nP(product): A@[1,10) req; G req\nG(group): A@[5,6] req"};
    ComponentGraph graph = Built(package);
};

TEST_F(CoexistenceFilterTest, DowngradePreventionDisablesTheNodeAndCutsTheParentEdgesThatTakeAHigherVersion)
{
    SetRules({Rule({}, "[1,10)", remove, true)});
    // Selected first, so that the check after the run shows the filter taking the selection away.
    Select(graph, graph.root, false);
    ASSERT_TRUE(A()->IsSelected());
    const qsizetype mark = Mark();
    Run(database.get());

    // A is version 5, so 3 is lower, 7 and 9 higher. The rule's range [1,10) takes the higher ones
    // and the rule prevents downgrades, which disables the node.
    EXPECT_EQ(Versions(A()->lowerInstalledVersions), QStringList{"3"});
    EXPECT_EQ(Versions(A()->higherInstalledVersions), (QStringList{"7", "9"}));
    EXPECT_FALSE(A()->IsSelected());
    EXPECT_EQ(A()->disableState, DisableState::disabledByDowngrade);
    EXPECT_FALSE(A()->disabledReasonBrief.isEmpty());
    EXPECT_TRUE(A()->disabledReasonFull.contains("9")) << A()->disabledReasonFull.toStdString();
    EXPECT_FALSE(A()->disabledReasonFull.contains("7")) << "the highest installed version, not the first found";

    const std::shared_ptr<DependencyData> fromP = graph.root->children[0].data;
    const std::shared_ptr<DependencyData> fromG = package.Node("G")->children[0].data;
    EXPECT_FALSE(fromP->enabled);
    EXPECT_TRUE(fromP->ignored);
    EXPECT_TRUE(fromG->enabled) << "[5,6] takes none of 7 and 9";
    EXPECT_FALSE(fromG->ignored);

    // Each node once: three rows, three records (not six), and one dump.
    EXPECT_EQ(A()->upgradableComponents.size(), 3);
    EXPECT_EQ(FirstLines(LevelSince(mark, "MESSAGE")).count("Graph State Dump."), 1);
}

TEST_F(CoexistenceFilterTest, RulesThatDoNotApplyLeaveTheNodeEnabled)
{
    struct Case {
        const char* name;
        DataModel::Upgrade rule;
    };
    // Each case differs in one point from the rule that disables A in the test above: action,
    // prevention flag, range, id or language. The installed rows have an empty language, so de-de
    // does not match them.
    const QList<Case> cases{
        {"optional remove", Rule({}, "[1,10)", DataModel::CoexistenceAction::optionalRemove, true)},
        {"downgrades allowed", Rule({}, "[1,10)", remove, false)},
        {"null range", Rule({}, {}, remove, true)},
        {"another component", Rule("B", "[1,10)", remove, true)},
        {"another language", Rule({}, "[1,10)", remove, true, "de-de")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetRules({c.rule});
        Run(database.get());
        EXPECT_EQ(A()->disableState, DisableState::notDisabled);
        EXPECT_TRUE(graph.root->children[0].data->enabled);
        EXPECT_EQ(Versions(A()->higherInstalledVersions), (QStringList{"7", "9"}));
    }
}

TEST_F(CoexistenceFilterTest, UpgradeRecordsForComponentAndProductRows)
{
    // SetUp stored component rows only; this adds a row for the product itself, which the second
    // rule is to match.
    database->PutProduct(MakeProduct("zolva.old", "2", "en-us"), MakeDir("old.dir", "/opt/old"),
                         MakePackage("zolva.old.package", "2"));
    // The first rule's range takes 7 and 9, also above A's own version; the
    // second names the installed product.
    SetRules({Rule({}, "[6,10)", remove, false), Rule("zolva.old", "[2,3)", remove, false)});
    Run(database.get());
    const QList<UpgradableComponentData>& records = A()->upgradableComponents;
    // [6,10) takes 7 and 9 but not 3, and [2,3) takes product version 2: two component records,
    // then one product record. Only the first two are sorted below, as their order is not fixed.
    ASSERT_EQ(records.size(), 3);
    QStringList components;
    for (const UpgradableComponentData& record : records.mid(0, 2)) {
        components << record.componentId + " " + record.componentVersion.ToString();
        EXPECT_EQ(record.productId, "zolva.old");
        EXPECT_EQ(record.productVersion, Core::Version("2"));
        EXPECT_EQ(record.productLanguage, "en-us");
    }
    components.sort();
    EXPECT_EQ(components, (QStringList{"A 7", "A 9"}));
    const UpgradableComponentData& product = records[2];
    // For a product row the component fields carry the product's own id and version, and the
    // product fields stay empty.
    EXPECT_EQ(product.componentId, "zolva.old");
    EXPECT_EQ(product.componentVersion, Core::Version("2"));
    EXPECT_EQ(product.productId, "");
    EXPECT_EQ(product.productLanguage, "");
    EXPECT_EQ(product.productVersion, Core::Version());
    EXPECT_EQ(product.packageId, "zolva.old.package");
    EXPECT_EQ(product.packageVersion, Core::Version("2"));
    EXPECT_EQ(product.installerCachePath, "/var/cache/zolva/zolva.old.package");
    EXPECT_EQ(product.downloadCachePath, "/var/cache/zolva/downloads/zolva.old.package");

    // The references records and product point into the node's own list, which this run rebuilds,
    // so the contents have to be checked before it.
    Run(database.get());
    EXPECT_EQ(A()->upgradableComponents.size(), 3) << "a second run rebuilds the list";
    EXPECT_EQ(A()->higherInstalledVersions.size(), 2);
}

TEST_F(CoexistenceFilterTest, InstalledNodesEqualVersionsAndNoDatabaseChangeNothing)
{
    SetRules({Rule({}, "[1,10)", remove, true)});
    const qsizetype mark = Mark();
    // This run and the next expect empty version lists, so they have to come before any run on
    // this graph that would fill them.
    Run(nullptr);
    EXPECT_TRUE(LinesSince(mark).isEmpty());
    EXPECT_TRUE(A()->higherInstalledVersions.isEmpty());

    A()->installationState = DataModel::InstallationState::installed;
    Run(database.get());
    EXPECT_TRUE(A()->higherInstalledVersions.isEmpty());
    EXPECT_EQ(A()->disableState, DisableState::notDisabled);

    // Installed 3, 7 and 9: nothing above 9.
    MemoryGraph highest{"A@9\nP(product): A req"};
    // The same rule that disables A@5. The installed 9 equals this node's version and counts as
    // neither lower nor higher, so only 3 and 7 are listed and there is no downgrade to prevent.
    highest.Manifest("A@9").SetCoexistence(package.Manifest("A@5").GetCoexistence());
    ComponentGraph highestGraph = Built(highest);
    CoexistenceFilter(&highestGraph, database.get()).Execute();
    EXPECT_TRUE(highest.Node("A@9")->higherInstalledVersions.isEmpty());
    EXPECT_EQ(Versions(highest.Node("A@9")->lowerInstalledVersions), (QStringList{"3", "7"}));
    EXPECT_EQ(highest.Node("A@9")->disableState, DisableState::notDisabled);
}

TEST_F(CoexistenceFilterTest, BadRowsFailTheFilterAndLeaveNoMarks)
{
    struct Case {
        const char* name;
        QString version;
        QString type;
        QString message;
    };
    const QList<Case> cases{
        {"version", "seven", "component", "Incorrect version format: seven"},
        {"type", "8", "no-such-type", "'no-such-type' is unknown manifest type name. Conversion to manifest type is failed."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has a database file of its own, so the bad row is the only one in it and the
        // error can come from nowhere else.
        StowkeeperCommon::DB::CacheDatabase bad(files.Join(QString(c.name) + "/stowkeeper.db"),
                                                Core::Database::OpenMode::ReadWrite);
        bad.PutComponent(MakeComponent("A", c.version, "", c.type), MakeProduct("zolva.bad", "1"),
                               MakeDir("old.dir", "/opt/old"), MakePackage("zolva.bad.package", "1"));
        SetRules({Rule({}, "[1,10)", remove, true)});
        try {
            CoexistenceFilter(&graph, &bad).Execute();
            ADD_FAILURE() << "no exception";
        } catch (const Core::CoreException& e) {
            EXPECT_EQ(e.GetReason(), c.message);
        }
        // The exception has cut the walk short, and the next case walks the same graph, so the
        // marks have to be cleared on this path too.
        EXPECT_EQ(ExploredCount(package.pool), 0);
    }
}

} // namespace
} // namespace ZolvaInstaller::InstallClient
