/*
 * Checks how StepsModel builds its page sequences and moves through them. A table names, for each
 * way into the wizard and each mode, the expected rows and the pages a forward walk visits; one
 * parameterized test fills a model from each entry, reads it back and walks it both ways. The
 * remaining tests cover what must leave the model alone: modes without a sequence, modes that
 * raise, dead ends in navigation and rows out of range. Most of them first move off step 0, so
 * that an unwanted refill would show in the current step as well as in the rows.
 */
#include "ui/models/steps_model.h"

#include "core/core_exception.h"
#include "core/log/log.h"
#include "tests/support/log_lines_test.h"

#include <QAbstractItemModelTester>
#include <QMetaEnum>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <optional>

namespace ZolvaInstaller::InstallClient::UI {
namespace {

using Core::InstallMode;
using P = InstallerPage;
using S = PageState;
using Steps = QList<StepsModel::Step>;

// Selects which of the three SetSteps methods Fill calls.
enum class Entry { Startup, Welcome, Dashboard };

// One row of the table. The withComponents flag reaches the model only for the Welcome entry; the
// other two fill methods have no such parameter. The forward list leaves out row 0, because GoNext
// moves before it answers.
struct FillCase {
    const char* name;
    Entry entry;
    InstallMode mode;
    bool withComponents;
    PageState ide;
    Steps steps;
    // The pages GoNext visits from row 0 until it finds no further step.
    QList<InstallerPage> forward;
};

// Exceptions from the model pass straight through, which the test of the wrong modes relies on.
void Fill(StepsModel& model, const FillCase& c)
{
    switch (c.entry) {
    case Entry::Startup:
        model.SetStepsFromStartup(c.mode, c.ide);
        break;
    case Entry::Welcome:
        model.SetStepsFromWelcome(c.mode, c.withComponents, c.ide);
        break;
    case Entry::Dashboard:
        model.SetStepsFromDashboard(c.mode, c.ide);
        break;
    }
}

// Reads the sequence through the getters and, on the way, checks that the data roles tell the same
// story for each row. The checks are EXPECT and not ASSERT because a fatal assertion needs a
// function that returns void.
Steps StepsOf(const StepsModel& model)
{
    Steps steps;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row);
        EXPECT_EQ(model.data(index, StepsModel::StepIndexRole), QVariant(row));
        EXPECT_EQ(model.data(index, StepsModel::StepRole).toInt(), static_cast<int>(model.GetPage(row)));
        EXPECT_EQ(model.data(index, StepsModel::StepStateRole).toInt(), static_cast<int>(model.GetPageState(row)));
        steps.append({model.GetPage(row), model.GetPageState(row)});
    }
    return steps;
}

// Used for the failure text only: each step becomes its page name, a slash and the number of its
// state.
QString PrintSteps(const Steps& steps)
{
    QStringList names;
    for (const auto& [page, state] : steps) {
        names.append(GetInstallerPageName(page) + "/" + QString::number(static_cast<int>(state)));
    }
    return names.join(", ");
}

