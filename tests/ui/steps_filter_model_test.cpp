/*
 * Pins down which rows of an installer step sequence a step bar shows. The window arithmetic is
 * checked on its own through ComputeWindow; the fixture then puts a StepsFilterModel over a filled
 * StepsModel and compares the rows that come through. Navigation may start at the filter or at the
 * source, and the window has to follow the source's current step either way. The source is filled
 * before it is attached, so the filter starts with no rows until a new maximum or a move makes it
 * compute a window.
 */
#include "ui/models/steps_filter_model.h"

#include "ui/models/steps_model.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QStandardItemModel>

#include <gtest/gtest.h>

namespace ZolvaInstaller::InstallClient::UI {
namespace {

using Core::InstallMode;
using P = InstallerPage;
using S = PageState;
using Window = StepsFilterModel::Window;

// The sequence rows the filter shows, through its own step-index role.
QList<int> VisibleRows(const StepsFilterModel& filter)
{
    QList<int> rows;
    for (int row = 0; row < filter.rowCount(); ++row) {
        // The role gives the row in the whole sequence, not the row in the filter: a window on
        // steps 2 to 4 has filter rows 0 to 2 but reads back as 2, 3, 4.
        rows.append(filter.data(filter.index(row, 0), StepsModel::StepIndexRole).toInt());
    }
    return rows;
}

// Both ends are included, so Range(0, 2) is 0, 1, 2; a last below first gives an empty list.
QList<int> Range(int first, int last)
{
    QList<int> rows;
    for (int row = first; row <= last; ++row) {
        rows.append(row);
    }
    return rows;
}

// With maximum 5 and current 4 there are two rows on either side, hence 2 to 6. An even maximum
// puts the spare row after the current one: 4 around step 3 gives 2 to 5. Near an end the window
// slides instead of shrinking, so 5 around step 7 of 8 becomes 3 to 7.
TEST(StepsFilterWindowTest, TheWindowCentresOnTheCurrentStepAndStaysInsideTheSequence)
{
    struct Case {
        int maximum;
        int count;
        int current;
        Window window;
    };
    const Case cases[] = {
        {5, 8, 0, {0, 4}},
        {5, 8, 4, {2, 6}},
        {5, 8, 7, {3, 7}},
        {4, 8, 3, {2, 5}},
        {4, 8, 0, {0, 3}},
        {4, 8, 7, {4, 7}},
        {1, 8, 5, {5, 5}},
        {2, 8, 5, {5, 6}},
        {10, 8, 4, {0, 7}},
        {8, 8, 7, {0, 7}},
        // No room at all: the first row only, whatever the current step.
        {0, 8, 5, {0, 0}},
        {-3, 8, 5, {0, 0}},
        {0, 8, 0, {0, 0}},
        // An empty sequence shows nothing.
        {5, 0, 0, {0, -1}},
        {0, 0, -1, {0, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "m=" << c.maximum << " n=" << c.count << " c=" << c.current);
        // The table lists the count before the current step, but ComputeWindow takes the current
        // step before the count.
        const Window window = StepsFilterModel::ComputeWindow(c.maximum, c.current, c.count);
        EXPECT_EQ(window.first, c.window.first);
        EXPECT_EQ(window.last, c.window.last);
    }
    // Without a source nothing is shifted into place.
    EXPECT_EQ(StepsFilterModel::ComputeWindow(0, -1, std::nullopt), (Window{-1, -1}));
    // With no count there is no clamping at either end: one row before step 2 and one after it.
    EXPECT_EQ(StepsFilterModel::ComputeWindow(3, 2, std::nullopt), (Window{1, 3}));
}

// Each test starts from the same five-step sequence, already attached to the filter and standing
// on step 0.
class StepsFilterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Welcome, Components, IdeIntegration, ZolvaSIP, Install.
        steps.SetStepsFromWelcome(InstallMode::Install, true, S::Normal);
        filter.setSourceModel(&steps);
    }

