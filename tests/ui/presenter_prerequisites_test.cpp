/*
 * Drives the presenter's prerequisite checks through the fake installer and reads the outcome from
 * signals, message lists and the permission to install. A test prepares results in the fake,
 * triggers a product load or a check, and then waits for a signal or calls DeliverQueued, because
 * the answers come from a worker thread and are handled on the main thread. Spies have to exist
 * before the trigger, or an early signal goes uncounted. Where the order of answers matters, the
 * fake holds them back and the test releases them by hand. In the expected values, sequence 0 is
 * after loading, 1 after component selection and 2 before installing.
 */
#include "tests/ui/presenter_fixture.h"

#include "tests/support/rendered_text.h"
#include "tests/support/temp_tree.h"

#include <QThread>

namespace ZolvaInstaller::InstallClient::UI::Testing {
namespace {

// Adds loading a product to the fixture, because a load is what starts the after-loading checks.
class PresenterPrerequisitesTest : public PresenterTest {
protected:
    // Loads the installed product for `mode` as the dashboard does and
    // waits until the presenter has taken the loaded product.
    void LoadProduct(InstallMode mode)
    {
        product = fake.AddInstalledProduct(productIndex, "Product One");
        // Connected before the action starts, so the change cannot slip past. If the wait runs out
        // after five seconds, the ASSERT leaves just this helper, and the calling test continues
        // into its own assertions.
        QSignalSpy changed(presenter.get(), &DataPresenter::currentProductChanged);
        presenter->StartProductAction(product.get(), mode);
        ASSERT_TRUE(changed.wait(5000));
    }

