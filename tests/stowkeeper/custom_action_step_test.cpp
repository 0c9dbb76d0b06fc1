// The custom-action steps: which custom actions of a package each step runs,
// the deferred records they keep in the session for the completing run, and
// the checks that run refuses altered records with.
#include "stowkeeper/sequence/custom_action_step.h"

#include "core/core_constants.h"
#include "core/core_exception.h"
#include "core/sequence/execution_sequence.h"
#include "database/session.h"
#include "datamodel/actions/deferred_custom_action.h"
#include "datamodel/package/unified_package_manifest.h"
#include "metavariables/meta_variables_manager.h"
#include "stowkeeper/customactions/i_custom_action.h"
#include "stowkeeper/data_manager.h"
#include "stowkeeper/installunits/scratch_folder.h"
#include "tests/support/log_test_support.h"
#include "tests/support/test_package.h"
#include "tests/support/test_signer.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Testing;
using Stowkeeper::DataManager;
using Stowkeeper::RealAction;
using Stowkeeper::Sequence::CustomActionStep;
using Stowkeeper::Sequence::CustomActionType;
using Stowkeeper::Sequence::PostRemoveCustomActionStep;

namespace {

// Builds small signed packages and runs CustomActionStep on them through a data manager.
// Constructing a step already selects the actions, evaluates their conditions and, in the
// completing run, checks the recorded ones against the manifest; Execute runs what was selected.
// Deferred actions travel from one run to the next through the session file, which is saved when
// the data manager ends, so the tests put each run in a scope of its own. Scripts that append to a
// marker file show what ran, in which order and in which folder.
const QString sessionId = "zolva.session.test";

// Keeps the order of the actions, so comparing two lists checks the order of execution as well as
// the selection.
QStringList Ids(const std::vector<std::unique_ptr<StowkeeperCommon::ICustomAction>>& actions)
{
    QStringList ids;
    for (const auto& action : actions) {
        ids.append(action->GetId());
    }
    return ids;
}

// A step that fails, so the sequence rolls back what ran before it.
class FailingStep : public Stowkeeper::Sequence::BaseSequenceStep {
public:
    using BaseSequenceStep::BaseSequenceStep;
    void Execute() override { throw Core::CoreException("a later step failed"); }
    void Rollback() override {}
};

// Keeps the package's files, the logs and the session in separate trees. They outlive the data
// managers a test creates, so one test can play both the run that records an action and the run
// that completes it.
class CustomActionStepTest : public MainLogTest {
protected:
    void SetUp() override
    {
        MainLogTest::SetUp();
        // The packages carry signatures made for the tests, which have to be accepted before a
        // manifest can be loaded or confirmed.
        TrustTestRoot();
    }

    // A script payload that appends its name, its arguments (one per line, in
    // brackets) and its working folder to the marker file, then exits with `code`.
    TestPayload Recorder(const QString& name, int code = 0, bool cache = false) const
    {
        // The braces send the output of the whole group to the marker with one redirection. Called
        // with "x", a script a.sh leaves "a.sh in <folder>" and then "[x]". It records itself
        // before it exits, so failing scripts show up as well.
        TestPayload payload = TestPayload::Script(
            name, "{ echo \"" + name.toUtf8() + " in $(pwd)\"; for a in \"$@\"; do echo \"[$a]\"; done; } >> '" +
                      marker.toUtf8() + "'\nexit " + QByteArray::number(code) + "\n");
        payload.cache = cache;
        return payload;
    }

    static TestCustomAction Action(const QString& id, const QString& type, const QString& script,
                                   const QStringList& parameters = {}, bool deferred = false)
    {
        TestCustomAction action;
        action.id = id;
        action.executionType = type;
        // The file is named through the payload variable, so the path that results depends on the
        // folder the step resolves it to: the package's own, or that of the copies kept after a
        // remove.
        action.fileName = "[Payload]/" + script;
        action.parameters = parameters;
        action.deferred = deferred;
        return action;
    }

