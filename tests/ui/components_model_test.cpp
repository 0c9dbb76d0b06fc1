/*
 * Runs the component list model and its level and selection filters over a fake installer,
 * checking what each role answers, which rows pass, their order, and the signals and log lines
 * that result. Components go into the fake first; Reset then hands their view models to the model,
 * from which both filters draw their rows. The title comes from the view model, while states such
 * as selected and installed are asked of the installer, so a test that alters the fake silently
 * must then announce the change. For a modification the selection filter is driven in order:
 * BeginRun, LoadOperationsList, then IncrementOperation as each operation begins.
 */
#include "ui/models/components_level_filter_model.h"
#include "ui/models/components_model.h"
#include "ui/models/components_selection_filter_model.h"

#include "datamodel/display/display.h"
#include "installclient/package/component_ui_model.h"
#include "tests/support/fake_installer.h"
#include "tests/support/log_lines_test.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace ZolvaInstaller::InstallClient::UI {
namespace {

using DataModel::DependencyType;
using Testing::FakeComponentState;
using Testing::FakeInstaller;
using Fatal = QAbstractItemModelTester::FailureReportingMode;

// The flags are, in order: selected, installed, disabled, top level, required by the product. This
// is therefore a chosen top-level component not installed yet, which both filters show.
const FakeComponentState selected{true, false, false, true, false};

// Reads the rows through the model given, so a filter yields its own rows in its own order. A row
// with an invalid name would appear as an empty string.
QStringList Names(const QAbstractItemModel& model)
{
    QStringList names;
    for (int row = 0; row < model.rowCount(); ++row) {
        names.append(model.index(row, 0).data(ComponentsModel::NameRole).toString());
    }
    return names;
}

// Reads the progress role exactly once per row, from the top down; the call counts in
// TheProgressRoleAsksOncePerRowAndChange rest on that.
QStringList BeingInstalled(const QAbstractItemModel& model)
{
    QStringList names;
    for (int row = 0; row < model.rowCount(); ++row) {
        if (model.index(row, 0).data(ComponentsModel::IsBeingInstalledRole).toBool()) {
            names.append(model.index(row, 0).data(ComponentsModel::NameRole).toString());
        }
    }
    return names;
}

// The text by which LoadOperationsList recognises a component: "A,v=1.0" without a language,
// "B,v=1.0,l=de-de" with one. It has to match in full.
QString ObjectId(const std::shared_ptr<ComponentUIModel>& component)
{
    return component->StringIndex();
}

class ComponentsModelTest : public Testing::LogLinesTest {
protected:
    void SetUp() override
    {
        LogLinesTest::SetUp();
        // The testers are already attached when the filters get their source, so they watch that
        // change as well.
        level.setSourceModel(&model);
        selection.setSourceModel(&model);
    }

    // The id serves as the title too, so the expected names in the tests are ids. The component is
    // only in the fake afterwards; the model shows it after the next Reset.
    std::shared_ptr<ComponentUIModel> Add(const QString& id, FakeComponentState state = selected,
                                          const QString& language = QString(), const QString& version = "1.0")
    {
        return fake.AddComponent(Index{id, Core::Version(version), language}, id, state);
    }

