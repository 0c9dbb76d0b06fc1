// The presenter during a run: progress, completion, rollback and the
// component selection the pages drive.
#include "tests/ui/presenter_fixture.h"

#include "core/utils/conversion.h"
#include "datamodel/display/display.h"
#include "installclient/installerstate/install_progress.h"

namespace ZolvaInstaller::InstallClient::UI::Testing {
namespace {

using Core::Utils::Conversion;

// Runs are simulated by sending the fake's signals directly. The expectations are read right after
// each one, without waiting, which relies on the presenter handling them before emit returns.
class PresenterRunTest : public PresenterTest {
protected:
    // Runs before the presenter is built, so that it finds the components in place. The base comes
    // first and sets the active product.
    void PrepareFake() override
    {
        PresenterTest::PrepareFake();
        // Numbers start at 0: component 1 is the one selected, 0 to 2 are top-level and 3 is not.
        // Later tests rely on this, for the selection becoming invalid and for the row that cannot
        // be selected.
        components = fake.AddComponents(4, [](int n) {
            FakeComponentState state;
            state.selected = n == 1;
            state.topLevel = n < 3;
            return state;
        });
    }

    // Sends what the installer sends at the start of an operation. The progress is set on the info
    // object first, since the presenter reads it while handling the signal.
    void StartOperation(bool disableRollback, unsigned progress = 40, const QString& message = "Installing")
    {
        auto info = std::make_shared<InstallProgressBase>(message);
        info->SetProgress(progress);
        emit fake.installOperationStarted(info, disableRollback);
    }