// The state given for the IDE page decides its row where the sequence has one: None leaves the row
// out, Invisible keeps it but the walk passes over it, Disabled keeps it and the walk still lands
// on it. Repair, Remove, Download and Update have no such row, whatever state is given.
// StartupInstall is the odd one, with a first row of Undefined and None that navigation cannot
// return to. The forward list must not be empty, since the test takes its last element.
const FillCase fillCases[] = {
    {"StartupInstall",
     Entry::Startup,
     InstallMode::Install,
     false,
     S::Normal,
     {{P::Undefined, S::None}, {P::Welcome, S::Normal}},
     {P::Welcome}},
    {"StartupModifyWithIde",
     Entry::Startup,
     InstallMode::Modify,
     false,
     S::Normal,
     {{P::PrerequisitesAfterLoading, S::Normal},
      {P::Components, S::Normal},
      {P::IdeIntegration, S::Normal},
      {P::Modify, S::Normal}},
     {P::Components, P::IdeIntegration, P::Modify}},
    {"StartupModifyWithoutIde",
     Entry::Startup,
     InstallMode::Modify,
     false,
     S::None,
     {{P::PrerequisitesAfterLoading, S::Normal}, {P::Components, S::Normal}, {P::Modify, S::Normal}},
     {P::Components, P::Modify}},
    {"StartupModifyInvisibleIde",
     Entry::Startup,
     InstallMode::Modify,
     false,
     S::Invisible,
     {{P::PrerequisitesAfterLoading, S::Normal},
      {P::Components, S::Normal},
      {P::IdeIntegration, S::Invisible},
      {P::Modify, S::Normal}},
     {P::Components, P::Modify}},
    {"StartupRepair",
     Entry::Startup,
     InstallMode::Repair,
     false,
     S::Normal,
     {{P::PrerequisitesAfterLoading, S::Normal}, {P::Repair, S::Normal}},
     {P::Repair}},
    {"StartupRemove",
     Entry::Startup,
     InstallMode::Remove,
     false,
     S::Normal,
     {{P::PrerequisitesAfterLoading, S::Normal}, {P::Remove, S::Normal}},
     {P::Remove}},
    {"StartupDownload",
     Entry::Startup,
     InstallMode::Download,
     false,
     S::Normal,
     {{P::PrerequisitesAfterLoading, S::Normal}, {P::ComponentsForDownloadOnly, S::Normal}, {P::Download, S::Normal}},
     {P::ComponentsForDownloadOnly, P::Download}},
    {"WelcomeInstallFull",
     Entry::Welcome,
     InstallMode::Install,
     true,
     S::Normal,
     {{P::Welcome, S::Normal},
      {P::Components, S::Normal},
      {P::IdeIntegration, S::Normal},
      {P::ZolvaSIP, S::Normal},
      {P::Install, S::Normal}},
     {P::Components, P::IdeIntegration, P::ZolvaSIP, P::Install}},
    {"WelcomeInstallDisabledIde",
     Entry::Welcome,
     InstallMode::Install,
     true,
     S::Disabled,
     {{P::Welcome, S::Normal},
      {P::Components, S::Normal},
      {P::IdeIntegration, S::Disabled},
      {P::ZolvaSIP, S::Normal},
      {P::Install, S::Normal}},
     {P::Components, P::IdeIntegration, P::ZolvaSIP, P::Install}},
    {"WelcomeInstallBare",
     Entry::Welcome,
     InstallMode::Install,
     false,
     S::None,
     {{P::Welcome, S::Normal}, {P::ZolvaSIP, S::Normal}, {P::Install, S::Normal}},
     {P::ZolvaSIP, P::Install}},
    {"WelcomeInstallIdeWithoutComponents",
     Entry::Welcome,
     InstallMode::Install,
     false,
     S::Normal,
     {{P::Welcome, S::Normal}, {P::IdeIntegration, S::Normal}, {P::ZolvaSIP, S::Normal}, {P::Install, S::Normal}},
     {P::IdeIntegration, P::ZolvaSIP, P::Install}},
    {"WelcomeDownload",
     Entry::Welcome,
     InstallMode::Download,
     true,
     S::Normal,
     {{P::Welcome, S::Normal}, {P::ComponentsForDownloadOnly, S::Normal}, {P::Download, S::Normal}},
     {P::ComponentsForDownloadOnly, P::Download}},
    {"DashboardModifyWithIde",
     Entry::Dashboard,
     InstallMode::Modify,
     false,
     S::Normal,
     {{P::Dashboard, S::Normal}, {P::Components, S::Normal}, {P::IdeIntegration, S::Normal}, {P::Modify, S::Normal}},
     {P::Components, P::IdeIntegration, P::Modify}},
    {"DashboardModifyInvisibleIde",
     Entry::Dashboard,
     InstallMode::Modify,
     false,
     S::Invisible,
     {{P::Dashboard, S::Normal}, {P::Components, S::Normal}, {P::IdeIntegration, S::Invisible}, {P::Modify, S::Normal}},
     {P::Components, P::Modify}},
    {"DashboardModifyWithoutIde",
     Entry::Dashboard,
     InstallMode::Modify,
     false,
     S::None,
     {{P::Dashboard, S::Normal}, {P::Components, S::Normal}, {P::Modify, S::Normal}},
     {P::Components, P::Modify}},
    {"DashboardRepair",
     Entry::Dashboard,
     InstallMode::Repair,
     false,
     S::Normal,
     {{P::Dashboard, S::Normal}, {P::Repair, S::Normal}},
     {P::Repair}},
    {"DashboardRemove",
     Entry::Dashboard,
     InstallMode::Remove,
     false,
     S::Normal,
     {{P::Dashboard, S::Normal}, {P::Remove, S::Normal}},
     {P::Remove}},
    {"DashboardDownload",
     Entry::Dashboard,
     InstallMode::Download,
     false,
     S::Normal,
     {{P::Dashboard, S::Normal}, {P::ComponentsForDownloadOnly, S::Normal}, {P::Download, S::Normal}},
     {P::ComponentsForDownloadOnly, P::Download}},
    {"DashboardUpdate",
     Entry::Dashboard,
     InstallMode::Update,
     false,
     S::Normal,
     {{P::Dashboard, S::Normal}, {P::ProductUpdate, S::Normal}},
     {P::ProductUpdate}},
};