    // Declaration order matters here: the model keeps a pointer to the fake, the filters one to
    // the model and the testers one to each. Members are destroyed in reverse, so nothing outlives
    // what it points to.
    FakeInstaller fake;
    ComponentsModel model{&fake};
    ComponentsLevelFilterModel level;
    ComponentsSelectionFilterModel selection;
    // In this mode a breach of Qt's item model rules, such as a row count that changes without
    // notice, ends the program at once instead of failing one expectation.
    QAbstractItemModelTester modelTester{&model, Fatal::Fatal};
    QAbstractItemModelTester levelTester{&level, Fatal::Fatal};
    QAbstractItemModelTester selectionTester{&selection, Fatal::Fatal};
};

// Roles are written as numbers, 257 being Qt::UserRole + 1, so that renumbering them fails here
// even though code using the enumeration would still compile.
TEST_F(ComponentsModelTest, RolesComeFromTheViewModelAndTheInstaller)
{
    const auto dependency = Add("zolva.runtime", {false, true, false, false, false});
    const auto component = Add("zolva.compiler", {true, false, true, true, true}, "en-us", "2.1");
    fake.AddDependency(component, dependency, DependencyType::required);
    // The same pair is linked twice with different types, so the dependency has to turn up in both
    // the required and the optional list, and the recommended one stays empty.
    fake.AddDependency(component, dependency, DependencyType::optional);
    // The two sizes differ on purpose: with equal ones, roles 270 and 273 could be swapped and
    // still pass.
    component->UpdateSize(2048, 1 << 20);
    model.Reset(fake.Components());

    // Rows follow the order of adding: the runtime is row 0 and the compiler row 1.
    const QModelIndex row = model.index(1);
    EXPECT_EQ(row.data(257), "zolva.compiler");
    EXPECT_EQ(row.data(259), "");
    EXPECT_EQ(row.data(260).value<QList<QObject*>>(), QList<QObject*>{dependency.get()});
    EXPECT_EQ(row.data(261).value<QList<QObject*>>(), QList<QObject*>{});
    EXPECT_EQ(row.data(262).value<QList<QObject*>>(), QList<QObject*>{dependency.get()});
    EXPECT_EQ(row.data(263), true);
    EXPECT_EQ(row.data(264).value<ComponentUIModel*>(), component.get());
    EXPECT_EQ(row.data(265), false);
    EXPECT_EQ(row.data(266), true);
    EXPECT_EQ(row.data(267), true);
    EXPECT_EQ(row.data(268), true);
    EXPECT_EQ(row.data(269), "2.1");
    EXPECT_EQ(row.data(270), component->GetInclusiveInstalledSize());
    EXPECT_EQ(row.data(273), component->GetInclusiveDownloadedSize());
    EXPECT_NE(row.data(270), row.data(273));
    EXPECT_EQ(row.data(274), false);
    EXPECT_EQ(row.data(461), "zolva.compiler");

    const QModelIndex other = model.index(0);
    EXPECT_EQ(other.data(263), false);
    EXPECT_EQ(other.data(265), true);
    EXPECT_EQ(other.data(267), false);
    EXPECT_EQ(other.data(268), false);

    // Roles 271, 272 and 275 get their answers from the selection filter, so the source model
    // itself has to give an invalid value for them.
    for (int role : {int(Qt::DisplayRole), 258, 271, 272, 275, 460}) {
        EXPECT_FALSE(row.data(role).isValid()) << role;
    }
    // With two rows, -1 and 2 are the nearest numbers outside the range on either side.
    for (int outside : {-1, 2}) {
        EXPECT_FALSE(model.data(model.index(outside), 257).isValid());
        EXPECT_EQ(model.GetComponent(outside), nullptr);
    }
    // Roles left out here, such as 264 or 270, can be read by number but have no name for QML to
    // use.
    EXPECT_EQ(model.roleNames(), (QHash<int, QByteArray>{{257, "Name"},
                                                         {259, "HtmlDescription"},
                                                         {260, "RequiredDependencies"},
                                                         {261, "RecommendedDependencies"},
                                                         {262, "OptionalDependencies"},
                                                         {263, "IsSelected"},
                                                         {269, "ComponentVersion"},
                                                         {461, "ComponentWhatsIncludedTitle"}}));
}

// The installer refuses component queries without a graph or for a node it
// does not have; the model answers with an invalid value and a warning, and
// both filters leave the row out.
// The summary and the progress list show a component by these roles: one
// whose manifest gives no display title shows its id, never an empty line.
TEST_F(ComponentsModelTest, AComponentWithoutTitleIsNamedByItsId)
{
    struct Case {
        QString title;
        QString shown;
    };
    const QList<Case> cases{{"Zolva Compiler", "Zolva Compiler"}, {"", "zolva.compiler"}};
    for (const Case& c : cases) {
        // A fresh installer and model for each case, so that row 0 is always the component under
        // test.
        FakeInstaller installer;
        ComponentsModel named{&installer};
        installer.AddComponent(Index{"zolva.compiler", Core::Version("2.1"), QString()}, c.title, selected);
        named.Reset(installer.Components());
        const QModelIndex row = named.index(0);
        EXPECT_EQ(row.data(ComponentsModel::NameRole).toString(), c.shown) << c.title.toStdString();
        EXPECT_EQ(row.data(ComponentsModel::WhatsIncludedTitleRole).toString(), c.shown) << c.title.toStdString();
        EXPECT_EQ(row.data(ComponentsModel::ComponentVersionRole).toString(), "2.1");
    }
}

// RemoveFromGraph takes the node from the installer but not from the model's own list, so row 1
// still exists while every question about its state is refused.
TEST_F(ComponentsModelTest, RefusedInstallerQueriesGiveInvalidValues)
{
    const auto kept = Add("zolva.kept");
    const auto gone = Add("zolva.gone");
    model.Reset(fake.Components());
    fake.RemoveFromGraph(*gone);
    // The filters keep the rows they have accepted until something tells them to look again, and
    // the removal does not reach them through the model.
    level.invalidate();
    selection.invalidate();
    EXPECT_EQ(Names(level), QStringList{"zolva.kept"});
    EXPECT_EQ(Names(selection), QStringList{"zolva.kept"});

    // Marked only now, so that warnings from the filters' own queries above are not counted: five
    // roles read give five warnings.
    const qsizetype mark = Mark();
    for (int role : {263, 265, 266, 267, 268}) {
        EXPECT_FALSE(model.index(1).data(role).isValid()) << role;
    }
    const QStringList warnings = LevelSince(mark, "WARNING");
    // An assertion rather than an expectation, because first() below may not be called on an empty
    // list.
    ASSERT_EQ(warnings.size(), 5);
    EXPECT_TRUE(warnings.first().contains("<Installer>: Cannot get node 'zolva.gone,v=1.0' from product's graph."))
        << warnings.first().toStdString();

    // Without a graph even the component that was kept is refused, with another message. Its name
    // remains readable, since that comes from the view model.
    fake.SetGraphLoaded(false);
    EXPECT_FALSE(model.index(0).data(263).isValid());
    EXPECT_TRUE(LevelSince(mark, "WARNING").last().contains("active product or graph is null"));
    // Announces a change of selection so that the selection filter asks again; with every query
    // refused, no row is left.
    model.OnSelectionChanged();
    EXPECT_EQ(selection.rowCount(), 0);
    EXPECT_EQ(model.index(0).data(257), "zolva.kept");
}

TEST_F(ComponentsModelTest, WritingIsRefusedAndLogged)
{
    Add("zolva.compiler");
    model.Reset(fake.Components());
    const qsizetype mark = Mark();
    EXPECT_FALSE(model.setData(model.index(0), "new", 257));
    // Without a role setData uses Qt::EditRole, whose number is 2, as the second log line shows.
    EXPECT_FALSE(model.setData(model.index(0), "new"));
    EXPECT_EQ(LevelSince(mark, "ERROR"), (QStringList{"Logic error: Data is set through ComponentsModel (role 257)",
                                                      "Logic error: Data is set through ComponentsModel (role 2)"}));
    EXPECT_EQ(model.index(0).data(257), "zolva.compiler");
}

TEST_F(ComponentsModelTest, LookupsByViewModelAndByIndex)
{
    const auto first = Add("zolva.a", selected, "en-us");
    const auto second = Add("zolva.b");
    model.Reset(fake.Components());
    // A different object with the same index is still found at row 0: view models are compared by
    // id, version and language, not by address.
    ComponentUIModel copy(first->GetIndex(), DataModel::Display(), false);
    EXPECT_EQ(model.GetComponentIndex(&copy), 0);
    EXPECT_EQ(model.GetComponentIndex(second.get()), 1);
    EXPECT_EQ(model.GetComponentIndex(nullptr), -1);
    ComponentUIModel stranger(Index{"zolva.c", Core::Version("1.0"), ""}, DataModel::Display(), false);
    EXPECT_EQ(model.GetComponentIndex(&stranger), -1);
    EXPECT_EQ(model.GetComponent(1), second);

    EXPECT_EQ(model.FindByInstallerIndex(Index{"zolva.a", Core::Version("1.0"), "en-us"}), first.get());
    // Versions are compared by value, so "1.0.0" finds the component added as "1.0".
    EXPECT_EQ(model.FindByInstallerIndex(Index{"zolva.b", Core::Version("1.0.0"), ""}), second.get());
    const qsizetype mark = Mark();
    // The language has to match and the id is case-sensitive. Each failed search returns null and
    // logs one warning.
    EXPECT_EQ(model.FindByInstallerIndex(Index{"zolva.a", Core::Version("1.0"), "fr-fr"}), nullptr);
    EXPECT_EQ(model.FindByInstallerIndex(Index{"Zolva.A", Core::Version("1.0"), "en-us"}), nullptr);
    EXPECT_EQ(LevelSince(mark, "WARNING"),
              (QStringList{"Cannot find component 'zolva.a,1.0,fr-fr' in components model",
                           "Cannot find component 'Zolva.A,1.0,en-us' in components model"}));
}

TEST_F(ComponentsModelTest, EmptyModelsAnswerNothingAndChangeNothing)
{
    Add("zolva.a");
    model.Reset(fake.Components());
    // The spy is attached after the first Reset, so it counts only the reset to an empty list,
    // which is announced like any other.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    model.Reset({});
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_FALSE(model.data(model.index(0), 257).isValid());
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy proxyChanges(&selection, &QAbstractItemModel::dataChanged);
    // dataChanged needs a valid first and last index, which a model without rows cannot supply, so
    // none of these three calls may emit it.
    model.OnSelectionChanged();
    model.OnSizesChanged();
    selection.IncrementOperation();
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(proxyChanges.count(), 0);
    // The operation still counts, from -1 to 0, although there is no row to announce.
    EXPECT_EQ(selection.GetCurrentOperationIndex(), 0);
    EXPECT_FALSE(level.GetData(0, 257).isValid());
}

TEST_F(ComponentsModelTest, SelectionAndSizeChangesNameTheirRoles)
{
    Add("zolva.a");
    Add("zolva.b");
    model.Reset(fake.Components());
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    model.OnSelectionChanged();
    model.OnSizesChanged();
    // Each call emits a single signal spanning rows 0 to 1, not one per row.
    ASSERT_EQ(changes.count(), 2);
    for (const QList<QVariant>& change : changes) {
        EXPECT_EQ(change.at(0).toModelIndex().row(), 0);
        EXPECT_EQ(change.at(1).toModelIndex().row(), 1);
    }
    // An empty role list would tell views that everything changed, making them read every role
    // again; naming the roles limits that to the selection or the two sizes.
    EXPECT_EQ(changes.at(0).at(2).value<QList<int>>(), QList<int>{263});
    EXPECT_EQ(changes.at(1).at(2).value<QList<int>>(), (QList<int>{270, 273}));
}

// Selection plays no part in this filter: "zolva.top" is shown though not selected, and
// "zolva.inner" is hidden though selected.
TEST_F(ComponentsModelTest, TheLevelFilterShowsTopLevelComponentsByNumber)
{
    Add("zolva.top", {false, false, false, true, false});
    Add("zolva.inner", {true, false, false, false, false});
    Add("zolva.required", {true, false, false, true, true});
    model.Reset(fake.Components());
    EXPECT_EQ(Names(level), (QStringList{"zolva.top", "zolva.required"}));
    EXPECT_EQ(level.GetData(1, 268), true);
    EXPECT_EQ(level.GetData(0, 268), false);
    EXPECT_EQ(level.GetData(0, 257), "zolva.top");
    EXPECT_EQ(level.roleNames(), model.roleNames());
    // Numbers count the filter's rows, not the model's: with the inner component left out, filter
    // row 1 is model row 2.
    EXPECT_EQ(level.GetComponentByIndex(1), model.GetComponent(2).get());

    const qsizetype mark = Mark();
    // Two rows are shown, so 2 is the first number past the end.
    EXPECT_EQ(level.GetComponentByIndex(2), nullptr);
    EXPECT_EQ(level.GetComponentByIndex(-1), nullptr);
    EXPECT_EQ(LevelSince(mark, "WARNING"),
              (QStringList{"Access to ComponentsLevelFilterModel by index 2 is out of bounds",
                           "Access to ComponentsLevelFilterModel by index -1 is out of bounds"}));
    ComponentsLevelFilterModel sourceless;
    EXPECT_EQ(sourceless.rowCount(), 0);
}

// The selected components follow the operation order of the installation
// to come: what it does not run first, then by each object id's last
// position; the progress roles follow that order.
TEST_F(ComponentsModelTest, SelectedComponentsFollowTheOperationsList)
{
    const auto a = Add("A");
    const auto b = Add("B", selected, "de-de");
    const auto c = Add("C");
    // Neither of these two may be listed: the first is selected but not top level, the second top
    // level but not selected.
    Add("hidden", {true, false, false, false, false});
    Add("unselected", {false, false, false, true, false});
    model.Reset(fake.Components());
    EXPECT_EQ(Names(selection), (QStringList{"A", "B", "C"}));

    QSignalSpy layout(&selection, &QAbstractItemModel::layoutChanged);
    selection.LoadOperationsList({ObjectId(c), ObjectId(a), ObjectId(b)});
    EXPECT_EQ(Names(selection), (QStringList{"C", "A", "B"}));
    EXPECT_EQ(ObjectId(b), "B,v=1.0,l=de-de");
    EXPECT_EQ(ObjectId(a), "A,v=1.0");
    QList<qlonglong> positions;
    for (int row = 0; row < 3; ++row) {
        // Role 271 is the position in the operations list, counted from 0.
        positions.append(selection.index(row, 0).data(271).toLongLong());
    }
    EXPECT_EQ(positions, (QList<qlonglong>{0, 1, 2}));

    // A listed twice takes its later place; what is not listed comes first,
    // in source order; a language-less id with an empty language part is
    // another id.
    selection.LoadOperationsList({ObjectId(a), "other", ObjectId(c), "B,v=1.0", "A,v=1.0,l=", ObjectId(a)});
    // A stands at 0 and 5 and takes 5; C stands at 2. B's own id ends in ",l=de-de", so the entry
    // "B,v=1.0" is not its own and it gets -1, which sorts first.
    EXPECT_EQ(Names(selection), (QStringList{"B", "C", "A"}));
    EXPECT_EQ(selection.index(0, 0).data(271), QVariant(qlonglong(-1)));
    EXPECT_EQ(selection.index(1, 0).data(271), QVariant(qlonglong(2)));
    EXPECT_EQ(selection.index(2, 0).data(271), QVariant(qlonglong(5)));
    EXPECT_GE(layout.count(), 1);
    EXPECT_EQ(selection.GetCurrentOperationIndex(), -1);

    // With an empty list every row has position -1, and equal positions keep the order of the
    // source.
    selection.LoadOperationsList({});
    EXPECT_EQ(Names(selection), (QStringList{"A", "B", "C"}));
}

TEST_F(ComponentsModelTest, OnlyTheFirstRowNotInstalledIsBeingInstalled)
{
    const auto a = Add("A");
    const auto b = Add("B");
    const auto c = Add("C");
    model.Reset(fake.Components());
    selection.LoadOperationsList({ObjectId(c), ObjectId(a), ObjectId(b)});
    ASSERT_EQ(Names(selection), (QStringList{"C", "A", "B"}));

    // The operation index is still -1 here, and the first row, not installed, is not yet shown as
    // in progress.
    EXPECT_EQ(BeingInstalled(selection), QStringList{});
    QSignalSpy changes(&selection, &QAbstractItemModel::dataChanged);
    selection.IncrementOperation();
    EXPECT_EQ(selection.GetCurrentOperationIndex(), 0);
    EXPECT_EQ(BeingInstalled(selection), QStringList{"C"});
    // One signal covers all three rows, since an operation can end progress on one row and start
    // it on another. It names the installed role too.
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes.at(0).at(0).toModelIndex().row(), 0);
    EXPECT_EQ(changes.at(0).at(1).toModelIndex().row(), 2);
    EXPECT_EQ(changes.at(0).at(2).value<QList<int>>(), (QList<int>{272, 265}));