    // In the order of the numbers given to the callback, so components[n] is "Component n".
    QList<std::shared_ptr<ComponentUIModel>> components;
};

struct DownloadCase {
    qulonglong current;
    qulonglong total;
    qulonglong speed;
    // False stands for an empty text in place of the speed.
    bool speedShown;
    // Percent, as a whole number held in a double.
    double progress;
};

// The percentage is cut, not rounded: 512 of 2048 gives 25 and 1 of 3 gives 33. A total of 0 is
// answered with 0 instead of a division.
TEST_F(PresenterRunTest, DownloadProgressIsWordedAndNeverDividesByZero)
{
    const DownloadCase cases[] = {
        {0, 0, 512, false, 0},          // nothing to download yet
        {512, 2048, 1536, true, 25},    // a quarter
        {2048, 2048, 1536, false, 100}, // finished: no speed
        {1, 3, 1, true, 33},            // integer percentage
    };
    QSignalSpy progress(presenter.get(), &DataPresenter::downloadProgressChanged);
    for (const DownloadCase& c : cases) {
        emit fake.DownloadProgress(c.current, c.total, c.speed);
        ASSERT_FALSE(progress.isEmpty());
        // Taken out of the spy, so the emptiness check in the next case shows that a new report
        // has come.
        const QVariantList reported = progress.takeLast();
        SCOPED_TRACE(QString("%1 of %2").arg(c.current).arg(c.total).toStdString());
        EXPECT_EQ(reported.at(0).toString(), Conversion::SizeToString(double(c.current)));
        EXPECT_EQ(reported.at(1).toString(), Conversion::SizeToString(double(c.total)));
        EXPECT_EQ(reported.at(2).toString(), c.speedShown ? Conversion::SizeToString(double(c.speed)) : QString());
        EXPECT_EQ(reported.at(3).toDouble(), c.progress);
    }
    // The cases compare against the same conversion the presenter is expected to use; this fixed
    // text shows that the conversion itself yields something sensible, as 1536 / 1024 is 1.5.
    EXPECT_EQ(Conversion::SizeToString(1536.0), "1.5 KB");
}

// While a payload of the run is still missing (tried again after a
// failure), the bar is not full and names no total that the bytes so far
// have reached; once every payload has arrived it is full.
TEST_F(PresenterRunTest, TheDownloadBarFillsOnlyOnceEveryPayloadHasArrived)
{
    QSignalSpy progress(presenter.get(), &DataPresenter::downloadProgressChanged);
    // Hands out the newest report and removes it. EXPECT is used because ASSERT does not compile
    // in a function that returns a value.
    const auto last = [&] {
        EXPECT_FALSE(progress.isEmpty());
        return progress.isEmpty() ? QVariantList() : progress.takeLast();
    };
    // Announces the batch that has to arrive. The second address contains percent escapes and must
    // still be recognised when its payload comes.
    emit fake.DownloadsStarted({"https://host/a.zip", "https://host/c%2B%2B.zip"});
    QVariantList shown = last();
    EXPECT_EQ(shown.at(3).toDouble(), 0.0) << "the bar starts empty with the downloads";

    emit fake.DownloadProgress(1024, 2048, 512);
    shown = last();
    EXPECT_EQ(shown.at(1).toString(), Conversion::SizeToString(2048.0));
    EXPECT_EQ(shown.at(3).toDouble(), 50.0);

    emit fake.PayloadDownloaded("https://host/a.zip", 2048);
    // By bytes this is 2048 of 2048, which would be 100 percent. As the second payload is missing,
    // the bar stops at 99 and the total is left empty.
    emit fake.DownloadProgress(2048, 2048, 0);
    shown = last();
    EXPECT_EQ(shown.at(0).toString(), Conversion::SizeToString(2048.0));
    EXPECT_EQ(shown.at(1).toString(), QString()) << "the total so far is not the whole";
    EXPECT_EQ(shown.at(3).toDouble(), 99.0);

    // The arrival itself brings the report that fills the bar, with no further DownloadProgress.
    // The size of 0 adds no bytes, so the total shown is still 2048.
    emit fake.PayloadDownloaded("https://host/c%2B%2B.zip", 0);
    shown = last();
    EXPECT_EQ(shown.at(1).toString(), Conversion::SizeToString(2048.0));
    EXPECT_EQ(shown.at(3).toDouble(), 100.0);

    // A payload that was not one of the batch changes nothing.
    emit fake.PayloadDownloaded("https://host/other.zip", 1);
    // Empty only if last() took the single report of each step above, and if the foreign payload
    // caused none.
    EXPECT_TRUE(progress.isEmpty());
}

TEST_F(PresenterRunTest, OperationStartReportsProgressAndMovesTheOperationIndex)
{
    QSignalSpy inProgress(presenter.get(), &DataPresenter::installActionInProgressChanged);
    QSignalSpy percentage(presenter.get(), &DataPresenter::installationProgressChanged);
    QSignalSpy message(presenter.get(), &DataPresenter::installOperationMessageChanged);
    QSignalSpy index(presenter.get(), &DataPresenter::currentOperationIndexChanged);
    // The index is compared with its value before the run, so the test does not depend on where it
    // starts.
    const int before = presenter->GetCurrentOperationIndex();

    StartOperation(false, 40, "Installing Component 1");
    StartOperation(false, 80, "Installing Component 2");

    EXPECT_TRUE(presenter->IsInstallActionInProgress());
    // The second operation belongs to the same run, so the state does not change again; the second
    // signal comes with the completion below.
    EXPECT_EQ(inProgress.count(), 1);
    ASSERT_EQ(percentage.count(), 2);
    EXPECT_EQ(percentage.at(1).at(0).toDouble(), 80.0);
    EXPECT_EQ(message.at(0).at(0).toString(), "Installing Component 1");
    EXPECT_EQ(index.count(), 2);
    // Moved once for each of the two operations, whatever their progress says.
    EXPECT_EQ(presenter->GetCurrentOperationIndex(), before + 2);

    emit fake.installationCompleted(ExecutionStatus::Success);
    EXPECT_FALSE(presenter->IsInstallActionInProgress());
    EXPECT_EQ(inProgress.count(), 2);
}

// An operation without a text of its own leaves the caption as it was; the
// progress and the operation index still move.
TEST_F(PresenterRunTest, AnOperationWithoutTextKeepsTheLastCaption)
{
    QSignalSpy percentage(presenter.get(), &DataPresenter::installationProgressChanged);
    QSignalSpy message(presenter.get(), &DataPresenter::installOperationMessageChanged);
    QSignalSpy index(presenter.get(), &DataPresenter::currentOperationIndexChanged);

    StartOperation(false, 30, "Protecting installation location...");
    // Without this case a presenter that passed on the empty text would blank the caption in the
    // middle of a run.
    StartOperation(false, 40, "");
    StartOperation(false, 50, "Installing Component 1");

    ASSERT_EQ(percentage.count(), 3);
    EXPECT_EQ(percentage.at(1).at(0).toDouble(), 40.0);
    EXPECT_EQ(index.count(), 3);
    // Three operations but two captions: the empty text is not sent at all, so the page keeps what
    // it shows.
    ASSERT_EQ(message.count(), 2);
    EXPECT_EQ(message.at(0).at(0).toString(), "Protecting installation location...");
    EXPECT_EQ(message.at(1).at(0).toString(), "Installing Component 1");
}

// Only a removal that cannot be undone takes the rollback away.
TEST_F(PresenterRunTest, OperationWithoutRollbackClearsItOnlyInARemoval)
{
    // The rows cover both conditions: the flag without a removal and a removal without the flag
    // each leave the rollback in place.
    const struct {
        InstallMode mode;
        bool disableRollback;
        bool rollbackAfter;
    } cases[] = {
        {InstallMode::Remove, true, false},
        {InstallMode::Remove, false, true},
        {InstallMode::Install, true, true},
        {InstallMode::Repair, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.mode));
        // The first case takes the rollback away, and reloading brings it back. It comes before
        // the spy is created, since the reload sends the same signal and would be counted.
        presenter->ReloadInstaller();
        fake.SetMode(c.mode);
        QSignalSpy changed(presenter.get(), &DataPresenter::rollbackAvailableChanged);
        StartOperation(c.disableRollback);
        EXPECT_EQ(presenter->IsRollbackAvailable(), c.rollbackAfter);
        // A signal is expected just where the value really changes.
        EXPECT_EQ(changed.count(), c.rollbackAfter ? 0 : 1);
    }
}

TEST_F(PresenterRunTest, RollbackUnavailableUntilReload)
{
    QSignalSpy changed(presenter.get(), &DataPresenter::rollbackAvailableChanged);
    emit fake.rollbackUnavailable();
    // Repeated on purpose: the rollback is already gone, so no second change may be reported.
    emit fake.rollbackUnavailable();
    EXPECT_FALSE(presenter->IsRollbackAvailable());
    EXPECT_EQ(changed.count(), 1);

    // The reload goes through to the installer and also resets the presenter's own state; the
    // second signal tells the pages.
    presenter->ReloadInstaller();
    EXPECT_TRUE(presenter->IsRollbackAvailable());
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(fake.CallCount("Reload"), 1);
}

// The badge of the product installed last: only installs that succeeded,
// also with failures, set it.
TEST_F(PresenterRunTest, SuccessfulInstallMarksTheMostRecentlyInstalledProduct)
{
    const struct {
        InstallMode mode;
        ExecutionStatus status;
        bool marked;
    } cases[] = {
        {InstallMode::Install, ExecutionStatus::Success, true},
        {InstallMode::Install, ExecutionStatus::SuccessWithFail, true},
        {InstallMode::Install, ExecutionStatus::Fail, false},
        {InstallMode::Repair, ExecutionStatus::Success, false},
        {InstallMode::Modify, ExecutionStatus::Success, false},
        {InstallMode::Remove, ExecutionStatus::Success, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString("mode %1 status %2").arg(int(c.mode)).arg(int(c.status)).toStdString());
        // A new installer and presenter for each case, because a mark set by an earlier one would
        // otherwise still be there when a case expects none.
        FakeInstaller installer;
        installer.SetActiveProduct(productIndex, "Product One");
        installer.SetMode(c.mode);
        DataPresenter fresh(&installer);
        auto installed = installer.AddInstalledProduct(productIndex, "Product One");
        QSignalSpy completed(&fresh, &DataPresenter::installActionCompleted);

        emit installer.installationCompleted(c.status);

        EXPECT_EQ(fresh.IsMostRecentlyInstalled(installed.get()), c.marked);
        // The completion is reported once whatever the mode and status; the mark is the part that
        // depends on them.
        ASSERT_EQ(completed.count(), 1);
        EXPECT_EQ(completed.at(0).at(0).value<ProductUIModel*>(), fresh.GetCurrentProduct());
        EXPECT_EQ(completed.at(0).at(2).value<ExecutionStatus>(), c.status);
    }
}

TEST_F(PresenterRunTest, IntegrityCheckReportsTheFileNameOnly)
{
    QSignalSpy progress(presenter.get(), &DataPresenter::integrityCheckProgressChanged);
    emit fake.FileIntegrityCheckProgress("/var/cache/payloads/tools.zip", 70);
    ASSERT_EQ(progress.count(), 1);
    // The folders are cut off the path, while the percentage passes through unchanged.
    EXPECT_EQ(progress.at(0), (QVariantList{"tools.zip", 70}));
}

TEST_F(PresenterRunTest, ClosingSendsTheCancelEventOnlyWhenNoneIsUnderWay)
{
    presenter->OnMainWindowClosing();
    EXPECT_EQ(fake.LastArguments("SendStatistics"), (QVariantList{int(ExecutionStatus::Cancel)}));

    // Stands for statistics already on their way, after which a cancel event would be a second,
    // contradicting one.
    emit fake.StatisticsSendingStarted();
    presenter->OnMainWindowClosing();
    EXPECT_EQ(fake.CallCount("SendStatistics"), 1);
    // Stopping the update check does not depend on the statistics: both closings do it, while the
    // count above stays at 1.
    EXPECT_EQ(fake.CallCount("StopProductUpdateCheck"), 2);
}

TEST_F(PresenterRunTest, StartInstallationNeedsAProductAndDownloadsAnUpdateInUpdateMode)
{
    // In the fixture's initial mode the call goes to the installer's StartInstallation; the update
    // mode below sends the same call to the download of the update.
    presenter->StartInstallation();
    EXPECT_EQ(fake.CallCount("StartInstallation"), 1);

    fake.SetMode(InstallMode::Update);
    presenter->StartInstallation();
    presenter->ResumeInstallation();
    EXPECT_EQ(fake.LastArguments("StartProductUpdateDownload"), (QVariantList{"product.one,v=2.0"}));
    EXPECT_EQ(fake.CallCount("ResumeProductUpdate"), 1);

    fake.ClearActiveProduct();
    // Clearing the product in the fake does not inform the presenter; it lets go of its own
    // product on this signal.
    emit fake.currentProductChanged();
    ASSERT_EQ(presenter->GetCurrentProduct(), nullptr);
    const qsizetype mark = Mark();
    presenter->StartInstallation();
    EXPECT_TRUE(
        LevelSince(mark, "ERROR").contains("No active product while installing the product or downloading an update"));
    // Still the one call from before: without a product the start ends at the logged error.
    EXPECT_EQ(fake.CallCount("StartProductUpdateDownload"), 1);
}

// A run the window starts is active until the installer reports its end;
// a start the installer fails at once, and a product update's download,
// leave nothing active.
TEST_F(PresenterRunTest, ARunIsActiveFromItsStartToItsEnd)
{
    QSignalSpy changes(presenter.get(), &DataPresenter::runActiveChanged);
    presenter->StartInstallation();
    EXPECT_TRUE(presenter->IsRunActive());
    emit fake.installationCompleted(ExecutionStatus::Cancel);
    EXPECT_FALSE(presenter->IsRunActive());
    // One change when the run began and one when it ended, here by a cancel, which ends a run as a
    // success does.
    EXPECT_EQ(changes.count(), 2);

    // With the fake failing, the start is refused and no installationCompleted follows. A run
    // marked active here would stay so for good.
    fake.SetFailing(true);
    presenter->StartInstallation();
    fake.SetFailing(false);
    EXPECT_FALSE(presenter->IsRunActive()) << "no end comes for a start that failed";

    fake.SetMode(InstallMode::Update);
    presenter->StartInstallation();
    EXPECT_EQ(fake.CallCount("StartProductUpdateDownload"), 1);
    EXPECT_FALSE(presenter->IsRunActive());
    // Still two: the failed start and the update's download did not even switch the state on for a
    // moment.
    EXPECT_EQ(changes.count(), 2);
}

// A retry the download announces reaches the window with whole seconds
// (rounded up) and the newest error of this run as its reason: none when
// the run has recorded none, whatever came before it.
TEST_F(PresenterRunTest, ARetriedDownloadReachesTheWindowWithTheRunsNewestError)
{
    // These errors are shared by the whole process, so they are emptied first and again at the
    // end, to keep other tests from seeing them.
    Core::Log::ClearUserInterfaceErrors();
    Core::Log::LogUserInterfaceError("An error of an earlier run");
    QSignalSpy retries(presenter.get(), &DataPresenter::downloadRetryScheduled);
    QSignalSpy arrived(presenter.get(), &DataPresenter::payloadDownloaded);
    // The start of the run draws the line: the error recorded before it must not appear as the
    // reason of a retry.
    presenter->StartInstallation();
    ASSERT_TRUE(presenter->IsRunActive());

    // No error has been recorded since the start, so the reason is empty; 10000 milliseconds
    // become 10 seconds.
    emit fake.DownloadRetryScheduled("http://127.0.0.1:1/a.cup", 2, 3, 10000);
    Core::Log::LogUserInterfaceError("The server answered 404");
    Core::Log::LogUserInterfaceError("The server answered 503");
    // Two errors have come by now and the later one is the reason. 1500 milliseconds are rounded
    // up to 2 seconds, so the window does not promise a retry too early.
    emit fake.DownloadRetryScheduled("http://127.0.0.1:1/a.cup", 3, 3, 1500);
    emit fake.PayloadDownloaded("http://127.0.0.1:1/a.cup", 12);

    ASSERT_EQ(retries.count(), 2);
    EXPECT_EQ(retries.at(0), (QVariantList{"http://127.0.0.1:1/a.cup", QString(), 2, 3, 10}));
    EXPECT_EQ(retries.at(1), (QVariantList{"http://127.0.0.1:1/a.cup", "The server answered 503", 3, 3, 2}));
    ASSERT_EQ(arrived.count(), 1);
    EXPECT_EQ(arrived.at(0), QVariantList{"http://127.0.0.1:1/a.cup"});
    Core::Log::ClearUserInterfaceErrors();
}

TEST_F(PresenterRunTest, SelectionChangeOfTheInstallerReachesThePages)
{
    QSignalSpy selection(presenter.get(), &DataPresenter::componentsSelectionChanged);
    EXPECT_TRUE(presenter->IsValidComponentSelection());

    // Component 1 is the one selected at the start. Changing the fake's state tells nobody, hence
    // the signal that follows.
    fake.State(*components[1]).selected = false;
    emit fake.ComponentsSelectionChanged();

    // At least one: the pages need to be told, and how often is left open.
    EXPECT_GE(selection.count(), 1);
    EXPECT_FALSE(presenter->IsValidComponentSelection()) << "three top-level components, none selected";
    EXPECT_TRUE(presenter->HasVisibleComponents());
}

TEST_F(PresenterRunTest, SizeChangeUpdatesTheComponentsTheInstallerKnows)
{
    components[0]->UpdateSize(1, 1);
    // A size that can be recognised later, to show that a component without an entry in the
    // installer's answer keeps what it had.
    components[2]->UpdateSize(7, 7);
    // The first number is the downloaded size and the second the installed one, as the texts 2 KB
    // and 4 KB below confirm.
    fake.answers.inclusiveSizes = {{components[0]->GetIndex(), {2048, 4096}}};
    QSignalSpy sizes(presenter.get(), &DataPresenter::componentsSizesChanged);
    QSignalSpy installation(presenter.get(), &DataPresenter::installationSizeChanged);

    emit fake.ComponentsSizeChanged();

    EXPECT_EQ(sizes.count(), 1);
    EXPECT_EQ(installation.count(), 1);
    EXPECT_EQ(components[0]->GetInclusiveDownloadedSize(), "2 KB");
    EXPECT_EQ(components[0]->GetInclusiveInstalledSize(), "4 KB");
    EXPECT_EQ(components[2]->GetInclusiveInstalledSize(), Conversion::SizeToString(7)) << "not in the map";
}

TEST_F(PresenterRunTest, SelectionByRowPassesTheTopLevelParentsThatExist)
{
    // Row 0 exists and row 9 does not, so the installer receives component 0 as the single parent.
    presenter->SelectComponentByData(components[3].get(), {0, 9});
    EXPECT_EQ(fake.LastArguments("SelectComponent"),
              (QVariantList{components[3]->StringIndex(), QStringList{components[0]->StringIndex()}}));

    const qsizetype mark = Mark();
    // With no parent found the error is logged, yet the request still goes to the installer, with
    // an empty list of parents.
    presenter->TryDeselectComponentByData(components[3].get(), {7});
    EXPECT_EQ(LevelSince(mark, "ERROR"), QStringList{"Cannot find parent for component Component 3 in model"});
    EXPECT_EQ(fake.LastArguments("TryToDeselectComponent"),
              (QVariantList{components[3]->StringIndex(), QStringList()}));

    presenter->SelectComponentByIndexInProduct(2);
    EXPECT_EQ(fake.LastArguments("SelectComponent").value(0), components[2]->StringIndex());
    presenter->SelectComponentByIndexInProduct(3);
    // The two calls are the one with parent rows and the one for row 2; row 3 is past the three
    // top-level components and is dropped.
    EXPECT_EQ(fake.CallCount("SelectComponent"), 2) << "row 3 is not top-level";
}

TEST_F(PresenterRunTest, DeselectionSkipsNullEntries)
{
    const qsizetype mark = Mark();
    // The null in the middle is logged and skipped, and the entry after it is still deselected.
    presenter->DeselectComponents({components[0].get(), nullptr, components[1].get()});
    EXPECT_EQ(fake.CallCount("DeselectComponent"), 2);
    EXPECT_EQ(LevelSince(mark, "ERROR"), QStringList{"Empty component model referred to from GUI"});
}

TEST_F(PresenterRunTest, RefusedDeselectionNamesTheDependents)
{
    QSignalSpy notify(presenter.get(), &DataPresenter::notifyAboutDependencies);
    // Stands for a dependent the current product does not contain, so no model can be found for
    // it.
    const Index unknown{"not.in.product", Core::Version("1.0"), QString()};

    emit fake.ComponentsDeselectionTried(components[0]->GetIndex(), {components[1]->GetIndex(), unknown},
                                         {components[2]->GetIndex()});

    ASSERT_EQ(notify.count(), 1);
    const auto toRemove = notify.at(0).at(0).value<QList<ComponentUIModel*>>();
    // The component asked for comes first and its dependents follow. The unknown one stays in the
    // list as a null pointer, so a receiver has to expect nulls, as DeselectComponents does.
    EXPECT_EQ(toRemove, (QList<ComponentUIModel*>{components[0].get(), components[1].get(), nullptr}));
    // The names come from the models that were found, so the unknown dependent is left out here,
    // and this list can be shorter than the one above.
    EXPECT_EQ(notify.at(0).at(1).toStringList(), QStringList{"Component 1"});
    EXPECT_EQ(notify.at(0).at(2).toStringList(), QStringList{"Component 2"});
}

TEST_F(PresenterRunTest, ComponentQueriesAnswerFalseOutsideTheLists)
{
    fake.State(*components[0]).installed = true;
    fake.State(*components[2]).disabled = true;
    // The state was changed behind the presenter's back; the signal makes it take over the new
    // values before the queries.
    emit fake.ComponentsSelectionChanged();

    EXPECT_TRUE(presenter->IsIndexedComponentInstalled(0));
    EXPECT_FALSE(presenter->IsIndexedComponentInstalled(9));
    EXPECT_TRUE(presenter->IsComponentDisabled(2));
    EXPECT_TRUE(presenter->IsComponentDisabled(components[2].get()));
    // A model that does not belong to the product: it is answered with false, as are a row out of
    // range and a null pointer.
    ComponentUIModel stranger;
    EXPECT_FALSE(presenter->IsComponentDisabled(&stranger));
    EXPECT_FALSE(presenter->IsComponentInstalled(nullptr));
    EXPECT_TRUE(presenter->IsComponentInstalled(components[0].get()));
}

TEST_F(PresenterRunTest, UpgradedVersionsWithoutGraphAreEmptyWithAWarning)
{
    fake.answers.upgradedVersions = {"1.0"};
    EXPECT_EQ(presenter->GetUpgradedComponentVersions(components[0].get()), QStringList{"1.0"});

    // The answer prepared above still stands in the fake, so the empty list below comes from the
    // missing graph.
    fake.SetGraphLoaded(false);
    const qsizetype mark = Mark();
    EXPECT_TRUE(presenter->GetUpgradedComponentVersions(components[0].get()).isEmpty());
    // A graph that is not loaded is an expected state and is logged as a warning, not as an error.
    EXPECT_EQ(LevelSince(mark, "WARNING").size(), 1);
    EXPECT_TRUE(LevelSince(mark, "ERROR").isEmpty());
}

} // namespace
} // namespace ZolvaInstaller::InstallClient::UI::Testing