    // Order matters here: the testers are built after the models they watch and destroyed before
    // them, and the filter goes before its source. The testers exist before SetUp runs, so the
    // fill and the attaching are checked too.
    StepsModel steps;
    StepsFilterModel filter;
    QAbstractItemModelTester sourceTester{&steps, QAbstractItemModelTester::FailureReportingMode::Fatal};
    QAbstractItemModelTester filterTester{&filter, QAbstractItemModelTester::FailureReportingMode::Fatal};
};

TEST_F(StepsFilterTest, AFreshSourceShowsNothingUntilTheWindowIsComputed)
{
    EXPECT_EQ(filter.GetMaximumVisibleSteps(), 5);
    EXPECT_EQ(filter.rowCount(), 0);
    EXPECT_EQ(filter.GetFirstVisible(), -1);
    EXPECT_EQ(filter.CountAllSteps(), 5);
    // The same maximum again is not a change and computes nothing.
    filter.SetMaximumVisibleSteps(5);
    EXPECT_EQ(filter.rowCount(), 0);
    // Three differs from the current maximum of 5, so this call computes the first window, around
    // step 0.
    filter.SetMaximumVisibleSteps(3);
    EXPECT_EQ(VisibleRows(filter), Range(0, 2));
}

TEST_F(StepsFilterTest, TheWindowFollowsNavigationAndPassesTheCurrentStepOn)
{
    filter.SetMaximumVisibleSteps(3);
    QSignalSpy currentChanges(&filter, &StepsFilterModel::currentStepChanged);
    // One window more than there are pages: entry 0 is the state before any move. With three of
    // five rows shown, steps 0 and 1 share the first window, step 2 is centred, and steps 3 and 4
    // share the last.
    const QList<QList<int>> windows = {Range(0, 2), Range(0, 2), Range(1, 3), Range(2, 4), Range(2, 4)};
    const QList<InstallerPage> pages = {P::Components, P::IdeIntegration, P::ZolvaSIP, P::Install};
    EXPECT_EQ(VisibleRows(filter), windows.at(0));
    for (int move = 0; move < pages.size(); ++move) {
        EXPECT_EQ(filter.GoNext(), pages.at(move));
        EXPECT_EQ(filter.property("CurrentStep").toInt(), move + 1);
        EXPECT_EQ(VisibleRows(filter), windows.at(move + 1));
    }
    EXPECT_EQ(currentChanges.count(), 4);
    EXPECT_EQ(filter.GoBack(), P::ZolvaSIP);
    EXPECT_EQ(filter.GoCurrent(), P::ZolvaSIP);
    EXPECT_EQ(VisibleRows(filter), Range(2, 4));
    EXPECT_EQ(filter.GetFirstVisible(), 2);
    EXPECT_EQ(filter.GoBack(), P::IdeIntegration);
    EXPECT_EQ(VisibleRows(filter), Range(1, 3));
    EXPECT_EQ(filter.GetFirstVisible(), 1);
    // Four moves forward and two back make six; GoCurrent moves nothing and adds no signal.
    EXPECT_EQ(currentChanges.count(), 6);
}

TEST_F(StepsFilterTest, ARefilledSourceMovesTheWindowBackToTheStart)
{
    // The moves below are made on the source itself, so the filter learns of them only through the
    // source's signals. Step 3 with two rows gives 3 to 4, and the refill leaves two steps with
    // the first one current.
    filter.SetMaximumVisibleSteps(2);
    steps.GoNext();
    steps.GoNext();
    steps.GoNext();
    ASSERT_EQ(VisibleRows(filter), Range(3, 4));
    steps.SetStepsFromDashboard(InstallMode::Repair, S::Normal);
    EXPECT_EQ(VisibleRows(filter), Range(0, 1));
    EXPECT_EQ(filter.CountAllSteps(), 2);
    EXPECT_EQ(filter.GetCurrentStep(), 0);
}

TEST_F(StepsFilterTest, NoRoomShowsOnlyTheFirstRow)
{
    // Moving to step 2 first shows that the single row is row 0 and not the current step.
    steps.GoNext();
    steps.GoNext();
    for (int maximum : {0, -4}) {
        filter.SetMaximumVisibleSteps(maximum);
        EXPECT_EQ(VisibleRows(filter), QList<int>{0});
    }
}

// A step that is invisible stays in the sequence and in the step bar; only
// navigation passes over it. The states asked through the filter are those
// of the whole sequence, not of the window.
TEST_F(StepsFilterTest, InvisibleStepsAreShownAndCountedButNotVisited)
{
    steps.SetStepsFromDashboard(InstallMode::Modify, S::Invisible);
    filter.SetMaximumVisibleSteps(4);
    EXPECT_EQ(filter.CountAllSteps(), 4);
    EXPECT_EQ(VisibleRows(filter), Range(0, 3));
    EXPECT_EQ(filter.data(filter.index(2, 0), StepsModel::StepRole).toInt(), static_cast<int>(P::IdeIntegration));
    EXPECT_EQ(filter.GetPageState(2), S::Invisible);
    // Row 7 lies past the four steps and gives None instead of failing.
    EXPECT_EQ(filter.GetPageState(7), S::None);
    EXPECT_EQ(filter.GoNext(), P::Components);
    EXPECT_EQ(filter.GoNext(), P::Modify);
    EXPECT_EQ(filter.GoBack(), P::Components);
}

TEST_F(StepsFilterTest, RoleNamesAreTheFiltersOwn)
{
    // The ids are written out as numbers, so renumbering a role shows up here. The source itself
    // has no name for 457.
    const QHash<int, QByteArray> names = filter.roleNames();
    EXPECT_EQ(names, (QHash<int, QByteArray>{{457, "Step"}, {458, "StepIndex"}, {459, "StepState"}}));
    EXPECT_TRUE(steps.roleNames().value(457).isEmpty());
}

// A replaced source no longer drives the filter; a source that is not a
// steps model, or none, gives the neutral answers.
TEST_F(StepsFilterTest, ReplacingTheSourceDisconnectsTheOldOne)
{
    filter.SetMaximumVisibleSteps(5);
    StepsModel other;
    other.SetStepsFromDashboard(InstallMode::Repair, S::Normal);
    filter.setSourceModel(&other);
    // Attaching a two-step source brought the maximum down from 5 to 2. Setting 3 below is
    // therefore a real change and computes a window, which is cut to the two rows there are.
    EXPECT_EQ(filter.GetMaximumVisibleSteps(), 2);
    QSignalSpy currentChanges(&filter, &StepsFilterModel::currentStepChanged);
    filter.SetMaximumVisibleSteps(3);
    ASSERT_EQ(VisibleRows(filter), Range(0, 1));

    steps.GoNext();
    steps.SetStepsFromDashboard(InstallMode::Update, S::Normal);
    EXPECT_EQ(currentChanges.count(), 0);
    EXPECT_EQ(filter.GetCurrentStep(), 0);
    other.GoNext();
    EXPECT_EQ(currentChanges.count(), 1);
    EXPECT_EQ(filter.GetCurrentStep(), 1);

    QStandardItemModel plain(4, 1);
    filter.setSourceModel(&plain);
    EXPECT_EQ(filter.GetCurrentStep(), -1);
    EXPECT_EQ(filter.GoNext(), P::Undefined);
    EXPECT_EQ(filter.GoBack(), P::Undefined);
    EXPECT_EQ(filter.GoCurrent(), P::Undefined);
    EXPECT_EQ(filter.GetPageState(0), S::None);
    // The count is the number of source rows, so it works for any item model, while the navigation
    // answers need a steps model.
    EXPECT_EQ(filter.CountAllSteps(), 4);
    other.GoBack();
    // Still one: neither the detached model's move nor the change of source itself has sent the
    // signal.
    EXPECT_EQ(currentChanges.count(), 1);

    filter.setSourceModel(nullptr);
    EXPECT_EQ(filter.CountAllSteps(), 0);
    EXPECT_EQ(filter.GetCurrentStep(), -1);
}

} // namespace
} // namespace ZolvaInstaller::InstallClient::UI
