/*
 * Runs the prerequisites checker through its two entry points, after the component selection and
 * before installing, and judges the answer signals it sends: a table of results by id and the
 * sequence they belong to. The expected ids are mostly computed: the fixture runs the
 * prerequisites filter alone on the same inputs, and a case adds the ids of the separate stages it
 * expects. Stages are made to fail or stop through volumes and manifest loads that call back into
 * the test. Direct calls answer before they return; the last test queues its requests to a worker
 * thread and has to wait for the answers.
 */
#include "installclient/package/prerequisites_checker.h"

#include "core/core_exception.h"
#include "installclient/engine/dependency_builder.h"
#include "installclient/engine/filters/prerequisites_filter.h"
#include "installclient/engine/selection.h"
#include "installclient/package/payload_copies_ahead.h"
#include "prerequisites/free_disk_space.h"
#include "prerequisites/permission.h"
#include "prerequisites/signed_manifests.h"
#include "tests/prerequisites/fake_volumes.h"
#include "tests/support/graph_notation.h"
#include "tests/support/log_lines_test.h"
#include "tests/support/placed_installer_lock.h"
#include "tests/support/prerequisite_blocks.h"
#include "tests/support/read_only_folder.h"
#include "tests/support/temp_tree.h"

#include <QCoreApplication>
#include <QDir>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace ZolvaInstaller::InstallClient {
namespace {

using Core::InstallMode;
using DataModel::PreRequisiteSequence;
using PreRequisiteManager::ExecutedPrerequisites;
using PreRequisiteManager::PreRequisiteFreeDiskSpace;
using PreRequisiteManager::PreRequisitePermission;
using PreRequisiteManager::PreRequisiteSignedManifests;

// Shared by the check that SetUp builds and the assertion that the filter reported it, so the two
// cannot drift apart.
const QString customId = "custom.check";

// Volumes that cannot be asked: each question throws what the test chose.
class ThrowingVolumes : public Core::Platform::IVolumes {
public:
    // What the callable captures by reference must outlive the volumes. An empty callable would
    // throw std::bad_function_call at the first question.
    explicit ThrowingVolumes(std::function<void()> raise) : raise(std::move(raise)) {}
    Core::Platform::VolumeInfo VolumeOf(const QString&) const override
    {
        raise();
        // Reached only when the callable returns normally, as in the test that calls the run off;
        // the caller then gets a value-initialised VolumeInfo.
        return {};
    }

private:
    std::function<void()> raise;
};

// Gives the ids a fixed order, so that two tables can be compared as lists. The results stored
// under the ids are not compared.
QStringList SortedKeys(const ExecutedPrerequisites& results)
{
    QStringList keys = results.keys();
    keys.sort();
    return keys;
}

// A selected product whose common block holds one failing custom check for
// both sequences of the checker, a target folder on a roomy fake volume and
// a manager with an updatable value.
class PreRequisitesCheckerTest : public Testing::LogLinesTest {
protected:
    void SetUp() override
    {
        // googletest calls only the most derived SetUp, so the log capture of the base fixture is
        // prepared only if it is called here.
        LogLinesTest::SetUp();
        Testing::PlaceInstallerLockInRuntimeFolder();
        BuildDependenciesFrom(graph, graph.root);
        Select(graph, graph.root, false);
        DataModel::CustomPreRequisite check = Testing::ExpressionCheck(
            customId, DataModel::PreRequisiteType::warning, "true", PreRequisiteSequence::afterComponentSelection);
        // The check is built for afterComponentSelection; with the second sequence added, one
        // common block serves both entry points, and customId can be expected from each.
        check.PushBackExecuteAtSequence(PreRequisiteSequence::beforeInstall);
        common = Testing::BlockWith(check);
        // The shift gives 1,099,511,627,776, far above the few thousand the tests ask for. The
        // cast keeps it in 64 bits: shifting a 32-bit int by 40 is undefined.
        volumes.Add(target.Path(), qint64(1) << 40, "ext4");
        // Only the address is stored, so the volumes must outlive the checkers that use this
        // environment. A copy of the environment points to the same volumes until a test sets
        // others.
        environment.volumes = &volumes;
        // A known value that is not null, so that ProbeCleared can tell a run that cleared it from
        // one that left it alone.
        variables.SetVariable("Probe", "stale", {}, true);
    }