    // Writing the state on the fake emits nothing; the increment that follows is what makes the
    // filter and its views read it again.
    fake.State(*c).installed = true;
    selection.IncrementOperation();
    EXPECT_EQ(BeingInstalled(selection), QStringList{"A"});
    EXPECT_EQ(selection.index(0, 0).data(265), true);
    fake.State(*a).installed = true;
    fake.State(*b).installed = true;
    selection.IncrementOperation();
    EXPECT_EQ(BeingInstalled(selection), QStringList{});

    // A new list starts over: the installed first row is not in progress,
    // and a row below it that is not installed is, before any increment.
    fake.State(*a).installed = false;
    fake.State(*b).installed = false;
    selection.LoadOperationsList({ObjectId(c), ObjectId(a), ObjectId(b)});
    EXPECT_EQ(selection.GetCurrentOperationIndex(), -1);
    EXPECT_EQ(BeingInstalled(selection), QStringList{"A"});
}

// A modification lists what it changes against what was installed when it
// began: the rows stay while the run installs and removes, a removed row is
// done once its component is gone; an installation lists the selected.
TEST_F(ComponentsModelTest, AModificationListsWhatItAddsAndRemoves)
{
    // The five cover each case: kept is installed and stays, dropped is to be removed, added is to
    // be installed, left is untouched, and hidden would be a removal but is not top level.
    const auto kept = Add("kept", {true, true, false, true, false});
    const auto dropped = Add("dropped", {false, true, false, true, false});
    const auto added = Add("added");
    Add("left", {false, false, false, true, false});
    Add("hidden", {false, true, false, false, false});
    model.Reset(fake.Components());
    const auto removals = [&] {
        QStringList names;
        for (int row = 0; row < selection.rowCount(); ++row) {
            if (selection.index(row, 0).data(ComponentsModel::IsRemovalRole).toBool()) {
                names << selection.index(row, 0).data(ComponentsModel::NameRole).toString();
            }
        }
        return names;
    };
    // Before a run begins the filter lists what is selected, so the coming removal does not show
    // yet.
    EXPECT_EQ(Names(selection), (QStringList{"kept", "added"}));

    // Has to come before any state changes, because the rows are chosen by what is installed at
    // this moment. Passing true makes the run a modification, and kept, which does not change,
    // drops out.
    selection.BeginRun(true);
    selection.LoadOperationsList({ObjectId(dropped), ObjectId(kept), ObjectId(added)});
    EXPECT_EQ(Names(selection), (QStringList{"dropped", "added"}));
    EXPECT_EQ(removals(), QStringList{"dropped"});
    selection.IncrementOperation();
    EXPECT_EQ(BeingInstalled(selection), QStringList{"dropped"});
    // For a removal, done means no longer installed, the reverse of the test for an added
    // component.
    fake.State(*dropped).installed = false;
    selection.IncrementOperation();
    // The operation index is now 1, the place of the unlisted kept, yet added at place 2 is in
    // progress: the role follows the first listed row not done, not the index alone.
    EXPECT_EQ(BeingInstalled(selection), QStringList{"added"});
    fake.State(*added).installed = true;
    selection.IncrementOperation();
    EXPECT_EQ(BeingInstalled(selection), QStringList{});
    EXPECT_EQ(Names(selection), (QStringList{"dropped", "added"})) << "the list stays what the run changed";

    // Passing false returns to listing the selected, so dropped disappears and no row counts as a
    // removal.
    selection.BeginRun(false);
    EXPECT_EQ(Names(selection), (QStringList{"kept", "added"}));
    EXPECT_EQ(removals(), QStringList{});
}