    // Keeps a reference for the whole test body, as StartProductAction receives just the raw
    // pointer and the load goes on after it returns.
    std::shared_ptr<ProductUIModel> product;
};

TEST_F(PresenterPrerequisitesTest, RepairRunsAllThreeSequencesAndAllowsTheStart)
{
    QSignalSpy changed(presenter.get(), &DataPresenter::prerequisitesChanged);
    QSignalSpy succeeded(presenter.get(), &DataPresenter::prerequisitesCheckSucceeded);
    QSignalSpy failed(presenter.get(), &DataPresenter::prerequisitesCheckFailed);
    QSignalSpy canStart(presenter.get(), &DataPresenter::canStartInstallation);
    // Leaves out calls made while the presenter was built, so that CheckedSequences lists what
    // this load causes.
    fake.ResetCallCounts();

    LoadProduct(InstallMode::Repair);
    // The signal may already have come while LoadProduct was waiting. QSignalSpy::wait reports new
    // emissions alone, so without the look at the count it would run into its timeout.
    ASSERT_TRUE(canStart.count() == 1 || canStart.wait(5000));
    DeliverQueued();

    EXPECT_EQ(CheckedSequences(), (QList<int>{0, 1, 2}));
    // One change for three sequences: the presenter reports when the list is done, not after each
    // answer.
    EXPECT_EQ(changed.count(), 1);
    ASSERT_EQ(succeeded.count(), 1);
    // The first value is false although sequence 0 ran as part of this list; the install below,
    // which runs 0 alone, reports true.
    EXPECT_EQ(succeeded.at(0), (QVariantList{false, false}));
    EXPECT_EQ(canStart.count(), 1);
    EXPECT_EQ(failed.count(), 0);
    EXPECT_TRUE(presenter->DoPrerequisitesAllowInstallation());
}

TEST_F(PresenterPrerequisitesTest, InstallRunsOnlyTheAfterLoadingSequence)
{
    QSignalSpy succeeded(presenter.get(), &DataPresenter::prerequisitesCheckSucceeded);
    QSignalSpy canStart(presenter.get(), &DataPresenter::canStartInstallation);
    fake.ResetCallCounts();

    LoadProduct(InstallMode::Install);
    // Brings in answers still queued for the main thread, so that the zero expected for canStart
    // below means no signal and not a late one.
    DeliverQueued();

    EXPECT_EQ(CheckedSequences(), (QList<int>{0}));
    ASSERT_EQ(succeeded.count(), 1);
    EXPECT_EQ(succeeded.at(0), (QVariantList{true, false}));
    // A passed list is not enough for the start: this one ended without the before-install
    // sequence, so the user still has pages to go through.
    EXPECT_EQ(canStart.count(), 0);
    EXPECT_FALSE(presenter->DoPrerequisitesAllowInstallation());
}

TEST_F(PresenterPrerequisitesTest, FailedLoadReportsFailAndLeavesEverythingElse)
{
    fake.answers.loadSucceeds = false;
    product = fake.AddInstalledProduct(productIndex, "Product One");
    // The fixture's active product, which has to survive the failed load.
    ProductUIModel* before = presenter->GetCurrentProduct();
    // Counted on the source model, because the model from GetSteps is a proxy whose filter could
    // hide an added step.
    const int stepsBefore = presenter->GetSteps()->sourceModel()->rowCount();
    QSignalSpy completed(presenter.get(), &DataPresenter::installActionCompleted);
    QSignalSpy changed(presenter.get(), &DataPresenter::currentProductChanged);
    fake.ResetCallCounts();

    // LoadProduct is of no use here: it waits for currentProductChanged, which a failed load does
    // not send.
    presenter->StartProductAction(product.get(), InstallMode::Repair);
    ASSERT_TRUE(completed.wait(5000));
    DeliverQueued();

    ASSERT_EQ(completed.count(), 1);
    // The completion names the product that stayed current, together with the mode that was asked
    // for, so a receiver must not take it for the product that failed to load.
    EXPECT_EQ(completed.at(0).at(0).value<ProductUIModel*>(), before);
    EXPECT_EQ(completed.at(0).at(1).value<InstallMode>(), InstallMode::Repair);
    EXPECT_EQ(completed.at(0).at(2).value<ExecutionStatus>(), ExecutionStatus::Fail);
    EXPECT_EQ(presenter->GetCurrentProduct(), before);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(presenter->GetSteps()->sourceModel()->rowCount(), stepsBefore);
    EXPECT_TRUE(CheckedSequences().isEmpty());
}

TEST_F(PresenterPrerequisitesTest, DownloadStartsNoChecklist)
{
    QSignalSpy succeeded(presenter.get(), &DataPresenter::prerequisitesCheckSucceeded);
    fake.ResetCallCounts();

    // With nothing to check, the empty list still ends in a success signal, so a page waiting for
    // the outcome is not left hanging.
    LoadProduct(InstallMode::Download);

    EXPECT_TRUE(CheckedSequences().isEmpty());
    ASSERT_EQ(succeeded.count(), 1);
    EXPECT_EQ(succeeded.at(0), (QVariantList{true, false}));
}

TEST_F(PresenterPrerequisitesTest, WorkerAnswersReachThePresenterOnTheMainThread)
{
    QThread* emitting = nullptr;
    QThread* handling = nullptr;
    // The direct connection makes the lambda run in the emitting thread. With the default type the
    // call would be queued to the thread the context object lives in, and the worker would go
    // unnoticed.
    QObject::connect(
        &fake, &IInstaller::PrerequisitesChecked, &fake, [&] { emitting = QThread::currentThread(); },
        Qt::DirectConnection);
    // Without a context object the lambda runs wherever the presenter emits, which shows the
    // thread the answer was handled on.
    QObject::connect(presenter.get(), &DataPresenter::prerequisitesChanged,
                     [&] { handling = QThread::currentThread(); });
    QSignalSpy failed(presenter.get(), &DataPresenter::prerequisitesCheckFailed);
    // A warning is enough for the list to end in prerequisitesCheckFailed; severity matters later,
    // for the permission to install.
    fake.SetPrerequisiteResults(Sequence::afterComponentSelection, Severity::warning, {Result("disk", "Disk space")});

    presenter->CheckPrerequisitesAfterComponentSelection();
    ASSERT_TRUE(failed.wait(5000));

    // Guards the next comparison, which a null pointer would pass without a worker having answered
    // at all.
    ASSERT_NE(emitting, nullptr);
    EXPECT_NE(emitting, QCoreApplication::instance()->thread());
    EXPECT_EQ(handling, QCoreApplication::instance()->thread());
    // The after-loading flag belongs to the finished list, which held no
    // after-loading sequence.
    EXPECT_EQ(failed.at(0), (QVariantList{false, true}));
    // The title becomes a bold paragraph and the description a second one; Result() makes the
    // description from the title by adding " is not met.".
    EXPECT_EQ(presenter->GetWarningPrerequisites(),
              QStringList{"<p><b>Disk space</b></p><p>Disk space is not met.</p>"});
}

TEST_F(PresenterPrerequisitesTest, AnswerForAnotherSequenceIsLoggedAndChangesNothing)
{
    // Held answers let the test pick which sequence is answered and when; here the wrong one comes
    // first.
    fake.HoldPrerequisiteAnswers(true);
    QSignalSpy changed(presenter.get(), &DataPresenter::prerequisitesChanged);
    QSignalSpy canStart(presenter.get(), &DataPresenter::canStartInstallation);
    presenter->CheckPrerequisitesBeforeInstall();
    const qsizetype mark = Mark();

    fake.AnswerPrerequisites(Sequence::afterComponentSelection);
    DeliverQueued();

    // The presenter waits for sequence 2, so an answer for 1 is logged as an error and does not
    // end the list.
    EXPECT_TRUE(LevelSince(mark, "ERROR").contains("Unexpected checked of prerequisite sequence 1"));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_FALSE(presenter->DoPrerequisitesAllowInstallation());

    // Still waiting for its own sequence, which then ends the list.
    fake.AnswerPrerequisites(Sequence::beforeInstall);
    DeliverQueued();
    // Exactly one change over both answers: the stray one neither counted as progress nor spoiled
    // the list.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(canStart.count(), 1);
    EXPECT_TRUE(presenter->DoPrerequisitesAllowInstallation());
}

TEST_F(PresenterPrerequisitesTest, AnswerAfterTheListEndedIsIgnored)
{
    const qsizetype mark = Mark();
    QSignalSpy changed(presenter.get(), &DataPresenter::prerequisitesChanged);

    // No check has been started, so there is no list this answer could belong to. It is logged as
    // a message, not as an error as a mismatch within a running list is.
    fake.AnswerPrerequisites(Sequence::beforeInstall);
    DeliverQueued();

    EXPECT_EQ(changed.count(), 0);
    EXPECT_TRUE(LevelSince(mark, "MESSAGE").contains("No active prerequisite checklist - ignoring checked sequence 2"));
}

TEST_F(PresenterPrerequisitesTest, RepeatedResultShowsOncePerSequence)
{
    const auto space = Result("space", "Disk space");
    // Duplicates are dropped within a sequence, not across them: two equal results in sequence 1
    // give one text and the same result in sequence 2 gives another, hence two equal texts below.
    fake.SetPrerequisiteResults(Sequence::afterComponentSelection, Severity::critical, {space, space});
    fake.SetPrerequisiteResults(Sequence::beforeInstall, Severity::critical, {space});
    QSignalSpy failed(presenter.get(), &DataPresenter::prerequisitesCheckFailed);

    presenter->CheckPrerequisites();
    ASSERT_TRUE(failed.wait(5000));

    const QString text = "<p><b>Disk space</b></p><p>Disk space is not met.</p>";
    EXPECT_EQ(presenter->GetCriticalPrerequisites(), (QStringList{text, text}));
    EXPECT_TRUE(presenter->GetWarningPrerequisites().isEmpty());
    EXPECT_EQ(failed.at(0), (QVariantList{false, false}));
    EXPECT_FALSE(presenter->DoPrerequisitesAllowInstallation());
}

// A check's title is a name and reads as written; its description keeps
// the links and breaks it is given as.
TEST_F(PresenterPrerequisitesTest, ATitleReadsAsWrittenAndTheDescriptionKeepsItsLinks)
{
    // The title holds a tag, an ampersand and an unclosed angle-bracket word. If it went into the
    // rich text unescaped, these would vanish or change the formatting.
    const QString title = "<i>Space</i> on /opt/a&b <x>";
    const QString description = "Free some: <a href=\"https://help.example/disk\">how</a><br>/opt";
    fake.SetPrerequisiteResults(Sequence::afterComponentSelection, Severity::critical,
                                {PreRequisiteManager::PreRequisiteResult(
                                    DataModel::PreRequisiteId("space", Severity::critical), title, description)});
    QSignalSpy failed(presenter.get(), &DataPresenter::prerequisitesCheckFailed);

    presenter->CheckPrerequisitesAfterComponentSelection();
    ASSERT_TRUE(failed.wait(5000));

    const QStringList texts = presenter->GetCriticalPrerequisites();
    ASSERT_EQ(texts.size(), 1);
    // Compared after rendering, so the escaping itself is not prescribed: the title must read
    // character for character, and the break in the description becomes a line end.
    EXPECT_EQ(ZolvaInstaller::Testing::RenderedText(texts.at(0)), title + "\nFree some: how\n/opt");
    // Rendered text no longer shows a link's target, so the raw text is searched for it.
    EXPECT_TRUE(texts.at(0).contains(R"(<a href="https://help.example/disk">how</a>)"));
}

TEST_F(PresenterPrerequisitesTest, AfterLoadingResultsSetTheFlagAndFailTheList)
{
    // A warning without any critical result, to show that after loading, too, it is enough to fail
    // the list.
    fake.SetPrerequisiteResults(Sequence::afterLoading, Severity::warning, {Result("os", "System version")});
    QSignalSpy failed(presenter.get(), &DataPresenter::prerequisitesCheckFailed);

    LoadProduct(InstallMode::Modify);

    ASSERT_EQ(failed.count(), 1);
    EXPECT_EQ(failed.at(0), (QVariantList{true, false}));
    // Both queries have to agree with the signal: the flag reports after-loading results, and the
    // list is no longer empty.
    EXPECT_TRUE(presenter->AreAfterLoadingPrerequisitesPresent());
    EXPECT_FALSE(presenter->IsListPrerequisitesEmpty());
}

// The folder an installation goes into holds a file of the user's (the
// default one, which a recommended installation does not show): the check
// before installing refuses it as a chosen folder is refused, and nothing
// is checked or started. A modification keeps its folder, which holds its
// files; an empty or missing folder is checked as before.
TEST_F(PresenterPrerequisitesTest, TheCheckBeforeInstallingRefusesAFolderThatHoldsFiles)
{
    // One folder with a file and one without; "new" is used below but not created.
    TempTree tree;
    tree.WriteFile("studio/notes.txt", "the user's");
    tree.MakeDir("empty");
    // The first row is the refused one. The others each change one thing about it, the lock, the
    // mode or the folder, and that alone lets the check go ahead.
    const struct {
        const char* name;
        InstallMode mode;
        QString location;
        bool locked;
        bool refused;
    } cases[] = {
        {"installing into a folder with a file", InstallMode::Install, tree.Join("studio"), false, true},
        {"a locked folder", InstallMode::Install, tree.Join("studio"), true, false},
        {"modifying", InstallMode::Modify, tree.Join("studio"), false, false},
        {"an empty folder", InstallMode::Install, tree.Join("empty"), false, false},
        {"a new folder", InstallMode::Install, tree.Join("new"), false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fake.SetMode(c.mode);
        fake.answers.installationLocation = c.location;
        fake.answers.installDirLocked = c.locked;
        // New spies start from zero in each case, whereas the fake's call count runs on through
        // the loop; that is why the count is noted before the call and compared afterwards.
        QSignalSpy processed(presenter.get(), &DataPresenter::installationLocationProcessed);
        QSignalSpy busy(presenter.get(), &DataPresenter::costlyActionStarted);
        const int checks = fake.CallCount("CheckPrerequisites");
        presenter->CheckPrerequisitesBeforeInstall();
        DeliverQueued();
        EXPECT_EQ(processed.count(), c.refused ? 1 : 0);
        // costlyActionStarted marks the window as busy. The folder is therefore judged before it
        // is sent, since no check would follow to end the busy state.
        EXPECT_EQ(busy.count(), c.refused ? 0 : 1) << "a refusal leaves the window usable";
        EXPECT_EQ(fake.CallCount("CheckPrerequisites") > checks, !c.refused);
        // EXPECT lets the test run on after a failure, so the arguments are read only if a signal
        // came.
        if (c.refused && !processed.isEmpty()) {
            // The refusal carries the status, the folder and, in quotes, the name of the file
            // found there, so that the page can say what stands in the way.
            EXPECT_EQ(processed.first().at(0).value<SetLocationStatus>(), SetLocationStatus::FailedDirectoryHoldsFiles);
            EXPECT_EQ(processed.first().at(2).toString(), c.location);
            EXPECT_EQ(processed.first().at(3).toString(), "'notes.txt'");
        }
    }
}

// A new location after the checks before installing: the installer checks
// again on its own, and its answer replaces the lists shown. A new failure
// shows the failure page; a pass only updates the lists: neither moves the
// pages on nor starts the installation the user has not asked for yet.
TEST_F(PresenterPrerequisitesTest, ALocationChangeAfterTheBeforeInstallCheckFollowsTheInstallersNewAnswer)
{
    // The fake does not check again by itself on a location change. The test plays the installer's
    // part by sending the change and then releasing an answer.
    fake.HoldPrerequisiteAnswers(true);
    QSignalSpy changed(presenter.get(), &DataPresenter::prerequisitesChanged);
    QSignalSpy succeeded(presenter.get(), &DataPresenter::prerequisitesCheckSucceeded);
    QSignalSpy failed(presenter.get(), &DataPresenter::prerequisitesCheckFailed);
    QSignalSpy canStart(presenter.get(), &DataPresenter::canStartInstallation);

    // A location change before any before-install check: nothing to follow.
    emit fake.InstallationLocationChanged();
    // The location change alone did not open a list, so this answer is ignored like one that comes
    // too late.
    fake.AnswerPrerequisites(Sequence::beforeInstall);
    DeliverQueued();
    EXPECT_EQ(changed.count(), 0);

    // The user's own check comes first and fails. From here on the presenter has a before-install
    // result that a location change can replace.
    fake.SetPrerequisiteResults(Sequence::beforeInstall, Severity::critical, {Result("space", "Disk space")});
    presenter->CheckPrerequisitesBeforeInstall();
    fake.AnswerPrerequisites(Sequence::beforeInstall);
    DeliverQueued();
    ASSERT_EQ(failed.count(), 1);
    EXPECT_FALSE(presenter->DoPrerequisitesAllowInstallation());

    // A larger volume: the new answer passes.
    fake.SetPrerequisiteResults(Sequence::beforeInstall, Severity::critical, {});
    // The change has to precede the answer: it makes the presenter expect a result it did not ask
    // for itself.
    emit fake.InstallationLocationChanged();
    fake.AnswerPrerequisites(Sequence::beforeInstall);
    DeliverQueued();
    // Two changes so far, one from the user's check and one from the installer's new answer.
    EXPECT_EQ(changed.count(), 2);
    EXPECT_TRUE(presenter->GetCriticalPrerequisites().isEmpty());
    // The permission follows the replaced lists although no signal announces a start; the two zero
    // counts below keep these apart.
    EXPECT_TRUE(presenter->DoPrerequisitesAllowInstallation());
    EXPECT_EQ(succeeded.count(), 0) << "the pages do not move on";
    EXPECT_EQ(canStart.count(), 0) << "nothing starts";
    EXPECT_EQ(failed.count(), 1);

    // A volume too small again: the failure is shown.
    fake.SetPrerequisiteResults(Sequence::beforeInstall, Severity::critical, {Result("space", "Disk space")});
    emit fake.InstallationLocationChanged();
    fake.AnswerPrerequisites(Sequence::beforeInstall);
    DeliverQueued();
    EXPECT_EQ(changed.count(), 3);
    // The first failure came from the user's check and the second from the installer's answer,
    // which is reported although nobody pressed a button.
    ASSERT_EQ(failed.count(), 2);
    EXPECT_EQ(failed.at(1), (QVariantList{false, false}));
    EXPECT_FALSE(presenter->DoPrerequisitesAllowInstallation());
    EXPECT_EQ(canStart.count(), 0);

    // The user's own check afterwards ends as before.
    fake.SetPrerequisiteResults(Sequence::beforeInstall, Severity::critical, {});
    // Answers to a location change must not leave the presenter in a state that silences later
    // checks: the same passing result now does send canStartInstallation.
    presenter->CheckPrerequisitesBeforeInstall();
    fake.AnswerPrerequisites(Sequence::beforeInstall);
    DeliverQueued();
    EXPECT_EQ(canStart.count(), 1);
}

// Whether the action may start once the list is done: only a list ending
// with the before-install sequence, and only without critical results.
TEST_F(PresenterPrerequisitesTest, InstallationIsAllowedOnlyAfterBeforeInstallWithoutCriticalResults)
{
    fake.HoldPrerequisiteAnswers(true);
    presenter->CheckPrerequisitesBeforeInstall();
    // The list is still empty of critical results at this point, so the permission has to depend
    // on the answer having come.
    EXPECT_FALSE(presenter->DoPrerequisitesAllowInstallation()) << "while waiting";

    fake.SetPrerequisiteResults(Sequence::beforeInstall, Severity::warning, {Result("ram", "Memory")});
    fake.AnswerPrerequisites(Sequence::beforeInstall);
    DeliverQueued();
    EXPECT_TRUE(presenter->DoPrerequisitesAllowInstallation()) << "warnings only";

    // The permission granted a moment ago must not outlast a second check with a critical result.
    fake.SetPrerequisiteResults(Sequence::beforeInstall, Severity::critical, {Result("space", "Disk space")});
    presenter->CheckPrerequisitesBeforeInstall();
    fake.AnswerPrerequisites(Sequence::beforeInstall);
    DeliverQueued();
    EXPECT_FALSE(presenter->DoPrerequisitesAllowInstallation()) << "critical result";
}

// No load and no check happens here: the result list is empty because nothing ran, and that must
// not pass for a successful check.
TEST_F(PresenterPrerequisitesTest, AfterLoadingOnlyListNeverAllowsInstallation)
{
    ASSERT_TRUE(presenter->IsListPrerequisitesEmpty());
    EXPECT_FALSE(presenter->DoPrerequisitesAllowInstallation());
}

TEST_F(PresenterPrerequisitesTest, RecheckRunsTheSameListAgainWithFreshResults)
{
    fake.SetPrerequisiteResults(Sequence::beforeInstall, Severity::critical, {Result("space", "Disk space")});
    QSignalSpy failed(presenter.get(), &DataPresenter::prerequisitesCheckFailed);
    QSignalSpy succeeded(presenter.get(), &DataPresenter::prerequisitesCheckSucceeded);
    QSignalSpy costly(presenter.get(), &DataPresenter::costlyActionStarted);
    QSignalSpy canStart(presenter.get(), &DataPresenter::canStartInstallation);
    presenter->CheckPrerequisitesBeforeInstall();
    ASSERT_TRUE(failed.wait(5000));
    // Clears the record of calls but not the spies: CheckedSequences below covers the recheck
    // alone, while costly still counts both runs.
    fake.ResetCallCounts();

    // The cause is removed between the runs, so a recheck that reused the old results would fail
    // again.
    fake.SetPrerequisiteResults(Sequence::beforeInstall, Severity::critical, {});
    presenter->RecheckPrerequisites();
    ASSERT_TRUE(canStart.wait(5000));

    // The recheck repeats the list that ran last, sequence 2 alone, and does not start over with
    // the earlier ones.
    EXPECT_EQ(CheckedSequences(), (QList<int>{2}));
    EXPECT_EQ(costly.count(), 2);
    EXPECT_TRUE(presenter->GetCriticalPrerequisites().isEmpty());
    ASSERT_EQ(succeeded.count(), 1);
    EXPECT_EQ(succeeded.at(0), (QVariantList{false, false}));
}

// Based on the log fixture, because PresenterTest would build a presenter that has an installer.
class PresenterWithoutInstallerTest : public LogLinesTest {};

TEST_F(PresenterWithoutInstallerTest, StaysInertAndLogsEveryCheck)
{
    // Taken before the construction, whose error line is part of the expected list.
    const qsizetype mark = Mark();
    DataPresenter presenter(nullptr);
    QSignalSpy changed(&presenter, &DataPresenter::prerequisitesChanged);

    presenter.CheckPrerequisites();

    EXPECT_EQ(LevelSince(mark, "ERROR"), (QStringList{"Cannot initialize data presenter: installer is null",
                                                      "Cannot check prerequisites: installer object is NULL"}));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_TRUE(presenter.IsListPrerequisitesEmpty());
    EXPECT_FALSE(presenter.DoPrerequisitesAllowInstallation());
    EXPECT_EQ(presenter.GetCurrentProduct(), nullptr);

    // A second mark leaves out the lines already compared above.
    const qsizetype calls = Mark();
    // A getter returns an empty value and a command does nothing; both log their own name, so a
    // missing installer can be traced to the call.
    EXPECT_TRUE(presenter.GetEULAText().isEmpty());
    presenter.OnComponentSelectionMade();
    EXPECT_EQ(LevelSince(calls, "ERROR"),
              (QStringList{"<DataPresenter>: GetEULAText failed: there is no installer",
                           "<DataPresenter>: OnComponentSelectionMade failed: there is no installer"}));
}

} // namespace
} // namespace ZolvaInstaller::InstallClient::UI::Testing