namespace ZolvaInstaller::InstallClient::UI::Testing {
namespace {

// Works on the plain fixture: a product is active, but no components are added.
class PresenterDashboardTest : public PresenterTest {};

TEST_F(PresenterDashboardTest, ConnectionAnswersLetTheWindowResume)
{
    QSignalSpy costly(presenter.get(), &DataPresenter::costlyActionStarted);
    QSignalSpy ok(presenter.get(), &DataPresenter::connectionOk);
    QSignalSpy resume(presenter.get(), &DataPresenter::canResumeInstallation);
    QSignalSpy failed(presenter.get(), &DataPresenter::connectionFailed);

    // Both checks are answered before the call returns, so the counts below are read without
    // waiting.
    presenter->CheckInternetConnection();
    fake.answers.connectionOk = false;
    presenter->CheckInternetConnection();

    EXPECT_EQ(fake.LastArguments("CheckInternetConnection"), QVariantList{QString()});
    EXPECT_EQ(costly.count(), 2);
    EXPECT_EQ(ok.count(), 1);
    // A good connection sends two signals, one for the check and one that lets a halted
    // installation go on; a failed one sends neither.
    EXPECT_EQ(resume.count(), 1);
    EXPECT_EQ(failed.count(), 1);
}

// A check the window asked for that fails carries what the installer
// recorded of it; a check that recorded nothing, or a failure the window
// did not ask for (a run's), carries no older error.
TEST_F(PresenterDashboardTest, AFailedConnectionCheckCarriesItsReason)
{
    Core::Log::ClearUserInterfaceErrors();
    QSignalSpy failed(presenter.get(), &DataPresenter::connectionFailed);
    fake.answers.connectionOk = false;
    fake.answers.connectionFailureText = "The proxy refused the connection";
    // The first text stays among the recorded errors after this check, which is what makes the
    // next two cases meaningful.
    presenter->CheckInternetConnection();
    fake.answers.connectionFailureText.clear();
    presenter->CheckInternetConnection();
    // Sent without a check before it, as during a run. The older error is still recorded and must
    // not be given as the reason.
    emit fake.connectionFailed();

    ASSERT_EQ(failed.count(), 3);
    EXPECT_EQ(failed.at(0), QVariantList{"The proxy refused the connection"});
    EXPECT_EQ(failed.at(1), QVariantList{QString()}) << "the second check recorded nothing";
    EXPECT_EQ(failed.at(2), QVariantList{QString()}) << "not a check of the window";
    Core::Log::ClearUserInterfaceErrors();
}

TEST_F(PresenterDashboardTest, InstalledProductsAndTheirUpdatesFollowTheInstaller)
{
    QSignalSpy installed(presenter.get(), &DataPresenter::installedProductsChanged);
    EXPECT_EQ(presenter->GetInstalledProducts()->rowCount(), 0);
    fake.AddInstalledProduct(productIndex, "Product One");
    // Adding a product to the fake leaves the list as it is; the presenter reads it anew on this
    // signal.
    emit fake.installedProductsChanged();
    EXPECT_EQ(installed.count(), 1);
    EXPECT_EQ(presenter->GetInstalledProducts()->rowCount(), 1);

    // The model handed out is a proxy, and the updates are kept in the source model behind it. The
    // cast is unchecked and has to match the type the presenter creates.
    const auto* source = static_cast<InstalledProductsModel*>(presenter->GetInstalledProducts()->sourceModel());
    DataModel::Display update;
    QSignalSpy status(presenter.get(), &DataPresenter::productUpdatesCheckStatusChanged);
    QSignalSpy finished(presenter.get(), &DataPresenter::productUpdatesCheckFinished);
    // The failed check does bring an update along, so the empty list below shows that it was left
    // out because of the status.
    emit fake.CheckOfProductUpdateFinished(ExecutionStatus::Fail, {{productIndex, update}});
    EXPECT_TRUE(source->GetUpdateAvailableProductList().isEmpty()) << "a failed check shows no updates";
    emit fake.CheckOfProductUpdateFinished(ExecutionStatus::SuccessWithFail, {{productIndex, update}});
    // A check that failed in part still shows the updates it did find.
    EXPECT_EQ(source->GetUpdateAvailableProductList(), QList<Index>{productIndex});
    EXPECT_EQ(status.count(), 2);
    EXPECT_EQ(finished.count(), 2);
}

TEST_F(PresenterDashboardTest, PreparedUpdateDownloadBuildsItsSequenceAndMayStart)
{
    auto product = fake.AddInstalledProduct(productIndex, "Product One");
    QSignalSpy canStart(presenter.get(), &DataPresenter::canStartInstallation);

    presenter->DownloadProductUpdate(product.get());

    EXPECT_EQ(fake.LastArguments("SetActiveProductFromModel"),
              (QVariantList{"product.one,v=2.0", int(InstallMode::Update)}));
    // Counted straight after the call: no prerequisite check has to end before the download of an
    // update may start.
    EXPECT_EQ(canStart.count(), 1);
    const auto* steps = static_cast<StepsModel*>(presenter->GetSteps()->sourceModel());
    // Positions start at 0, so the update page is the second step.
    EXPECT_EQ(steps->GetIndexOf(InstallerPage::ProductUpdate), 1);
}

TEST_F(PresenterDashboardTest, DashboardActionClearsTheActiveProduct)
{
    presenter->SetActionFromDashboard();
    EXPECT_TRUE(presenter->IsActionFromDashboard());
    // The fixture set an active product in the installer, so this shows that the call removed it
    // there and did not just set the presenter's own flag.
    EXPECT_FALSE(fake.IsActiveProductSet());
}

} // namespace
} // namespace ZolvaInstaller::InstallClient::UI::Testing