// Reading every row's progress role after a change asks the installer about
// each row at most once, not once per row above it.
TEST_F(ComponentsModelTest, TheProgressRoleAsksOncePerRowAndChange)
{
    // The costliest case: only the last of 200 rows is not installed. Scanning from the top for
    // every row would take 1 + 2 + ... + 200 = 20100 queries.
    fake.AddComponents(200, [](int n) { return FakeComponentState{true, n < 199, false, true, false}; });
    model.Reset(fake.Components());
    selection.LoadOperationsList({});
    selection.IncrementOperation();
    // Cleared after the setup, so that queries made while filtering and sorting are not counted.
    fake.ResetCallCounts();
    EXPECT_EQ(BeingInstalled(selection), QStringList{"Component 199"});
    EXPECT_EQ(fake.CallCount("IsComponentInstalled"), 200);
    // Nothing has changed since the first pass, so the second is answered from what was remembered
    // and the count stays at 200.
    EXPECT_EQ(BeingInstalled(selection), QStringList{"Component 199"});
    EXPECT_EQ(fake.CallCount("IsComponentInstalled"), 200);
    // The count without a name covers every call, so reading the progress role asked the installer
    // nothing but whether components are installed.
    EXPECT_EQ(fake.CallCount(), 200);
}

TEST_F(ComponentsModelTest, SelectionChangesFromTheWorkerThreadRefilterTheRows)
{
    const auto a = Add("A");
    const auto b = Add("B", {false, false, false, true, false});
    // The fixture does not make this connection itself. A signal from another thread is queued for
    // the model's thread and handled once that thread runs its event loop.
    QObject::connect(&fake, &IInstaller::ComponentsSelectionChanged, &model, &ComponentsModel::OnSelectionChanged);
    model.Reset(fake.Components());
    ASSERT_EQ(Names(selection), QStringList{"A"});

    QSignalSpy inserted(&selection, &QAbstractItemModel::rowsInserted);
    fake.EmitFromWorkerThread([&](FakeInstaller& installer) {
        // The state is changed before the signal, as the filter reads it again in response.
        installer.State(*b).selected = true;
        emit installer.ComponentsSelectionChanged();
    });
    // Waiting runs the event loop that delivers the queued signal; it fails after five seconds
    // without an inserted row.
    ASSERT_TRUE(inserted.wait(5000));
    EXPECT_EQ(Names(selection), (QStringList{"A", "B"}));

    // Called on the model's own thread, so the signal is handled directly and the rows can be
    // checked without waiting. The level filter keeps both, as it ignores selection.
    fake.DeselectComponent(a->GetIndex());
    EXPECT_EQ(Names(selection), QStringList{"B"});
    EXPECT_EQ(Names(level), (QStringList{"A", "B"}));
}

