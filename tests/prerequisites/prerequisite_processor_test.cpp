/*
 * Checks how PreRequisiteProcessor turns a block of declared checks, or an installation condition,
 * into a map of results keyed by id. ProcessorTest supplies the surroundings: a lock in a
 * temporary runtime folder, a process list under the test's control and a payload folder, which
 * its Run hands over together with mode, sequence and results held from earlier runs. The tests
 * judge the returned map and the log lines written since a mark; a begin line in the log tells a
 * check that ran from a held result that was reused. InstallConditionTest shares these
 * surroundings but calls the overload for conditions, which takes no payload list.
 */
#include "prerequisites/prerequisite_processor.h"

#include "core/core_exception.h"
#include "core/utils/single_instance.h"

#include "fake_component_node.h"
#include "payload_folder.h"
#include "prerequisite_test_support.h"
#include "tests/support/environment_guard.h"
#include "tests/support/temp_tree.h"

#include <QRegularExpression>

#include <memory>

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::PreRequisiteManager;
using namespace ZolvaInstaller::Testing;

namespace {

const QString otherInstall = "require-no-other-install";
const QString otherZolvaInstall = "require-no-other-zolva-install";

class ProcessorTest : public PrerequisiteTest {
protected:
    void SetUp() override
    {
        PrerequisiteTest::SetUp();
        // Set before the lock is created, so that the lock cannot end up in the real runtime
        // folder of the user running the tests.
        environmentGuard.Set("XDG_RUNTIME_DIR", runtime.Path().toUtf8());
        lock = std::make_unique<Core::Utils::SingleInstance>(".installer_lock_file");
        environment.installerLock = lock.get();
        // Reads the member at call time, so a test can fill `processes` after SetUp, and counts
        // each call for the test of the shared list.
        environment.processes = [this] {
            ++processLists;
            return processes;
        };
        variables.SetVariable("Payload", payload.folder);
    }

    // Passes the payload list as it is at the time of the call, so a test that replaces
    // payload.payloads changes what the next run sees.
    ExecutedPrerequisites Run(const DataModel::PreRequisites& block, PreRequisiteSequence sequence,
                              const ExecutedPrerequisites& cache = {}, InstallMode mode = InstallMode::Install)
    {
        return PreRequisiteProcessor::ExecutePreRequisites(block, payload.payloads, variables, mode, sequence, cache,
                                                           environment);
    }

    // How often a kind wrote its begin line since `mark`.
    int Began(qsizetype mark, const QString& beginLine) const { return int(CheckLines(mark).filter(beginLine).size()); }