    // Has to be called before Manager for an operation and before the folder helpers, as they read
    // the package without checking that there is one.
    void Build(const QList<TestPayload>& payloads, const QList<TestCustomAction>& customActions)
    {
        TestPackageDescription description;
        TestUnifiedPackage unit;
        unit.id = "zolva.tool";
        unit.payloads = payloads;
        unit.customActions = customActions;
        description.packages = {unit};
        package.emplace(description);
    }

    // A data manager for the package as the processor fills it; a completing
    // run has no package of its own.
    std::unique_ptr<DataManager> Manager(RealAction realAction, bool withSession = true,
                                         const QString& manifestPath = {}) const
    {
        auto data = std::make_unique<DataManager>();
        data->globalVariables->SetVariable("log-dir", QDir::toNativeSeparators(logs.Path()));
        // Leaving out the session is how the tests reach the error about a missing session
        // identifier.
        if (withSession) {
            data->InitSession(sessionId, sessionFolder.Path());
        }
        // A completing run gets neither a manifest nor an installation folder, so all it knows
        // about an action must come from the session records and the manifest they point to.
        if (realAction != RealAction::CompleteSession) {
            data->LoadUnifiedPackageManifest(manifestPath.isEmpty() ? package->ManifestPath("zolva.tool")
                                                                    : manifestPath);
            data->SetInstallDir("zolva.dir", installDir);
        }
        // The kind of run must be set before a step is constructed, because the constructor
        // already selects by it.
        data->realAction = realAction;
        return data;
    }

    // Runs the post step of `realAction` to its end, which records the
    // deferred actions in the session file.
    void RecordDeferred(RealAction realAction, const QString& manifestPath = {})
    {
        // The manager ends with this function and saves the session then, so the file is complete
        // for the caller. The step points to the manager, so it is declared after it and destroyed
        // before it.
        auto data = Manager(realAction, true, manifestPath);
        CustomActionStep step(data.get(), "PostStep", CustomActionType::Post);
        step.Execute();
    }

    QString SessionFile() const { return QDir(sessionFolder.Path()).filePath(sessionId + ",v=1.0.json"); }

    QString Marker() const { return IsPresent(marker) ? QString::fromUtf8(ReadFile(marker)) : QString(); }
    QString PayloadFolder() const { return package->UnifiedPackageFolder("zolva.tool"); }
    // A remove keeps its copies below the log folder, in a folder named after the package's object
    // id.
    QString CopyFolder() const { return QDir(logs.Path()).filePath(package->ObjectId("zolva.tool")); }