class StepsFillTest : public ::testing::TestWithParam<FillCase> {};

// Each sequence, and the three moves over it: the current page after the
// fill, a walk forward to the last step that ends in the failure page, and
// a walk back to the first step.
TEST_P(StepsFillTest, FillsTheSequenceAndNavigatesOverIt)
{
    const FillCase& c = GetParam();
    StepsModel model;
    // The tester and the spies are in place before the fill, so the reset itself is checked and
    // counted.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy currentChanges(&model, &StepsModel::currentStepChanged);

    Fill(model, c);
    EXPECT_EQ(StepsOf(model), c.steps) << PrintSteps(StepsOf(model)).toStdString();
    // One fill is one reset and one change of the current step, not one for each row added.
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(currentChanges.count(), 1);
    EXPECT_EQ(model.GetCurrentStep(), 0);
    // GoCurrent answers with row 0 even where that row has state None: for StartupInstall it gives
    // Undefined and not the failure page.
    EXPECT_EQ(model.GoCurrent(), c.steps.first().first);

    QList<InstallerPage> forward;
    for (InstallerPage page = model.GoNext(); page != P::InstallationFail; page = model.GoNext()) {
        forward.append(page);
        EXPECT_EQ(model.GetPage(model.GetCurrentStep()), page);
        // Ends the test if GoNext keeps finding pages; without this bound such a model would loop
        // for ever.
        ASSERT_LE(forward.size(), c.steps.size());
    }
    EXPECT_EQ(forward, c.forward);
    // The GoNext that ended the loop failed, and a failed move keeps the current step, so this is
    // still the last page visited.
    const int last = model.GetCurrentStep();
    EXPECT_EQ(model.GetPage(last), c.forward.last());

    // Back from the last step: the visited pages in reverse, then the first
    // row when navigation may land on it.
    QList<InstallerPage> backward;
    for (InstallerPage page = model.GoBack(); page != P::InstallationFail; page = model.GoBack()) {
        backward.append(page);
        ASSERT_LE(backward.size(), c.steps.size());
    }
    // The walk back starts on the last page, so that page is skipped by the + 1. For
    // StartupModifyInvisibleIde the forward list is Components, Modify; reversed without Modify it
    // leaves Components, and PrerequisitesAfterLoading is added as row 0. For StartupInstall
    // nothing is left and row 0 is None, so the expected list is empty.
    QList<InstallerPage> expectedBackward(c.forward.rbegin() + 1, c.forward.rend());
    if (c.steps.first().second != S::None) {
        expectedBackward.append(c.steps.first().first);
    }
    EXPECT_EQ(backward, expectedBackward);
}