TEST_F(ComponentsModelTest, SelectionRoleNamesAddTheProgressRoles)
{
    QHash<int, QByteArray> expected = model.roleNames();
    // The source model answers role 265 but gives it no name; only this filter does.
    expected.insert(265, "IsInstalled");
    expected.insert(272, "IsBeingInstalled");
    expected.insert(275, "IsRemoval");
    EXPECT_EQ(selection.roleNames(), expected);
    ComponentsSelectionFilterModel sourceless;
    EXPECT_TRUE(sourceless.roleNames().isEmpty());
    EXPECT_EQ(sourceless.rowCount(), 0);
}

// A null entry keeps its row, so the rows after it keep their numbers, but its roles are invalid
// and the selection filter leaves it out.
TEST_F(ComponentsModelTest, ARowWithoutAViewModelHasNoPosition)
{
    model.Reset({nullptr, fake.AddComponent(Index{"A", Core::Version("1"), ""}, "A", selected)});
    EXPECT_EQ(model.index(0).data(264).value<ComponentUIModel*>(), nullptr);
    EXPECT_FALSE(model.index(0).data(257).isValid());
    EXPECT_EQ(Names(selection), QStringList{"A"});
    const qsizetype mark = Mark();
    // The search logs the empty row 0 as a warning and goes on to find the component in row 1.
    EXPECT_EQ(model.FindByInstallerIndex(Index{"A", Core::Version("1"), ""}), model.GetComponent(1).get());
    EXPECT_EQ(LevelSince(mark, "WARNING"), QStringList{"Empty component row=0 in components model"});
}

TEST(ComponentsModelEqualityTest, SameViewModelsInTheSameOrder)
{
    FakeInstaller fake;
    const auto components = fake.AddComponents(3);
    ComponentsModel a(&fake);
    ComponentsModel b(nullptr);
    // The installers differ, one being null, and the models are still equal: only the lists of
    // components are compared.
    EXPECT_TRUE(a == b);
    a.Reset(components);
    EXPECT_TRUE(a != b);
    b.Reset(components);
    EXPECT_TRUE(a == b);
    // The same three components with the last two exchanged, so a comparison that ignored order
    // would wrongly pass.
    b.Reset({components.at(0), components.at(2), components.at(1)});
    EXPECT_TRUE(a != b);
    FakeInstaller other;
    // As many components, but made by another installer, so an equal count is not enough.
    b.Reset(other.AddComponents(3));
    EXPECT_TRUE(a != b);
}

} // namespace
} // namespace ZolvaInstaller::InstallClient::UI