    // The order of these members matters: they are destroyed from the last to the first, so the
    // environment with its raw lock pointer goes before the lock, and the lock goes before the
    // variable is restored and the folder removed.
    TempTree runtime;
    EnvironmentGuard environmentGuard;
    std::unique_ptr<Core::Utils::SingleInstance> lock;
    PreRequisiteEnvironment environment;
    QList<Core::Platform::RunningProcess> processes;
    int processLists = 0;
    PayloadFolder payload;
};

TEST_F(ProcessorTest, AnEmptyBlockGivesTheTwoNoOtherInstallEntries)
{
    EXPECT_EQ(Describe(Run({}, PreRequisiteSequence::afterLoading)),
              (QStringList{otherInstall + ": pass", otherZolvaInstall + ": pass"}));
    const qsizetype mark = Mark();
    // At these two sequences an empty block yields no entries at all, not even passes. The
    // unchanged log shows for installCondition that no check was started either.
    EXPECT_TRUE(Run({}, PreRequisiteSequence::installCondition).isEmpty());
    EXPECT_TRUE(CheckLines(mark).isEmpty());
    EXPECT_TRUE(Run({}, PreRequisiteSequence::afterComponentSelection).isEmpty());
}

TEST_F(ProcessorTest, AHeldResultComesBackWithItsNodesAndItsKindDoesNotRun)
{
    InstallClient::GraphNode<InstallClient::ComponentData> node;
    PreRequisiteResult held(DataModel::PreRequisiteId(otherInstall, PreRequisiteType::criticalRetry), "held", "d");
    held.PushBackComponentNode(&node);
    const qsizetype mark = Mark();
    // The held map has an entry for only one of the two ids. The processor decides per id, so the
    // other check still begins once and passes.
    const ExecutedPrerequisites results = Run({}, PreRequisiteSequence::beforeInstall, {{otherInstall, held}});
    EXPECT_EQ(results.value(otherInstall).GetTitle(), "held");
    // Nodes are compared by address: the result must come back with the very node that was put in,
    // not just with an equal title.
    EXPECT_EQ(results.value(otherInstall).GetComponentNodes(), QList<PreRequisiteResult::ComponentNode*>{&node});
    EXPECT_TRUE(results.value(otherZolvaInstall).IsEmpty());
    EXPECT_EQ(Began(mark, "begin [PreRequisiteRequireNoOtherInstall]"), 0);
    EXPECT_EQ(Began(mark, "begin [PreRequisiteRequireNoOtherZolvaInstall]"), 1);
}

TEST_F(ProcessorTest, ALaterStepWinsARepeatedId)
{
    // A custom check that declares the id of the no-other-install step.
    DataModel::CustomPreRequisite custom;
    custom.PushBackPreRequisiteId(otherInstall, PreRequisiteType::critical);
    custom.PushBackExecuteAtMode(InstallMode::Install);
    custom.PushBackExecuteAtSequence(PreRequisiteSequence::beforeInstall);
    custom.SetFileName(payload.AddScript("fails.sh", "echo require-no-other-install\n"));
    DataModel::PreRequisites block;
    block.PushBackCustomPreRequisite(custom);
    const qsizetype mark = Mark();
    const ExecutedPrerequisites results = Run(block, PreRequisiteSequence::beforeInstall);
    // The final map would look the same if the custom check had never run, so the log has to prove
    // that it ran and failed before its entry was replaced.
    EXPECT_TRUE(CheckLines(mark).contains("MESSAGE Check for id = [require-no-other-install] failed"));
    EXPECT_TRUE(results.value(otherInstall).IsEmpty()) << "the no-other-install step replaced the custom failure";
}

TEST_F(ProcessorTest, AThrowingStepIsLoggedAndTheOthersRun)
{
    DataModel::PreRequisites block;
    block.PushBackBlockingProcess(BlockingEntry("tool", "/opt/tool"));
    // Replaces the counting function from SetUp, so the blocking process check fails as soon as it
    // asks for the list.
    environment.processes = []() -> QList<Core::Platform::RunningProcess> {
        throw Core::CoreException("the process list cannot be read");
    };
    const qsizetype mark = Mark();
    const ExecutedPrerequisites results = Run(block, PreRequisiteSequence::beforeInstall);
    EXPECT_EQ(LevelSince(mark, "ERROR"),
              QStringList{"<PreRequisiteProcessor> exception occured during blocking process check: "
                          "'the process list cannot be read'"});
    // The step that threw leaves no entry, neither a pass nor a failure; the error line in the log
    // is its only trace.
    EXPECT_EQ(Describe(results), (QStringList{otherInstall + ": pass", otherZolvaInstall + ": pass"}));
}

TEST_F(ProcessorTest, AnIdWithVariablesIsResolvedOnceForLookupRunAndOutput)
{
    const QString folder = runtime.Path();
    processes = {{42, folder + "/tool"}};
    variables.SetVariable("ToolFolder", folder);
    DataModel::PreRequisites block;
    block.PushBackBlockingProcess(BlockingEntry("tool", "[ToolFolder]"));
    // The id is built from the resolved folder and the name: with the folder /tmp/x it reads
    // "blocking-process-/tmp/x-tool". Process 42 runs from exactly that path, so the entry is a
    // failure.
    const QString key = "blocking-process-" + folder + "-tool";

    ExecutedPrerequisites first = Run(block, PreRequisiteSequence::beforeInstall);
    ASSERT_TRUE(first.contains(key));
    EXPECT_FALSE(first.contains("blocking-process-[ToolFolder]-tool"));
    EXPECT_EQ(first.value(key).GetId().GetId(), key);
    EXPECT_EQ(first.value(key).GetId().GetType(), PreRequisiteType::criticalRetry);

    // The next node of the same pass holds the result: the check is not run
    // again and no second entry under the unresolved id appears.
    first.remove(otherInstall);
    first.remove(otherZolvaInstall);
    const qsizetype mark = Mark();
    const ExecutedPrerequisites second = Run(block, PreRequisiteSequence::beforeInstall, first);
    EXPECT_EQ(Began(mark, "begin [PreRequisiteBlockingProcess]"), 0);
    // After the two removals `first` holds only the blocking entry, so this also demands that the
    // second run returns exactly one such entry.
    EXPECT_EQ(Describe(second).filter("blocking-process"), Describe(first));
}

TEST_F(ProcessorTest, AHeldResultMadeWithOtherInputsDoesNotStand)
{
    // Two nodes whose custom check has the same ids but another program (the
    // payload folder differs per component).
    const QString program = payload.AddScript("check.sh", "echo id-a\n");
    DataModel::CustomPreRequisite custom;
    custom.PushBackPreRequisiteId("id-a", PreRequisiteType::critical);
    custom.PushBackExecuteAtMode(InstallMode::Install);
    custom.PushBackExecuteAtSequence(PreRequisiteSequence::afterComponentSelection);
    // The variable is resolved on each run, so the same block can point to another program later
    // without being changed.
    custom.SetFileName("[Payload]/check.sh");
    DataModel::PreRequisites block;
    block.PushBackCustomPreRequisite(custom);

    const ExecutedPrerequisites first = Run(block, PreRequisiteSequence::afterComponentSelection);
    ASSERT_EQ(first.value("id-a").GetTitle(), "[id-a Title]");

    qsizetype mark = Mark();
    Run(block, PreRequisiteSequence::afterComponentSelection, first);
    EXPECT_EQ(Began(mark, "Custom preRequisite begin"), 0) << "same program: the held result stands";

    PayloadFolder other;
    other.AddScript("check.sh", "echo\n");
    // List and variable have to change together: the list carries the SHA-256 of the new script,
    // and the variable leads to the folder that holds it.
    payload.payloads = other.payloads;
    variables.SetVariable("Payload", other.folder);
    mark = Mark();
    const ExecutedPrerequisites second = Run(block, PreRequisiteSequence::afterComponentSelection, first);
    EXPECT_EQ(Began(mark, "Custom preRequisite begin"), 1) << "another program: the check runs for this node";
    // The held failure was passed in again, yet it must not reappear. The new script prints just
    // an empty line, which names no failing id.
    EXPECT_FALSE(second.contains("id-a")) << "and this node's program finds nothing failing";
}

TEST_F(ProcessorTest, BlockingEntriesOfOneRunShareOneProcessList)
{
    DataModel::PreRequisites block;
    for (const char* name : {"a", "b", "c"}) {
        block.PushBackBlockingProcess(BlockingEntry(name, "/opt"));
    }
    Run(block, PreRequisiteSequence::beforeInstall);
    // Three entries ask for processes but the list is fetched once. The second run fetches it
    // again, making 2, and without sharing each of the three entries fetches its own, making 2 + 3
    // = 5.
    EXPECT_EQ(processLists, 1);
    Run(block, PreRequisiteSequence::beforeInstall);
    EXPECT_EQ(processLists, 2) << "a new run lists anew";
    environment.shareProcessList = false;
    Run(block, PreRequisiteSequence::beforeInstall);
    EXPECT_EQ(processLists, 5);
}

TEST_F(ProcessorTest, EachBlockingEntryIsGuardedOnItsOwn)
{
    environment.processes = []() -> QList<Core::Platform::RunningProcess> {
        throw Core::CoreException("the process list cannot be read");
    };
    DataModel::PreRequisites block;
    block.PushBackBlockingProcess(BlockingEntry("a", "/opt"));
    block.PushBackBlockingProcess(BlockingEntry("b", "[Unset]"));
    block.PushBackBlockingProcess(BlockingEntry("c", "/opt"));
    const qsizetype mark = Mark();
    const ExecutedPrerequisites results = Run(block, PreRequisiteSequence::beforeInstall);
    const QString line = "<PreRequisiteProcessor> exception occured during blocking process check: 'the process list "
                         "cannot be read'";
    // Two equal lines for three entries: "a" and "c" each ask for the list and fail, so the
    // exception of "a" did not stop the entries after it. "b" has a folder variable that is not
    // set and never needs the list.
    EXPECT_EQ(LevelSince(mark, "ERROR"), (QStringList{line, line}));
    // The entry that needs no list passes; the steps after the entries run.
    EXPECT_EQ(Describe(results),
              (QStringList{"blocking-process-[Unset]-b: pass", otherInstall + ": pass", otherZolvaInstall + ": pass"}));
}

class InstallConditionTest : public ProcessorTest {
protected:
    // Hides the Run of ProcessorTest, so within these tests the plain name always means the
    // overload for conditions.
    ExecutedPrerequisites Run(const DataModel::InstallationCondition& condition, InstallMode mode)
    {
        return PreRequisiteProcessor::ExecutePreRequisites(condition, variables, mode, {}, environment);
    }
};

TEST_F(InstallConditionTest, WhatRunsByMode)
{
    DataModel::InstallationCondition condition;
    condition.SetRequireAdminRights(true);
    condition.PushBackSupportedHostArchitecture(DataModel::HostArchitecture::x86);
    DataModel::OperatingSystemDefinition debian;
    debian.SetOperatingSystem("debian");
    // The bracket includes 11 and the parenthesis excludes 13, so the version 12 set below lies
    // inside the range and the system check passes.
    debian.SetVersion("[11,13)");
    DataModel::SupportedOperatingSystem rule;
    rule.PushBackSupportedOperatingSystem(debian);
    condition.SetSupportedOperatingSystem(rule);
    variables.SetVariable("OperatingSystemType", "Linux");
    variables.SetVariable("OperatingSystemFamily", "Debian GNU/Linux");
    variables.SetVariable("OperatingSystemVersion", "12");
    condition.SetExpression("true");
    // Differs from the only supported architecture, x86, so that check is the one that fails in
    // this test.
    variables.SetVariable("HostArchitecture", "x64");
    // The entry for the expression has a generated UUID in braces as its key, so it can be matched
    // only by its shape.
    const QRegularExpression braced("^\\{[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\}: pass$");

    // Removing and downloading evaluate nothing, although each part of the condition is filled in.
    EXPECT_TRUE(Run(condition, InstallMode::Remove).isEmpty());
    EXPECT_TRUE(Run(condition, InstallMode::Download).isEmpty());

    const QStringList repair = Describe(Run(condition, InstallMode::Repair));
    // Repairing keeps only the admin rights and the expression; operating system and architecture
    // are left out, although the architecture would fail.
    ASSERT_EQ(repair.size(), 2) << repair.join('\n').toStdString();
    EXPECT_EQ(repair[0], "require-admin-rights: pass");
    EXPECT_TRUE(braced.match(repair[1]).hasMatch()) << repair[1].toStdString();

    const QStringList install = Describe(Run(condition, InstallMode::Install));
    // Installing adds the operating system and the architecture to the two entries of a repair,
    // which makes four.
    EXPECT_EQ(install.size(), 4);
    EXPECT_TRUE(install.contains("critical.Supported.Debian-[11,13): pass"));
    EXPECT_TRUE(install.contains("supportedHostArchitecture.x86: supportedHostArchitecture.x86/0 "
                                 "[PreRequisiteSupportedHostArchitectureTitle] | "
                                 "[PreRequisiteSupportedHostArchitectureDescription]"));
}

TEST_F(InstallConditionTest, AFalseExpressionIsACriticalEntryUnderANewKeyEachCall)
{
    DataModel::InstallationCondition condition;
    // The variable is not set, so the comparison with 'yes' is false.
    condition.SetExpression("[Missing] == 'yes'");
    const ExecutedPrerequisites first = Run(condition, InstallMode::Install);
    const ExecutedPrerequisites second = Run(condition, InstallMode::ConsoleWriter);
    ASSERT_EQ(first.size(), 1);
    ASSERT_EQ(second.size(), 1);
    const QString key = first.keys().first();
    // Since the key is new on each call, code that looks for this failure cannot find it by a
    // known id and has to go through the entries.
    EXPECT_NE(key, second.keys().first());
    const PreRequisiteResult failure = first.value(key);
    EXPECT_EQ(failure.GetId().GetId(), key);
    EXPECT_EQ(failure.GetId().GetType(), PreRequisiteType::critical);
    EXPECT_TRUE(failure.GetTitle().isNull());
    EXPECT_TRUE(failure.GetDescription().isNull());
    // The failure has no texts but still does not count as empty. Code that judged by title or
    // description would mistake it for a pass.
    EXPECT_FALSE(failure.IsEmpty());

    // Without an expression there is nothing to evaluate, and the map stays empty instead of
    // getting a passing entry.
    condition.SetExpression(QString());
    EXPECT_TRUE(Run(condition, InstallMode::Install).isEmpty());
}

} // namespace