// The name of each table row becomes part of the test name, so it has to be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Sequences, StepsFillTest, ::testing::ValuesIn(fillCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Modes that have no sequence where the window was entered leave the
// sequence, the current step and any attached view alone.
TEST(StepsModelTest, ModesWithoutASequenceChangeNothing)
{
    StepsModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.SetStepsFromDashboard(InstallMode::Modify, S::Normal);
    // Moves to step 1, so that a refill, which would go back to step 0, cannot pass unnoticed.
    ASSERT_EQ(model.GoNext(), P::Components);
    const Steps before = StepsOf(model);
    // Watches the start of a reset and not its end, so even a reset that is begun and never
    // finished is caught.
    QSignalSpy resetting(&model, &QAbstractItemModel::modelAboutToBeReset);
    QSignalSpy currentChanges(&model, &StepsModel::currentStepChanged);

    for (InstallMode mode : {InstallMode::None, InstallMode::ConsoleWriter, InstallMode::Update}) {
        SCOPED_TRACE(static_cast<int>(mode));
        model.SetStepsFromStartup(mode, S::Normal);
    }
    // Update is missing from this list because the dashboard does have a sequence for it, and
    // Install because the dashboard raises on it.
    for (InstallMode mode : {InstallMode::None, InstallMode::ConsoleWriter}) {
        SCOPED_TRACE(static_cast<int>(mode));
        model.SetStepsFromDashboard(mode, S::Normal);
    }
    EXPECT_EQ(StepsOf(model), before);
    EXPECT_EQ(model.GetCurrentStep(), 1);
    EXPECT_EQ(resetting.count(), 0);
    EXPECT_EQ(currentChanges.count(), 0);
}

// Adds the log helpers to the tests below: Mark notes a place in the log, and LevelSince gives the
// lines of one level written after it.
class StepsModelLogTest : public Testing::LogLinesTest {};

// The welcome page and the dashboard never see some modes; asked for one,
// they log it, raise it to the caller and keep the sequence they had.
TEST_F(StepsModelLogTest, WrongModesForWelcomeAndDashboardRaiseAndKeepTheSequence)
{
    // The text is expected twice, as the reason of the exception and as the logged line.
    struct Case {
        Entry entry;
        InstallMode mode;
        QString text;
    };
    // The number in a welcome text is the numeric value of the mode, so Modify reads as mode 2;
    // the dashboard text names its mode in words.
    const Case cases[] = {
        {Entry::Welcome, InstallMode::None, "Mode 0 page sequence called from welcome dialog!"},
        {Entry::Welcome, InstallMode::Modify, "Mode 2 page sequence called from welcome dialog!"},
        {Entry::Welcome, InstallMode::Repair, "Mode 3 page sequence called from welcome dialog!"},
        {Entry::Welcome, InstallMode::Remove, "Mode 4 page sequence called from welcome dialog!"},
        {Entry::Welcome, InstallMode::ConsoleWriter, "Mode 6 page sequence called from welcome dialog!"},
        {Entry::Welcome, InstallMode::Update, "Mode 7 page sequence called from welcome dialog!"},
        {Entry::Dashboard, InstallMode::Install, "Install mode page sequence called from dashboard!"},
    };
    StepsModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.SetStepsFromStartup(InstallMode::Repair, S::Normal);
    ASSERT_EQ(model.GoNext(), P::Repair);
    const Steps before = StepsOf(model);
    QSignalSpy resetting(&model, &QAbstractItemModel::modelAboutToBeReset);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // A fresh mark for each case keeps the lines of earlier cases out of the comparison.
        const qsizetype mark = Mark();
        // Stays empty when nothing is thrown, and an empty optional never equals a text, so a
        // missing exception fails the check below.
        std::optional<QString> reason;
        try {
            // The name, the steps and the forward list are left empty because Fill does not read
            // them.
            Fill(model, {"", c.entry, c.mode, true, S::Normal, {}, {}});
        } catch (const Core::CoreException& e) {
            reason = e.GetReason();
        }
        EXPECT_EQ(reason, c.text);
        EXPECT_EQ(LevelSince(mark, "ERROR"), QStringList{c.text});
        EXPECT_EQ(StepsOf(model), before);
        EXPECT_EQ(model.GetCurrentStep(), 1);
    }
    // Checked once for all cases: none of them may even have begun a reset.
    EXPECT_EQ(resetting.count(), 0);
}

