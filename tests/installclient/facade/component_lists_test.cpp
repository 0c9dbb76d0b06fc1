// The component lists of the facade and its questions about one component.
#include "core/core_exception.h"
#include "core/user_visible_strings_base.h"
#include "installclient/package/component_base_info.h"
#include "installclient/package/component_ui_model.h"
#include "tests/installclient/facade/component_tree_fixture.h"
#include "tests/support/graph_notation.h"

#include <gtest/gtest.h>

#include <set>

namespace ZolvaInstaller::Testing {
namespace component_lists_test {
namespace {

using DataModel::DependencyType;
using InstallClient::ComponentBaseInfo;
using InstallClient::ComponentUIModel;
using InstallClient::Index;

// Reads the id out of each model's index, whose parts are id, version and language. Order and
// repeats are kept, so comparing the result with a QStringList also checks the sequence and that
// nothing is listed twice.
QStringList IdsOf(const QList<std::shared_ptr<ComponentUIModel>>& models)
{
    QStringList ids;
    for (const auto& model : models) {
        ids.append(std::get<0>(model->GetIndex()));
    }
    return ids;
}

// The same for base info entries, but by display name: the fixture titles each component with its
// letter, so component "zolva.a" appears here as "A".
QStringList NamesOf(const QList<ComponentBaseInfo>& entries)
{
    QStringList names;
    for (const ComponentBaseInfo& entry : entries) {
        names.append(entry.GetComponentName());
    }
    return names;
}

using ComponentListsTest = ComponentTreeTest;

// The last argument is how many levels below the product are listed: 0 gives nothing, 1 the
// product's direct children, 2 their children as well.
TEST_F(ComponentListsTest, VisibleComponentsAreListedOnceAndOnlyThroughVisibleEdges)
{
    QList<std::shared_ptr<ComponentUIModel>> none;
    installer->CollectUIVisibleComponents(product, none, 0);
    EXPECT_TRUE(none.isEmpty());

    // Two levels come depth first, in the order the dependencies are declared: A, then its C, S
    // and T, then B, whose S is already in the list, then M.
    QList<std::shared_ptr<ComponentUIModel>> models;
    installer->CollectUIVisibleComponents(product, models, 2);
    // S hangs below A and B and comes once; H (hidden edge) goes with X below
    // it; N's manifest is not visible, M's is.
    EXPECT_EQ(IdsOf(models), (QStringList{"zolva.a", "zolva.c", "zolva.s", "zolva.t", "zolva.b", "zolva.m"}));

    // Each depth gets a list of its own, so the expected ids do not depend on what the call does
    // with entries that are already there.
    QList<std::shared_ptr<ComponentUIModel>> topOnly;
    installer->CollectUIVisibleComponents(product, topOnly, 1);
    EXPECT_EQ(IdsOf(topOnly), (QStringList{"zolva.a", "zolva.b", "zolva.m"}));
}

// A model taken from the listing also carries its own dependencies, grouped by edge type. A is the
// useful case: it has two required edges, one optional edge and no recommended one.
TEST_F(ComponentListsTest, DependencyModelsAreSeparateObjectsWithTheirEdgeTypes)
{
    QList<std::shared_ptr<ComponentUIModel>> models;
    installer->CollectUIVisibleComponents(product, models, 2);
    // Stops the test before the fixed positions below are used; position 0 is A and position 1 is
    // C, as in the depth-first order of the listing.
    ASSERT_EQ(models.size(), 6);
    const std::shared_ptr<ComponentUIModel>& a = models[0];
    const auto required = a->GetDependencyList(DependencyType::required);
    const auto optional = a->GetDependencyList(DependencyType::optional);
    EXPECT_EQ(IdsOf(required), (QStringList{"zolva.c", "zolva.s"}));
    EXPECT_EQ(IdsOf(optional), (QStringList{"zolva.t"}));
    // A type without edges gives an empty list instead of failing.
    EXPECT_TRUE(a->GetDependencyList(DependencyType::recommended).isEmpty());
    // The listed C and the C among A's dependencies are equal, not the same.
    ASSERT_EQ(IdsOf({models[1]}), QStringList{"zolva.c"});
    // Equality is checked on the models themselves and identity on their addresses, so a caller
    // must not expect a change to one C to show up in the other.
    EXPECT_EQ(*required[0], *models[1]);
    EXPECT_NE(required[0].get(), models[1].get());
    // The product's own dependency list is not a model: leaves list nothing.
    EXPECT_TRUE(models[1]->GetDependencyList(DependencyType::required).isEmpty());
    EXPECT_EQ(models[0]->GetName(), "A");
}

// Goes through the states in which there is nothing to list: a null product, a graph being loaded,
// a graph not built yet while its product is marked as loading, and no active product. The mark is
// set and cleared by hand, so no pool task has to run.
TEST_F(ComponentListsTest, ListingsOfNoProductOrAProductBeingLoadedAreEmpty)
{
    QList<std::shared_ptr<ComponentUIModel>> models;
    installer->CollectUIVisibleComponents(nullptr, models, 2);
    EXPECT_TRUE(models.isEmpty());

    // While a pool task builds the graph, nothing here touches it or builds
    // one of its own.
    InstallClient::InstallerInternals::MarkGraphLoading(*installer, product);
    // SetUp has already built this product's graph, so the list is empty because of the loading
    // mark and not because a graph is absent.
    installer->CollectUIVisibleComponents(product, models, 2);
    EXPECT_TRUE(models.isEmpty());
    EXPECT_TRUE(installer->GetComponentsBaseInfo().isEmpty());
    EXPECT_TRUE(installer->GetComponentsBaseInfoTree().isEmpty());
    EXPECT_EQ(installer->GetInstallationSizeInBytes(), 0);
    // The sizes differ from the listings here: they throw instead of returning an empty map, so
    // callers must be ready for the exception while a graph loads.
    EXPECT_THROW(installer->FetchComponentInclusiveSizes(), Core::InvalidOperationException);
    InstallClient::InstallerInternals::MarkGraphLoading(*installer, nullptr);
    // With the mark cleared the same graph answers again, with A, B and M, which shows that the
    // calls made meanwhile left it intact.
    EXPECT_EQ(installer->GetComponentsBaseInfo().size(), 3);

    installer->CreatePackage(package.PackageFolder());
    InstallClient::Product* suite = InstallClient::InstallerInternals::Products(*installer)
                                        .FindObject("zolva.suite", Core::Version("2024.1"), "en-us");
    ASSERT_NE(suite, nullptr);
    // This product has no graph, and a listing would normally build one, as
    // ListingsBuildAMissingGraph shows. The mark has to suppress that, so the graph must still be
    // null after the call.
    InstallClient::InstallerInternals::MarkGraphLoading(*installer, suite);
    installer->CollectUIVisibleComponents(suite, models, 2);
    EXPECT_TRUE(models.isEmpty());
    EXPECT_EQ(suite->GetGraph(), nullptr);
    // Cleared before the last step, so that the empty lists below come from the missing active
    // product and not from the mark.
    InstallClient::InstallerInternals::MarkGraphLoading(*installer, nullptr);

    installer->SetActiveProduct(nullptr);
    EXPECT_TRUE(installer->GetComponentsBaseInfo().isEmpty());
    EXPECT_TRUE(installer->GetComponentsBaseInfoTree().isEmpty());
}

// Listing a product is enough to get its graph built: the caller needs no CreateProductGraph call
// first, unlike SetUp, which makes that call itself.
TEST_F(ComponentListsTest, ListingsBuildAMissingGraph)
{
    // The suite product of the installer's own package has no graph yet.
    installer->CreatePackage(package.PackageFolder());
    InstallClient::Product* suite = InstallClient::InstallerInternals::Products(*installer)
                                        .FindObject("zolva.suite", Core::Version("2024.1"), "en-us");
    ASSERT_NE(suite, nullptr);
    // Without this precondition the last check would prove nothing, since the graph could have
    // been there before the listing.
    ASSERT_EQ(suite->GetGraph(), nullptr);
    QList<std::shared_ptr<ComponentUIModel>> models;
    installer->CollectUIVisibleComponents(suite, models, 2);
    EXPECT_EQ(IdsOf(models), (QStringList{"zolva.compiler", "zolva.tools"}));
    EXPECT_NE(suite->GetGraph(), nullptr);
}

// This list takes no product and works on the active one. Of P's five dependencies three remain: H
// drops out through its hidden edge and N through its manifest, while M stays although its edge
// declares no visibility.
TEST_F(ComponentListsTest, BaseInfoListsTheRootsVisibleChildrenWithTheirInstalledState)
{
    const QList<ComponentBaseInfo> entries = installer->GetComponentsBaseInfo();
    EXPECT_EQ(NamesOf(entries), (QStringList{"A", "B", "M"}));
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0].GetIndex(), IndexOf("A"));
    EXPECT_FALSE(entries[0].IsComponentInstalled());
    // The state manifest records C as installed: the database does not, and
    // only the database says what is installed.
    EXPECT_FALSE(Node("C")->IsInstalled());
}

// The tree is flat, with each parent followed by its children, and S comes twice because it hangs
// below both A and B. That makes seven entries, where the listing without repeats has six.
TEST_F(ComponentListsTest, TheTreeDecoratesTheSecondLevelWithMiddleAndEndKeys)
{
    const QString middle = Core::UserVisibleStringsBase::Translate("[MiddleSecondLevelComponent|Component[%1]]");
    const QString end = Core::UserVisibleStringsBase::Translate("[EndSecondLevelComponent|Component[%1]]");
    // If both keys translated to the same text, the shapes below could not tell a middle child
    // from a last one.
    ASSERT_NE(middle, end);

    const QList<ComponentBaseInfo> tree = installer->GetComponentsBaseInfoTree();
    EXPECT_EQ(NamesOf(tree), (QStringList{"A", "C", "S", "T", "B", "S", "M"}));
    ASSERT_EQ(tree.size(), 7);
    QStringList shapes;
    for (const ComponentBaseInfo& entry : tree) {
        shapes << entry.GetTreeShape();
    }
    // Filling the placeholder with nothing and trimming leaves just the decoration, which is what
    // GetTreeShape is expected to return.
    const QString m = middle.arg(QString()).trimmed();
    const QString e = end.arg(QString()).trimmed();
    // Top-level entries have no shape. Below A, C and S are middle children and T is the last;
    // below B, S is the sole child and so takes the end shape, although the same component was a
    // middle one under A.
    EXPECT_EQ(shapes, (QStringList{"", m, m, e, "", e, ""}));
    // Ids and names stay clean for a script; version and installed state stay
    // (C's installed state in the state manifest is none: only the database
    // gives one).
    const auto& [id, version, language] = tree[1].GetIndex();
    EXPECT_EQ(id, "zolva.c");
    EXPECT_EQ(version, Core::Version("1.0"));
    EXPECT_FALSE(tree[1].IsComponentInstalled());
    EXPECT_FALSE(tree[2].IsComponentInstalled());
}

// Compares the returned map with the totals stored on the nodes: the first number of each pair is
// the download size, the second the installation size.
TEST_F(ComponentListsTest, InclusiveSizesCoverEveryReachableNodeOnceAndLeaveNoMarks)
{
    installer->SelectAllComponents(true);
    // The fixture leaves the sizes uncomputed, so the slot has to run after the selection and
    // before the fetch.
    RunSlot("UpdateComponentsSize");
    const QMap<Index, std::pair<qint64, qint64>> sizes = installer->FetchComponentInclusiveSizes();
    std::set<QString> ids;
    for (auto entry = sizes.cbegin(); entry != sizes.cend(); ++entry) {
        ids.insert(std::get<0>(entry.key()));
        const auto& [id, version, language] = entry.key();
        const InstallClient::ComponentNode* node = graph->pool->FindObject(id, version, language);
        // Asserted before the node is used, so a key that is not in the pool ends the test with
        // its id instead of a null access.
        ASSERT_NE(node, nullptr) << id.toStdString();
        EXPECT_EQ(entry.value().first, node->downloadSizeOwnPlusChildren) << id.toStdString();
        EXPECT_EQ(entry.value().second, node->installationSizeOwnPlusChildren) << id.toStdString();
    }
    // Hidden and invisible nodes included.
    EXPECT_EQ(ids, (std::set<QString>{"zolva.tree", "zolva.a", "zolva.b", "zolva.h", "zolva.m", "zolva.n", "zolva.c",
                                      "zolva.s", "zolva.t", "zolva.x"}));
    // S lies below A, so A's total takes in S's and adds to it.
    EXPECT_GT(sizes.value(IndexOf("A")).second, sizes.value(IndexOf("S")).second);
    EXPECT_EQ(ExploredCount(*graph->pool), 0);
}

// The models here are built by hand from nothing but an index. The facade has to find the node
// through that index, so the answers follow the values set directly on the nodes.
TEST_F(ComponentListsTest, QuestionsAboutOneComponentReadItsNode)
{
    ComponentUIModel a(IndexOf("A"), DataModel::Display(), false);
    ComponentUIModel c(IndexOf("C"), DataModel::Display(), false);
    Node("A")->selectionState = 1;
    Node("A")->SetDisableState(InstallClient::DisableState::disabledByPreRequisite, "brief", "full");
    EXPECT_TRUE(installer->IsComponentSelected(&a));
    EXPECT_FALSE(installer->IsComponentSelected(&c));
    EXPECT_TRUE(installer->IsComponentDisabled(&a));
    EXPECT_EQ(installer->GetComponentDisabledReasonBrief(&a), "brief");
    EXPECT_EQ(installer->GetComponentDisabledReasonFull(&a), "full");
    EXPECT_FALSE(installer->IsComponentDisabled(&c));
    Node("C")->installationState = DataModel::InstallationState::installed;
    EXPECT_TRUE(installer->IsComponentInstalled(&c));
    EXPECT_FALSE(installer->IsComponentInstalled(&a));

    const QList<DependencyType> required{DependencyType::required};
    // Top level means a visible edge from the product of one of the given types. A has a required
    // one, while C is required by A and not by the product.
    EXPECT_TRUE(installer->IsTopLevelVisibleComponent(&a, required));
    EXPECT_FALSE(installer->IsTopLevelVisibleComponent(&c, required));
    ComponentUIModel b(IndexOf("B"), DataModel::Display(), false);
    // B's edge from the product is recommended, so the answer for the same component turns from
    // false to true with the list of types.
    EXPECT_FALSE(installer->IsTopLevelVisibleComponent(&b, required));
    EXPECT_TRUE(installer->IsTopLevelVisibleComponent(&b, {DependencyType::recommended}));
}

TEST_F(ComponentListsTest, QuestionsWithoutAGraphOrNodeThrowTheirReasons)
{
    ComponentUIModel unknown(Index{"zolva.unknown", Core::Version("1.0"), QString()}, DataModel::Display(), false);
    ComponentUIModel a(IndexOf("A"), DataModel::Display(), false);
    // Returns the reason of the exception, or a fixed text when nothing was thrown, so a call that
    // wrongly succeeds shows up as a failed comparison. Exceptions of other types are not caught
    // here.
    const auto reasonOf = [](const std::function<void()>& call) {
        try {
            call();
        } catch (const Core::InvalidOperationException& exception) {
            return exception.GetReason();
        }
        return QString("no exception");
    };
    // The product is still active in these four calls, so the reasons name the bad argument: a
    // null model, or an index without a node. The index is printed as id and version; its language
    // is empty and leaves no trace in the text.
    EXPECT_EQ(reasonOf([&] { installer->IsComponentSelected(nullptr); }),
              "<Installer>: Cannot get node for null component model.");
    EXPECT_EQ(reasonOf([&] { installer->IsComponentInstalled(&unknown); }),
              "<Installer>: Cannot get node 'zolva.unknown,v=1.0' from product's graph.");
    EXPECT_EQ(reasonOf([&] { installer->IsTopLevelVisibleComponent(nullptr, {}); }),
              "<Installer>: Cannot get IsTopLevel for null component model.");
    EXPECT_EQ(reasonOf([&] { installer->GetUpgradedVersions(unknown.GetIndex()); }),
              "<Installer>: Cannot find node for index zolva.unknown,v=1.0 in graph");

    // From here on the arguments name A, which the graph does contain, so the missing product is
    // the one thing left to complain about. Queries, size fetch and selection calls must all give
    // the same reason.
    installer->SetActiveProduct(nullptr);
    const QString noGraph = "<Installer>: Cannot get active product's graph: active product or graph is null.";
    for (const auto& call : std::vector<std::function<void()>>{
             [&] { installer->IsComponentDisabled(&a); },
             [&] { installer->GetComponentDisabledReasonFull(&a); },
             [&] { installer->IsTopLevelVisibleComponent(&a, {}); },
             [&] { installer->GetUpgradedVersions(IndexOf("A")); },
             [&] { installer->FetchComponentInclusiveSizes(); },
             [&] { installer->SelectComponent(IndexOf("A"), {}); },
             [&] { installer->SelectAllComponents(true); },
         }) {
        EXPECT_EQ(reasonOf(call), noGraph);
    }
}

// The node may hold upgradable entries of several ids, and the query filters them by the id in the
// index.
TEST_F(ComponentListsTest, UpgradedVersionsAreThoseOfTheSameId)
{
    const auto upgrade = [](const QString& id, const char* version) {
        InstallClient::UpgradableComponentData data;
        data.componentId = id;
        data.componentVersion = Core::Version(version);
        return data;
    };
    InstallClient::ComponentNode* a = Node("A");
    EXPECT_TRUE(installer->GetUpgradedVersions(IndexOf("A")).isEmpty());
    a->AppendUpgradableComponent(upgrade("zolva.other", "0.5"));
    EXPECT_TRUE(installer->GetUpgradedVersions(IndexOf("A")).isEmpty());
    a->AppendUpgradableComponent(upgrade("zolva.a", "0.9"));
    // Differs from A's id in case alone and must be left out, so the ids are compared
    // case-sensitively.
    a->AppendUpgradableComponent(upgrade("Zolva.A", "0.7"));
    a->AppendUpgradableComponent(upgrade("zolva.a", "0.8"));
    // The versions come in the order they were appended, 0.9 before 0.8, and are not sorted.
    EXPECT_EQ(installer->GetUpgradedVersions(IndexOf("A")),
              (QStringList{Core::Version("0.9").ToString(), Core::Version("0.8").ToString()}));
}

} // namespace
}  // namespace component_lists_test
} // namespace ZolvaInstaller::Testing