    TempTree files;
    TempTree logs;
    TempTree sessionFolder;
    const QString marker = files.Join("marker");
    const QString installDir = files.MakeDir("install");
    // Optional because each test describes its own package, which is made only when Build is
    // called.
    std::optional<TestPackage> package;
};

TEST_F(CustomActionStepTest, EachStepTakesTheActionsOfItsPlace)
{
    // Immediate actions cover all four places, and each post place has a deferred one beside its
    // immediate one. All share one script, since this test only looks at the selection and never
    // runs it.
    Build({Recorder("a.sh")},
          {Action("pre.install", "pre-install", "a.sh"), Action("post.install", "post-install", "a.sh"),
           Action("post.deferred", "post-install", "a.sh", {}, true), Action("pre.remove", "pre-remove", "a.sh"),
           Action("post.remove", "post-remove", "a.sh"),
           Action("post.remove.deferred", "post-remove", "a.sh", {}, true)});
    // An install is undone in mirror order: the pre step rolls back with the post-remove actions
    // and the post step with the pre-remove ones. Repair and remove have no actions for a
    // rollback.
    const struct Case {
        const char* name;
        RealAction realAction;
        CustomActionType type;
        QStringList actions;
        QStringList rollbackActions;
        QStringList deferred;
    } cases[] = {
        // A rollback runs the remove actions, deferred or not.
        {"install, pre",
         RealAction::Install,
         CustomActionType::Pre,
         {"pre.install"},
         {"post.remove", "post.remove.deferred"},
         {}},
        {"install, post",
         RealAction::Install,
         CustomActionType::Post,
         {"post.install"},
         {"pre.remove"},
         {"post.deferred"}},
        {"repair, pre", RealAction::Repair, CustomActionType::Pre, {"pre.install"}, {}, {}},
        {"repair, post", RealAction::Repair, CustomActionType::Post, {"post.install"}, {}, {"post.deferred"}},
        {"remove, pre", RealAction::Remove, CustomActionType::Pre, {"pre.remove"}, {}, {}},
        {"remove, post", RealAction::Remove, CustomActionType::Post, {"post.remove"}, {}, {"post.remove.deferred"}},
        {"register only", RealAction::RegisterOnly, CustomActionType::Post, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto data = Manager(c.realAction);
        CustomActionStep step(data.get(), "Step", c.type);
        EXPECT_EQ(Ids(step.GetActions()), c.actions);
        EXPECT_EQ(Ids(step.GetRollbackActions()), c.rollbackActions);
        QStringList deferred;
        // Deferred actions are kept as descriptions and not as runnable actions, since this run
        // only records them.
        for (const DataModel::CustomAction& action : step.GetDeferredActions()) {
            deferred.append(action.GetId());
        }
        EXPECT_EQ(deferred, c.deferred);
        EXPECT_TRUE(step.IsRollbackOnFailure());
        EXPECT_FALSE(step.IsFailOnIgnoredRollback());
        // Selection writes nothing: the records wait until the step has run.
        EXPECT_TRUE(data->session->GetDeferredCustomActions().isEmpty());
    }
    // Registering only is no operation with actions of its own: the step stays empty and says so
    // in the log instead of throwing.
    EXPECT_TRUE(Logged().contains("<CustomAction> Unknown real action."));
}

TEST_F(CustomActionStepTest, ConditionsAreEvaluatedForEveryActionByEveryStep)
{
    // The three conditions cover the three outcomes: one is false, one cannot be parsed and one
    // holds. Only the action whose condition holds is kept, and the broken one is dropped without
    // an exception.
    TestCustomAction skipped = Action("pre.skipped", "pre-install", "a.sh");
    skipped.condition = "[InstallDir] == 'elsewhere'";
    TestCustomAction broken = Action("post.broken", "post-install", "a.sh");
    broken.condition = "[InstallDir] == (((";
    TestCustomAction holds = Action("post.holds", "post-install", "a.sh");
    holds.condition = "'[InstallDir]' != ''";
    Build({Recorder("a.sh")}, {skipped, broken, holds});
    const auto data = Manager(RealAction::Install);
    CustomActionStep pre(data.get(), "PreInstallCustomAction", CustomActionType::Pre);
    CustomActionStep post(data.get(), "PostInstallCustomAction", CustomActionType::Post);
    EXPECT_TRUE(Ids(pre.GetActions()).isEmpty());
    EXPECT_EQ(Ids(post.GetActions()), QStringList{"post.holds"});
    const QStringList lines = Logged();
    // The count is 2 because each of the two steps evaluates the conditions of the whole list
    // before it picks its own place. The post step thus reports the skipped pre-install action
    // once more.
    EXPECT_EQ(lines.count("<CustomActionHandler> The Custom Action 'pre.skipped' was skipped due to false execution "
                          "condition"),
              2);
    EXPECT_EQ(
        lines.count("<CustomActionHandler> The Custom Action 'post.broken' was failed to evaluate execution condition"),
        2);
}

TEST_F(CustomActionStepTest, ActionsRunInOrderAndAFailureStopsTheRest)
{
    Build({Recorder("a.sh"), Recorder("fails.sh", 3), Recorder("b.sh")},
          {Action("first", "post-install", "a.sh", {"[InstallDir]", "two words"}),
           Action("failing", "post-install", "fails.sh"), Action("never", "post-install", "b.sh")});
    for (const bool ignore : {false, true}) {
        SCOPED_TRACE(ignore);
        // The scripts append, so the marker has to be cleared or the second round would show the
        // lines of the first.
        QFile::remove(marker);
        const auto data = Manager(RealAction::Install);
        data->SetIgnoreInstallationErrors(ignore);
        CustomActionStep step(data.get(), "PostInstallCustomAction", CustomActionType::Post);
        const QString failure =
            "<CustomActionStep> The Executing step PostInstallCustomAction is completed incorrectly";
        // The failure text is the same both times. With installation errors ignored it is only
        // logged, otherwise it is also the reason of the exception.
        if (ignore) {
            EXPECT_NO_THROW(step.Execute());
            EXPECT_TRUE(Logged().contains(failure));
        } else {
            try {
                step.Execute();
                ADD_FAILURE() << "no exception";
            } catch (const Core::ArgumentException& e) {
                EXPECT_EQ(e.GetReason(), failure);
            }
        }
        const QString folder = QDir(installDir).canonicalPath();
        // The action "never" leaves no line in either round: ignoring errors keeps the step from
        // throwing, but it does not go on with the actions after the failed one. "two words"
        // arrives as one argument, and with no working folder given the scripts run in the
        // installation folder.
        EXPECT_EQ(Marker(), "a.sh in " + folder + "\n[" + installDir + "]\n[two words]\nfails.sh in " + folder + "\n");
    }
}

TEST_F(CustomActionStepTest, ADeferredActionIsRecordedOnlyOnceTheOperationGotPastIt)
{
    Build({Recorder("post.sh")}, {Action("post.deferred", "post-install", "post.sh", {"[InstallDir]"}, true)});
    const QString sessionFile = SessionFile();

    {
        // The operation fails after the post step: the sequence rolls back and no record stays.
        auto data = Manager(RealAction::Install);
        // The steps in the sequence point to the manager, so the sequence is declared after it and
        // destroyed first.
        Core::Sequence::ExecutionSequence sequence;
        sequence.AddStep(
            std::make_unique<CustomActionStep>(data.get(), "PostInstallCustomAction", CustomActionType::Post));
        // The failure comes after the custom-action step has run to its end, so a record written
        // by that step has to be taken back by its rollback.
        sequence.AddStep(std::make_unique<FailingStep>(data.get(), "CreatePackageCache"));
        EXPECT_THROW(sequence.Execute(), Core::CoreException);
        EXPECT_TRUE(data->session->GetDeferredCustomActions().isEmpty());
    }
    // The file is read only after the block has closed, when the manager has already saved the
    // session.
    EXPECT_FALSE(ReadFile(sessionFile).contains("post.deferred"));
    EXPECT_EQ(Marker(), QString()) << "a deferred action does not run in the operation";

    {
        auto data = Manager(RealAction::Install);
        Core::Sequence::ExecutionSequence sequence;
        sequence.AddStep(
            std::make_unique<CustomActionStep>(data.get(), "PostInstallCustomAction", CustomActionType::Post));
        EXPECT_NO_THROW(sequence.Execute());
        const QList<DataModel::DeferredCustomAction> records = data->session->GetDeferredCustomActions();
        ASSERT_EQ(records.size(), 1);
        EXPECT_EQ(records.first().GetId(), "post.deferred");
        EXPECT_EQ(records.first().GetFileName(), QDir(PayloadFolder()).filePath("post.sh"));
        // The parameter is recorded as the resolved path and not as [InstallDir], since the
        // completing run has no installation folder to resolve it with.
        EXPECT_EQ(records.first().GetParameters(), QList<QString>{installDir});
        EXPECT_EQ(records.first().GetManifestPath(), QDir(PayloadFolder()).filePath("manifest.json"));
    }
    // The data manager saved the session as it ended.
    EXPECT_EQ(ReadFile(sessionFile).count("post.deferred"), 1);

    // The completing run runs it.
    auto complete = Manager(RealAction::CompleteSession);
    CustomActionStep step(complete.get(), "CompleteCustomAction", CustomActionType::CompleteSession);
    // Both answers are the opposite of those given by the steps of an operation: a completing step
    // that fails is not rolled back.
    EXPECT_FALSE(step.IsRollbackOnFailure());
    EXPECT_TRUE(step.IsFailOnIgnoredRollback());
    ASSERT_EQ(Ids(step.GetActions()), QStringList{"post.deferred"});
    step.Execute();
    // Without a working folder given or known, it works in an empty folder
    // of its own, never in the folder the run was started from.
    const QString ran = Marker();
    EXPECT_TRUE(ran.startsWith("post.sh in " + QDir(InstallUnits::ScratchFolder()).canonicalPath() + "/zolva-program-"))
        << ran.toStdString();
    EXPECT_TRUE(ran.endsWith("\n[" + installDir + "]\n")) << ran.toStdString();
}

TEST_F(CustomActionStepTest, ADeferredActionWithoutASessionFailsWhileTheStepIsBuilt)
{
    Build({Recorder("post.sh")}, {Action("post.deferred", "post-install", "post.sh", {}, true)});
    const auto data = Manager(RealAction::Install, false);
    try {
        // The missing session is noticed by the constructor, before any action of the step could
        // run.
        CustomActionStep step(data.get(), "PostInstallCustomAction", CustomActionType::Post);
        FAIL() << "no exception";
    } catch (const Core::ArgumentException& e) {
        EXPECT_EQ(e.GetReason(), "<CustomActionStep> Missing session identifier for deferred custom action");
    }
}

TEST_F(CustomActionStepTest, TheCompletingRunRefusesRecordsItsSignedManifestDoesNotConfirm)
{
    Build({Recorder("post.sh"), Recorder("other.sh")},
          {Action("post.deferred", "post-install", "post.sh", {"--safe", "[InstallDir]"}, true),
           Action("other.deferred", "post-install", "other.sh", {}, true)});
    RecordDeferred(RealAction::Install);
    // Keeps the session text as the operation wrote it, so each row starts from the true records
    // and changes one thing.
    const QByteArray written = ReadFile(SessionFile());
    ASSERT_TRUE(written.contains("post.sh") && written.contains("--safe"));
    // Replaces the first occurrence only, which lies in the record of post.deferred. The assertion
    // above makes sure that the text is there, as a position of -1 would be of no use.
    const auto changed = [&](const QByteArray& from, const QByteArray& to) {
        QByteArray text = written;
        const qsizetype at = text.indexOf(from);
        return text.replace(at, from.size(), to);
    };
    // In the first row the record names other.sh, a genuine payload with a valid checksum. It is
    // still refused, because the signed manifest gives post.deferred the file post.sh: the record
    // must match its own action, not just any file of the package.
    const struct Case {
        const char* name;
        QByteArray session;
        bool signatureBroken;
        QString reasonPart;
    } cases[] = {
        {"another payload of the package as the file", changed("post.sh", "other.sh"), false,
         "does not match its signed manifest"},
        {"a parameter changed", changed("--safe", "--unsafe"), false, "does not match its signed manifest"},
        {"the manifest's signature no longer verifies", written, true, "Cannot validate digital signature"},
    };
    const QString signature = package->ManifestPath("zolva.tool") + ".sig";
    const QByteArray goodSignature = ReadFile(signature);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(marker);
        // Session and signature are both written anew for each row, so the change made by one row
        // does not reach the next.
        WriteFileAt(SessionFile(), c.session);
        WriteFileAt(signature, c.signatureBroken ? QByteArray("not a signature") : goodSignature);
        for (const bool ignore : {false, true}) {
            SCOPED_TRACE(ignore);
            auto data = Manager(RealAction::CompleteSession);
            data->SetIgnoreInstallationErrors(ignore);
            try {
                // The records are checked while the step is built, so with failures not ignored
                // the exception comes from this line and nothing has run yet.
                CustomActionStep step(data.get(), "CompleteCustomAction", CustomActionType::CompleteSession);
                EXPECT_TRUE(ignore) << "no exception";
                // Only the record that still matches is left to run.
                EXPECT_EQ(Ids(step.GetActions()), c.signatureBroken ? QStringList{} : QStringList{"other.deferred"});
                EXPECT_TRUE(Logged().join('\n').contains(c.reasonPart));
                step.Execute();
            } catch (const Core::DataIntegrityViolationException& e) {
                EXPECT_FALSE(ignore);
                EXPECT_TRUE(e.GetReason().contains(c.reasonPart)) << e.GetReason().toStdString();
            }
            // Checked after both rounds: ignoring errors lets the run go on, but it never lets a
            // refused record run.
            EXPECT_FALSE(Marker().contains("post.sh")) << "the refused record ran";
        }
    }
    WriteFileAt(signature, goodSignature);
}

TEST_F(CustomActionStepTest, ARecordWhoseManifestNoLongerDefersItIsSkippedWithAWarning)
{
    Build({Recorder("post.sh")}, {Action("post.deferred", "post-install", "post.sh", {}, true)});
    RecordDeferred(RealAction::Install);
    QByteArray session = ReadFile(SessionFile());
    // Only the id in the record changes, so the signature still verifies but the manifest has no
    // deferred action of that name.
    WriteFileAt(SessionFile(), session.replace("\"post.deferred\"", "\"post.gone\""));
    auto data = Manager(RealAction::CompleteSession);
    CustomActionStep step(data.get(), "CompleteCustomAction", CustomActionType::CompleteSession);
    // Errors are not ignored here, yet nothing is thrown. An id the manifest does not defer is
    // dropped with a warning, unlike a known id whose details differ, which stops the run.
    EXPECT_TRUE(step.GetActions().empty());
    EXPECT_TRUE(Logged().contains("Fail to add custom action with id 'post.gone' into processing."));
    EXPECT_NO_THROW(step.Execute());
}

TEST_F(CustomActionStepTest, ACompletingRunWithoutASessionSaysSo)
{
    Build({}, {});
    auto data = Manager(RealAction::CompleteSession, false);
    try {
        // An operation meets this error only when it has something to defer. The completing run
        // meets it at once, since the session is its only source of actions.
        CustomActionStep step(data.get(), "CompleteCustomAction", CustomActionType::CompleteSession);
        FAIL() << "no exception";
    } catch (const Core::ArgumentException& e) {
        EXPECT_EQ(e.GetReason(), "<CustomActionStep> Missing session identifier for deferred custom action");
    }
}

TEST_F(CustomActionStepTest, ARemoveKeepsCopiesOfTheManifestAndCachedPayloadsForItsDeferredActions)
{
    TestPayload data = TestPayload::Plain("data.txt", "cached data");
    data.cache = true;
    TestPayload notCached = TestPayload::Plain("big.bin", "not cached");
    // Two payloads are marked for caching and two are not, with a script and a data file in each
    // pair. This separates the caching mark from the kind of file and from its use by an action.
    Build({Recorder("post.sh", 0, true), data, notCached, Recorder("uncached.sh")},
          {Action("post.remove", "post-remove", "post.sh", {"[Payload]/data.txt", "[Payload]/big.bin"}, true),
           Action("uncached.remove", "post-remove", "uncached.sh", {}, true)});
    RecordDeferred(RealAction::Remove);

    const QString copies = CopyFolder();
    // The signature is copied beside the manifest because the completing run verifies the manifest
    // it finds through the record. The contents are compared, so an empty or partial copy would
    // fail.
    for (const char* name : {"manifest.json", "manifest.json.sig", "post.sh", "data.txt"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ReadFile(QDir(copies).filePath(name)), ReadFile(QDir(PayloadFolder()).filePath(name)));
    }
    EXPECT_FALSE(IsPresent(QDir(copies).filePath("big.bin")));
    EXPECT_FALSE(IsPresent(QDir(copies).filePath("uncached.sh")));

    auto reading = Manager(RealAction::CompleteSession);
    const QList<DataModel::DeferredCustomAction> records = reading->session->GetDeferredCustomActions();
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records.at(0).GetFileName(), QDir(copies).filePath("post.sh"));
    // The same [Payload] resolves differently for each file: data.txt was cached and points to its
    // copy, while big.bin has none and keeps its path in the package folder.
    EXPECT_EQ(records.at(0).GetParameters(),
              (QList<QString>{QDir(copies).filePath("data.txt"), QDir(PayloadFolder()).filePath("big.bin")}));
    // The record names the copied manifest, so confirming it later does not depend on the package
    // folder that the remove is clearing away.
    EXPECT_EQ(records.at(0).GetManifestPath(), QDir(copies).filePath("manifest.json"));
    // A script that is not cached is recorded too, with its path in the package folder, as there
    // is no copy to point to.
    EXPECT_EQ(records.at(1).GetFileName(), QDir(PayloadFolder()).filePath("uncached.sh"));
}

} // namespace