// Navigation that finds no step to land on ends on the failure page, keeps
// the current step and leaves a user-interface error.
TEST_F(StepsModelLogTest, DeadEndsGiveTheFailurePageAndAUserInterfaceError)
{
    // The same general text is shown to the user for each dead end; the line that names the row
    // goes to the log only.
    const QString userError = "Internal error: Cannot load an installer dialog.";
    // An empty startupMode leaves the model unfilled, with -1 as its current step. The move is a
    // pointer to a member function, so one loop can try all three kinds of navigation.
    struct Case {
        const char* name;
        std::optional<InstallMode> startupMode;
        InstallerPage (StepsModel::*move)();
        int currentBefore;
        QString logged;
    };
    // The number in each line is the row where the search ended. Repair has rows 0 and 1, so going
    // forward from 1 ends at 2. Going back from 1 in the Install sequence passes row 0, whose
    // state is None, and ends at -1. In an empty sequence the current step is -1, so forward gives
    // 0.
    const Case cases[] = {
        {"forward from the last step", InstallMode::Repair, &StepsModel::GoNext, 1,
         "<GUI> Cannot go forward to the installation dialog 2."},
        {"back over a step that is not navigable", InstallMode::Install, &StepsModel::GoBack, 1,
         "<GUI> Cannot go back to the installation dialog -1."},
        {"back from the first step", InstallMode::Remove, &StepsModel::GoBack, 0,
         "<GUI> Cannot go back to the installation dialog -1."},
        {"current of an empty sequence", std::nullopt, &StepsModel::GoCurrent, -1,
         "<GUI> Cannot go to the installation dialog -1."},
        {"forward in an empty sequence", std::nullopt, &StepsModel::GoNext, -1,
         "<GUI> Cannot go forward to the installation dialog 0."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // These errors are not kept in the model but shared by the whole process, and the check
        // below compares the full list, so each case has to start from an empty one.
        Core::Log::ClearUserInterfaceErrors();
        StepsModel model;
        if (c.startupMode) {
            model.SetStepsFromStartup(*c.startupMode, S::Normal);
            // Walks to the starting step of the case. The assertion stops the loop if a move
            // fails, since the current step would then never get there.
            while (model.GetCurrentStep() < c.currentBefore) {
                ASSERT_NE(model.GoNext(), P::InstallationFail);
            }
        }
        ASSERT_EQ(model.GetCurrentStep(), c.currentBefore);
        QSignalSpy currentChanges(&model, &StepsModel::currentStepChanged);
        // Taken after the walk, so only lines from the move under test are compared.
        const qsizetype mark = Mark();

        EXPECT_EQ((model.*c.move)(), P::InstallationFail);
        EXPECT_EQ(model.GetCurrentStep(), c.currentBefore);
        EXPECT_EQ(currentChanges.count(), 0);
        EXPECT_EQ(Core::Log::GetUserInterfaceErrors(), QList<QString>{userError});
        // The order counts: the text for the user is logged first, then the line with the row
        // number.
        EXPECT_EQ(LevelSince(mark, "ERROR"), (QStringList{userError, c.logged}));
    }
    // Leaves no errors behind for tests that run later in the same process.
    Core::Log::ClearUserInterfaceErrors();
}

TEST(StepsModelTest, UpdatePageStateChangesOneRowAndTellsTheViews)
{
    StepsModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.SetStepsFromWelcome(InstallMode::Install, true, S::Normal);
    QSignalSpy currentChanges(&model, &StepsModel::currentStepChanged);
    QSignalSpy dataChanges(&model, &QAbstractItemModel::dataChanged);

    // Row 2 is the IDE page in this five-step sequence.
    model.UpdatePageState(2, S::Invisible);
    EXPECT_EQ(model.GetPageState(2), S::Invisible);
    EXPECT_EQ(model.data(model.index(2), StepsModel::StepStateRole), QVariant(static_cast<int>(S::Invisible)));
    // The signal is sent although the current step is still 0, so listeners hear of a changed
    // state as well as of a move.
    EXPECT_EQ(currentChanges.count(), 1);
    ASSERT_EQ(dataChanges.count(), 1);
    // The first argument of dataChanged is the top left index, which names the changed row.
    EXPECT_EQ(dataChanges.at(0).at(0).toModelIndex().row(), 2);
    // Navigation now passes over the step.
    EXPECT_EQ(model.GoNext(), P::Components);
    EXPECT_EQ(model.GoNext(), P::ZolvaSIP);

    const Steps before = StepsOf(model);
    // Five is the first row past the end. Rows outside the sequence are ignored without any
    // signal.
    for (int row : {-1, 5, 100}) {
        model.UpdatePageState(row, S::Disabled);
    }
    EXPECT_EQ(StepsOf(model), before);
    // One from the update of row 2 and two from the moves; the three ignored rows add none.
    EXPECT_EQ(currentChanges.count(), 3);
}

TEST(StepsModelTest, LookupsOutsideTheSequenceGiveNeutralAnswers)
{
    StepsModel model;
    // This sequence has rows 0 to 3, so 4 is the first row outside it.
    model.SetStepsFromDashboard(InstallMode::Modify, S::Normal);
    EXPECT_EQ(model.GetIndexOf(P::Components), 1);
    EXPECT_EQ(model.GetIndexOf(P::Install), -1);
    for (int row : {-1, 4}) {
        EXPECT_EQ(model.GetPage(row), P::Undefined);
        EXPECT_EQ(model.GetPageState(row), S::None);
        for (int role : {int(StepsModel::StepRole), int(StepsModel::StepIndexRole), int(StepsModel::StepStateRole)}) {
            // For a row outside the model index() gives an invalid index, and data() has to answer
            // that with an invalid variant.
            EXPECT_FALSE(model.data(model.index(row), role).isValid());
        }
    }
    // A valid row still gives nothing for a role the model does not serve.
    EXPECT_FALSE(model.data(model.index(0), Qt::DisplayRole).isValid());
    // Qt::UserRole is 256, so this is role 460, just above the step roles 457 to 459.
    EXPECT_FALSE(model.data(model.index(0), Qt::UserRole + 204).isValid());
}

TEST(StepsModelTest, EqualityComparesTheStepsAndTheCurrentStep)
{
    StepsModel a;
    StepsModel b;
    // Two models that were never filled are equal.
    EXPECT_TRUE(a == b);
    a.SetStepsFromDashboard(InstallMode::Repair, S::Normal);
    EXPECT_TRUE(a != b);
    b.SetStepsFromDashboard(InstallMode::Repair, S::Normal);
    EXPECT_TRUE(a == b);
    // The rows stay the same as in b, so only the current step tells the two apart.
    a.GoNext();
    EXPECT_TRUE(a != b);
    b.SetStepsFromDashboard(InstallMode::Remove, S::Normal);
    // Brings b to step 1 as well, so now the difference lies in the rows alone, Repair against
    // Remove.
    b.GoNext();
    EXPECT_TRUE(a != b);
}

// The log names of the pages are the enumeration's own names, and anything
// past the last page reads as the invalid count.
TEST(InstallerPageNameTest, NamesFollowTheEnumeration)
{
    const QMetaEnum pages = QMetaEnum::fromType<InstallerPage>();
    // Walks the values one by one, which relies on the pages being numbered from 0 without gaps;
    // valueToKey gives null for a value that has no enumerator.
    for (int value = 0; value < static_cast<int>(P::_InstallerPageCount_); ++value) {
        EXPECT_EQ(GetInstallerPageName(static_cast<InstallerPage>(value)), QString(pages.valueToKey(value)));
    }
    // A negative value has to get the same answer as one that is too large.
    for (int value : {17, 18, -1}) {
        EXPECT_EQ(GetInstallerPageName(static_cast<InstallerPage>(value)), "_InstallerPageCount_ (invalid value)");
    }
}

} // namespace
} // namespace ZolvaInstaller::InstallClient::UI