    // The ids the prerequisites filter alone reports for these inputs (the
    // custom check and the kinds it always builds).
    QStringList FilterIds(PreRequisiteSequence sequence)
    {
        ExecutedPrerequisites table;
        // The filter writes into the local table through the pointer. It gets the fixture's own
        // environment, also in tests that hand the checker a copy with throwing volumes.
        PreRequisitesFilter(&graph, &variables, InstallMode::Install, sequence, common, &table, environment).Execute();
        return SortedKeys(table);
    }
    // Takes its list by value and sorts that copy, so a joined temporary such as filterIds + c.ids
    // can be passed straight in.
    static QStringList Sorted(QStringList ids)
    {
        ids.sort();
        return ids;
    }

    // Asks for null, not for empty: a value set to an empty text would not count as cleared.
    bool ProbeCleared() const { return variables.GetVariables().value("Probe").value.isNull(); }

    // Must stay declared before graph, whose initialiser calls Graph() on it; members are
    // initialised in declaration order. A load hook set on one of its sources later still takes
    // effect in a run over graph.
    Testing::MemoryGraph package{"P(product): A req"};
    ComponentGraph graph = package.Graph();
    DataModel::PreRequisites common;
    Testing::TempTree target;
    Testing::FakeVolumes volumes;
    PreRequisiteManager::PreRequisiteEnvironment environment;
    MetaVariables::MetaVariablesManager variables;
};

TEST_F(PreRequisitesCheckerTest, EachRunAnswersOnceWithWhatItsStagesFound)
{
    const struct {
        const char* what;
        std::function<void(PreRequisitesChecker&)> run;
        PreRequisiteSequence sequence;
        QStringList ids; // besides the filter's
    } cases[] = {
        {"after the selection only the filter runs, whatever folders are known",
         [&](PreRequisitesChecker& checker) {
             checker.PreRequisitesCheckAfterComponentSelection(&variables, &graph, InstallMode::Install, common);
         },
         PreRequisiteSequence::afterComponentSelection,
         {}},
        {"before installing space, permissions and the manifests' signatures are checked too",
         [&](PreRequisitesChecker& checker) {
             // The folder lies below the target that SetUp put on the fake volume, so 4096 fits
             // easily. The size table is what gives the space and permission stages something to
             // check.
             checker.PreRequisitesCheckBeforeInstall(&variables, &graph, InstallMode::Install,
                                                     {{target.Join("product"), 4096}}, common);
         },
         PreRequisiteSequence::beforeInstall,
         {PreRequisiteFreeDiskSpace::Id, PreRequisitePermission::Id, PreRequisiteSignedManifests::Id}},
        {"without folder sizes the two checks have nothing to check; the filter and the signatures' still run",
         [&](PreRequisitesChecker& checker) {
             // With an empty size table the ids of space and permission must be absent from the
             // answer, not present as passed: the key lists are compared exactly.
             checker.PreRequisitesCheckBeforeInstall(&variables, &graph, InstallMode::Install, {}, common);
         },
         PreRequisiteSequence::beforeInstall,
         {PreRequisiteSignedManifests::Id}},
    };
    for (const auto& c : cases) {
        // Set again for each case, since the run before has cleared it and ProbeCleared would then
        // hold whatever this run did.
        variables.SetVariable("Probe", "stale", {}, true);
        PreRequisitesChecker checker(environment);
        QSignalSpy finished(&checker, &PreRequisitesChecker::PreRequisitesCheckFinished);
        c.run(checker);
        // Checker and spy live on this thread, so the signal has been recorded when the call
        // returns and no event loop is needed. It is an ASSERT because finished[0] is read below.
        ASSERT_EQ(finished.count(), 1) << c.what;
        const QStringList filterIds = FilterIds(c.sequence);
        // Without this, the filter and the checker could both miss the custom check and still
        // agree.
        ASSERT_TRUE(filterIds.contains(customId)) << c.what;
        const QStringList expected = Sorted(filterIds + c.ids);
        EXPECT_EQ(SortedKeys(finished[0][0].value<ExecutedPrerequisites>()), expected) << c.what;
        EXPECT_EQ(finished[0][1].value<PreRequisiteSequence>(), c.sequence) << c.what;
        EXPECT_TRUE(ProbeCleared()) << c.what;
    }
}

// Started from a read-only medium, with the folders named as the facade
// hands them over ("[UserHome]/..."): space and permissions are checked where
// the names resolve, not in the working folder.
TEST_F(PreRequisitesCheckerTest, FoldersNamingVariablesAreCheckedWhereTheyResolveNotInTheWorkingFolder)
{
    Testing::TempTree medium;
    Testing::TempTree home;
    const Testing::ReadOnlyFolder readOnly(medium.Path());
    if (!readOnly.IsReadOnly()) {
        GTEST_SKIP() << "no read-only folder can be made here";
    }
    struct WorkingFolder {
        // The initialiser saves the old path before the body changes it. Declared after medium and
        // readOnly, the object is destroyed before them, so the process has left the folder by the
        // time they are cleaned up, also when an ASSERT returns early.
        explicit WorkingFolder(const QString& path) : previous(QDir::currentPath()) { QDir::setCurrent(path); }
        ~WorkingFolder() { QDir::setCurrent(previous); }
        QString previous;
    } workingFolder(medium.Path());
    // The constructor does not look at the result of setCurrent, so the change is confirmed before
    // the test relies on it.
    ASSERT_EQ(QDir::currentPath(), medium.Path());
    // Sends the folders named with [UserHome] into a temporary tree instead of the real home.
    variables.SetVariable("UserHome", home.Path());
    PreRequisitesChecker checker; // the system's volumes
    QSignalSpy finished(&checker, &PreRequisitesChecker::PreRequisitesCheckFinished);
    // Two names resolve below home. The third uses a variable that is never set, so it stays
    // '[NoSuchFolder]/x', a relative path that would otherwise be looked up in the working folder.
    checker.PreRequisitesCheckBeforeInstall(
        &variables, &graph, InstallMode::Install,
        {{"[UserHome]/.local/share/zolva/cache", 4096}, {"[UserHome]/product", 8192}, {"[NoSuchFolder]/x", 1}},
        common);
    ASSERT_EQ(finished.count(), 1);
    const ExecutedPrerequisites results = finished[0][0].value<ExecutedPrerequisites>();
    for (const QString& id : {PreRequisiteFreeDiskSpace::Id, PreRequisitePermission::Id}) {
        ASSERT_TRUE(results.contains(id)) << qPrintable(id);
        // An entry with neither title nor id is a check that ran and found nothing to report. The
        // unresolvable folder leaves both entries blank and shows up in the log alone.
        EXPECT_TRUE(results.value(id).GetTitle().isEmpty() && results.value(id).GetId().GetId().isEmpty())
            << qPrintable(id + ": " + results.value(id).GetDescription());
    }
    EXPECT_TRUE(LevelSince(0, "ERROR").contains(
        "Cannot check the folder '[NoSuchFolder]/x': it is not an absolute path once its variables are resolved "
        "('[NoSuchFolder]/x')."))
        << qPrintable(LevelSince(0, "ERROR").join('\n'));
    EXPECT_TRUE(QDir(medium.Path()).isEmpty());
}

// A null manager still gets an answer for each request, with the sequence asked for, so a caller
// waiting for the signal is not left hanging. The table stays empty even where a valid folder size
// is given.
TEST_F(PreRequisitesCheckerTest, WithoutAManagerBothRunsAnswerOnceWithNothing)
{
    PreRequisitesChecker checker(environment);
    QSignalSpy finished(&checker, &PreRequisitesChecker::PreRequisitesCheckFinished);
    checker.PreRequisitesCheckAfterComponentSelection(nullptr, &graph, InstallMode::Install, common);
    checker.PreRequisitesCheckBeforeInstall(nullptr, &graph, InstallMode::Install, {{target.Path(), 4096}}, common);
    ASSERT_EQ(finished.count(), 2);
    EXPECT_TRUE(finished[0][0].value<ExecutedPrerequisites>().isEmpty());
    EXPECT_EQ(finished[0][1].value<PreRequisiteSequence>(), PreRequisiteSequence::afterComponentSelection);
    EXPECT_TRUE(finished[1][0].value<ExecutedPrerequisites>().isEmpty());
    EXPECT_EQ(finished[1][1].value<PreRequisiteSequence>(), PreRequisiteSequence::beforeInstall);
    // Neither run was given the fixture's manager, so its value must still be the one from SetUp.
    EXPECT_FALSE(ProbeCleared());
}

// A failing free-space check costs only its own entry: the permission check
// and the filter run on, and the answer is sent, whatever was thrown.
TEST_F(PreRequisitesCheckerTest, AFreeSpaceCheckThatThrowsLeavesTheLaterStagesRunning)
{
    // Both exceptions carry the same text, because the log line expected below must be the same
    // for either type.
    const struct {
        const char* what;
        std::function<void()> raise;
    } cases[] = {
        {"core exception", [] { throw Core::CoreException("no mount table"); }},
        {"standard exception", [] { throw std::runtime_error("no mount table"); }},
    };
    for (const auto& c : cases) {
        ThrowingVolumes throwing(c.raise);
        // A copy, so that the fixture's environment keeps its roomy volumes for the FilterIds call
        // below.
        PreRequisiteManager::PreRequisiteEnvironment broken = environment;
        broken.volumes = &throwing;
        PreRequisitesChecker checker(broken);
        QSignalSpy finished(&checker, &PreRequisitesChecker::PreRequisitesCheckFinished);
        // Taken anew in each round: without it the second round would also find the first one's
        // error, and the list of exactly one line would not match.
        const qsizetype mark = Mark();
        checker.PreRequisitesCheckBeforeInstall(&variables, &graph, InstallMode::Install, {{target.Path(), 4096}},
                                                common);
        ASSERT_EQ(finished.count(), 1) << c.what;
        // Of the three separate stages only the free-space id is missing, as its check threw
        // before it had a result.
        const QStringList expected = Sorted(FilterIds(PreRequisiteSequence::beforeInstall)
                                            << PreRequisitePermission::Id << PreRequisiteSignedManifests::Id);
        EXPECT_EQ(SortedKeys(finished[0][0].value<ExecutedPrerequisites>()), expected) << c.what;
        // (The memory graph's manifests have no files: the signature stage
        // logs its own refusals.)
        EXPECT_EQ(LevelSince(mark, "ERROR").filter("Exception occured"),
                  QStringList{"Exception occured during execution of free disk space prerequisite: 'no mount table'"})
            << c.what;
    }
}

// A run called off (a termination signal, an abandoned run) before the
// checks or while the free disk space is checked: the checks end there with
// the one called-off answer, no result; the later stages do not run, nor
// does the space check (and its test file) when the run was called off
// first. Called off for the rest of the process, so each in a child.
TEST_F(PreRequisitesCheckerTest, ARunCalledOffEndsTheChecksWhereTheyStand)
{
    const struct {
        const char* what;
        bool first; // called off before the checks, or as the volume is asked
    } cases[] = {{"before the checks", true}, {"during the free disk space check", false}};
    // The child reports through its exit status alone, so three findings are packed as bits: 6,
    // for example, is 2 | 4, a later stage that ran and a volume question that went against the
    // case. Only 0 passes.
    for (const auto& c : cases) {
        EXPECT_EXIT(
            {
                int asked = 0;
                ThrowingVolumes callingOff([&] {
                    // The count feeds bit 4: asked > 0 must differ from c.first, so no question
                    // may come when the run was called off beforehand, and at least one when it is
                    // called off here.
                    ++asked;
                    // Nothing is thrown here, so the volume question is answered normally and the
                    // checker has to notice the call-off by itself.
                    PayloadCopiesAhead::OfThisRun().Abandon();
                });
                PreRequisiteManager::PreRequisiteEnvironment calledOff = environment;
                calledOff.volumes = &callingOff;
                PreRequisitesChecker checker(calledOff);
                QSignalSpy finished(&checker, &PreRequisitesChecker::PreRequisitesCheckFinished);
                QSignalSpy ended(&checker, &PreRequisitesChecker::PreRequisitesCheckCalledOff);
                if (c.first) {
                    PayloadCopiesAhead::OfThisRun().Abandon();
                }
                const qsizetype mark = Mark();
                checker.PreRequisitesCheckBeforeInstall(&variables, &graph, InstallMode::Install,
                                                        {{target.Path(), 4096}}, common);
                const bool laterStagesRan = !LinesSince(mark).filter("[PreRequisitePermission]").isEmpty() ||
                                            !LinesSince(mark).filter("[PreRequisiteSignedManifests]").isEmpty();
                const bool answeredOnce = ended.count() == 1 && finished.count() == 0 &&
                                          ended[0][0].value<PreRequisiteSequence>() ==
                                              PreRequisiteSequence::beforeInstall;
                ::_exit((answeredOnce ? 0 : 1) | (laterStagesRan ? 2 : 0) | ((asked > 0) != c.first ? 0 : 4));
            },
            ::testing::ExitedWithCode(0), "")
            << c.what << " (exit 1: not the one called-off answer, 2: a later stage ran, 4: the volume was "
            << (c.first ? "asked" : "not asked") << ")";
    }
}

// A filter that throws what it does not handle itself (a standard
// exception out of a manifest load) ends its stage only: the line is
// logged, the earlier stages' entries stay and the answer is sent.
TEST_F(PreRequisitesCheckerTest, AFilterThatThrowsIsLoggedAndTheRunStillAnswers)
{
    package.Source("P").onLoad = [] { throw std::runtime_error("the disk is gone"); };
    const struct {
        const char* what;
        std::function<void(PreRequisitesChecker&)> run;
        // The complete list this time: FilterIds cannot help, because the filter run directly
        // would throw the same exception into the test. After the selection the filter is the only
        // stage, so nothing is left; before installing, three entries are.
        QStringList ids;
    } cases[] = {
        {"after the selection",
         [&](PreRequisitesChecker& checker) {
             checker.PreRequisitesCheckAfterComponentSelection(&variables, &graph, InstallMode::Install, common);
         },
         {}},
        {"before installing",
         [&](PreRequisitesChecker& checker) {
             checker.PreRequisitesCheckBeforeInstall(&variables, &graph, InstallMode::Install, {{target.Path(), 4096}},
                                                     common);
         },
         {PreRequisiteFreeDiskSpace::Id, PreRequisitePermission::Id, PreRequisiteSignedManifests::Id}},
    };
    for (const auto& c : cases) {
        PreRequisitesChecker checker(environment);
        QSignalSpy finished(&checker, &PreRequisitesChecker::PreRequisitesCheckFinished);
        const qsizetype mark = Mark();
        c.run(checker);
        ASSERT_EQ(finished.count(), 1) << c.what;
        EXPECT_EQ(SortedKeys(finished[0][0].value<ExecutedPrerequisites>()), Sorted(c.ids)) << c.what;
        // Comparing whole lists also demands that the failure is logged once, not repeated.
        EXPECT_EQ(LevelSince(mark, "ERROR").filter("Exception occured"),
                  QStringList{"Exception occured during execution of prerequisites filter: 'the disk is gone'"})
            << c.what;
    }
}

// The checker on its own thread, as the facade drives it.
class Facade : public QObject {
    Q_OBJECT
signals:
    // The manager and the graph cross to the worker as pointers, so both threads see the same
    // objects; the common block is passed by value and a queued call carries its own copy.
    void PreRequisitesCheckAfterComponentSelection(ZolvaInstaller::MetaVariables::MetaVariablesManager* manager,
                                                   ZolvaInstaller::InstallClient::ComponentGraph* graph,
                                                   ZolvaInstaller::Core::InstallMode mode,
                                                   ZolvaInstaller::DataModel::PreRequisites common);
    void PreRequisitesCheckBeforeInstall(ZolvaInstaller::MetaVariables::MetaVariablesManager* manager,
                                         ZolvaInstaller::InstallClient::ComponentGraph* graph,
                                         ZolvaInstaller::Core::InstallMode mode, QHash<QString, qint64> sizes,
                                         ZolvaInstaller::DataModel::PreRequisites common);
    // Connected signal to signal, it brings the checker's answers over to the thread of the
    // facade, where the spy records them.
    void ResultsArrived(const ZolvaInstaller::PreRequisiteManager::ExecutedPrerequisites& results,
                        ZolvaInstaller::DataModel::PreRequisiteSequence sequence);
};

// Three different requests are queued at once: one whose space check throws, one after the
// selection and one without a manager. Each leaves a recognisable answer, so a lost, doubled or
// reordered one shows.
TEST_F(PreRequisitesCheckerTest, OnAWorkerThreadEveryQueuedRequestGetsItsOneAnswerInOrder)
{
    ThrowingVolumes throwing([] { throw std::runtime_error("no mount table"); });
    PreRequisiteManager::PreRequisiteEnvironment broken = environment;
    broken.volumes = &throwing;
    QThread worker;
    // Created without a parent, since moveToThread refuses an object that has one; the connection
    // to finished below takes over its deletion.
    auto* checker = new PreRequisitesChecker(broken);
    checker->moveToThread(&worker);
    // Deferred deletions are still carried out after finished is emitted, so the checker is
    // destroyed on its own thread as the worker ends.
    QObject::connect(&worker, &QThread::finished, checker, &QObject::deleteLater);
    Facade facade;
    // An automatic connection is decided at the emit: the checker belongs to the worker by then,
    // so the call is queued and not run on this thread.
    QObject::connect(&facade, &Facade::PreRequisitesCheckAfterComponentSelection, checker,
                     &PreRequisitesChecker::PreRequisitesCheckAfterComponentSelection);
    QObject::connect(&facade, &Facade::PreRequisitesCheckBeforeInstall, checker,
                     &PreRequisitesChecker::PreRequisitesCheckBeforeInstall);
    QObject::connect(checker, &PreRequisitesChecker::PreRequisitesCheckFinished, &facade, &Facade::ResultsArrived);
    QSignalSpy arrived(&facade, &Facade::ResultsArrived);
    worker.start();

    emit facade.PreRequisitesCheckBeforeInstall(&variables, &graph, InstallMode::Install, {{target.Path(), 4096}},
                                                common);
    emit facade.PreRequisitesCheckAfterComponentSelection(&variables, &graph, InstallMode::Install, common);
    emit facade.PreRequisitesCheckBeforeInstall(nullptr, &graph, InstallMode::Install, {}, common);
    // One wait may bring in several answers, so the count is tested before each further one. With
    // at most three waits, a missing answer ends in a failed count below and not in an endless
    // loop.
    for (int round = 0; round < 3 && arrived.count() < 3; ++round) {
        arrived.wait();
    }
    // Nothing more is on its way once the worker has handled every request.
    QMetaObject::invokeMethod(
        checker, [] {}, Qt::BlockingQueuedConnection);
    // A surplus answer would be posted to this thread by now; delivering it here makes the count
    // of 3 below rule out a fourth.
    QCoreApplication::sendPostedEvents();
    worker.quit();
    // The expectations below run the filter on the same graph and variables, so the worker must
    // have stopped using them first.
    ASSERT_TRUE(worker.wait());

    ASSERT_EQ(arrived.count(), 3);
    EXPECT_EQ(SortedKeys(arrived[0][0].value<ExecutedPrerequisites>()),
              Sorted(FilterIds(PreRequisiteSequence::beforeInstall)
                     << PreRequisitePermission::Id << PreRequisiteSignedManifests::Id));
    EXPECT_EQ(arrived[0][1].value<PreRequisiteSequence>(), PreRequisiteSequence::beforeInstall);
    EXPECT_EQ(SortedKeys(arrived[1][0].value<ExecutedPrerequisites>()),
              FilterIds(PreRequisiteSequence::afterComponentSelection));
    EXPECT_EQ(arrived[1][1].value<PreRequisiteSequence>(), PreRequisiteSequence::afterComponentSelection);
    EXPECT_TRUE(arrived[2][0].value<ExecutedPrerequisites>().isEmpty());
    EXPECT_EQ(arrived[2][1].value<PreRequisiteSequence>(), PreRequisiteSequence::beforeInstall);
}

} // namespace
} // namespace ZolvaInstaller::InstallClient

#include "prerequisites_checker_test.moc"
