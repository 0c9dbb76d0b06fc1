/*
 * Tests the sequence steps that install, repair, remove and complete the IDE integration, each run
 * through Execute and, where it matters, Rollback. A step takes the Xcode version and the Eclipse
 * path from variables and the plug-ins from the package manifest. The Xcode part is a link in a
 * temporary developer folder and takes effect at once, while the Eclipse part goes to the fake
 * director or, if the data manager holds a session, is stored there for the completing step. The
 * tests look at the link, the director's roots and calls, the session and the log.
 */
#include "stowkeeper/sequence/ide_integration_complete_session_step.h"
#include "stowkeeper/sequence/ide_integration_install_step.h"
#include "stowkeeper/sequence/ide_integration_remove_step.h"
#include "stowkeeper/sequence/ide_integration_repair_step.h"

#include "core/core_exception.h"
#include "database/session.h"
#include "datamodel/documents/session/action_install.h"
#include "datamodel/documents/session/action_remove.h"
#include "datamodel/package/unified_package_manifest.h"
#include "metavariables/meta_variables_manager.h"
#include "stowkeeper/data_manager.h"
#include "stowkeeper/ide/xcode_integration.h"
#include "stowkeeper/sequence/ide_parts_p.h"
#include "stowkeeper/sequence/string_variable_value.h"
#include "tests/stowkeeper/ide/eclipse_block.h"
#include "tests/stowkeeper/ide/fake_director.h"
#include "tests/support/environment_override.h"
#include "tests/support/log_lines_test.h"
#include "tests/support/temp_tree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Testing;
using namespace ZolvaInstaller::Stowkeeper::Sequence;

namespace {

// A package with one Eclipse plug-in, "p.one" from a repository file beside
// the fake director, and a developer support folder holding "13".
class IDEIntegrationStepsTest : public LogLinesTest {
protected:
    // The base class is set up first. After that the fixture holds everything but the variables
    // and the session, which a test adds when it needs them.
    void SetUp() override
    {
        LogLinesTest::SetUp();
        developer.WriteFile("13/plugin.txt", "plug-in");
        data.unifiedPackageManifest = std::make_shared<DataModel::UnifiedPackageManifest>();
        data.unifiedPackageManifest->SetIDEIntegration(Integration("p.one", director.Repository("repos/one", "1.0.0")));
        // The parent makes global variables reachable from the package's own. SetVariables stores
        // the Eclipse path globally and the Xcode version in the package, so steps are tested with
        // both places.
        data.packageVariables->SetParent(data.globalVariables);
    }

    static DataModel::IDEIntegration Integration(const QString& id, const QString& file)
    {
        DataModel::IDEIntegration integration;
        integration.SetEclipseIDE(EclipseBlock(id, file));
        return integration;
    }

    // An empty argument leaves its variable unset, which makes a step skip that IDE. Passing
    // "13.2" and an empty path, for example, runs just the Xcode part.
    void SetVariables(const QString& xcode, const QString& eclipse)
    {
        if (!xcode.isEmpty()) {
            data.packageVariables->SetVariable("XcodeVersion", xcode);
        }
        if (!eclipse.isEmpty()) {
            data.globalVariables->SetVariable("EclipsePath", eclipse);
        }
    }

    // Gives a new object on the same id and folder. Work that was not saved is not seen by the
    // next one opened.
    std::shared_ptr<StowkeeperCommon::Session> OpenSession() const
    {
        return std::make_shared<StowkeeperCommon::Session>("zolva.sessionmanifest.7", sessions.Path());
    }

    // The link is named after the major and minor part and points to the folder of the major one.
    // Both "13.2" and "13.2.1" lead to the link 13.2, which points to 13.
    QString Link() const { return developer.Path() + "/13.2"; }

    FakeDirector director;
    TempTree developer;
    TempTree sessions;
    // Must stay below the developer folder: members are initialized in the order of their
    // declaration, and this one reads that folder's path.
    EnvironmentOverride pointed{"ZOLVA_DEVELOPER_FOLDER", developer.Path().toUtf8().constData()};
    Stowkeeper::DataManager data;
};

TEST_F(IDEIntegrationStepsTest, WithoutVariablesBothIDEsAreSkipped)
{
    IDEIntegrationInstallStep step(&data, "InstallIDEIntegration");
    const qsizetype mark = Mark();
    step.Execute();
    // Rolling back a step that skipped both IDEs adds no line to the log and makes no call.
    step.Rollback();
    QStringList lines = LinesSince(mark);
    // Lines that the variables manager logs itself are dropped, so that the rest can be compared
    // as a complete list.
    lines.removeIf([](const QString& line) { return line.contains("<MetaVariablesManager>"); });
    EXPECT_EQ(lines,
              (QStringList{"MESSAGE Step InstallIDEIntegration is skipped for Xcode IDE since XcodeVersion variable is "
                           "not set",
                           "MESSAGE Step InstallIDEIntegration is skipped for Eclipse IDE since EclipsePath variable is "
                           "not set"}));
    EXPECT_TRUE(director.Calls().isEmpty());
}

// The Eclipse part still runs; then the step fails, so that the run is
// rolled back instead of ending 0 without the Xcode integration it asked for.
TEST_F(IDEIntegrationStepsTest, AFailedXcodePartDoesNotStopTheEclipsePart)
{
    // "13" has no minor part, so no link name can be formed from it and the Xcode part fails.
    SetVariables("13", director.Executable());
    IDEIntegrationInstallStep step(&data, "InstallIDEIntegration");
    const qsizetype mark = Mark();
    EXPECT_THROW(step.Execute(), Core::IDEIntegrationErrorException);
    // The first error comes from the Xcode integration with the cause, the second from the step
    // with the version it was asked for.
    EXPECT_EQ(LevelSince(mark, "ERROR"),
              (QStringList{"<IDEIntegration><Xcode>: Cannot separate major or minor part of Xcode version 13",
                           "Failed to integrate in Xcode (version: 13)"}));
    EXPECT_EQ(director.Roots(), QStringList{"p.one/1.0.0"});
}

// The two IDEs are weighed differently: a failure in Eclipse is logged and the step goes on, while
// a failure in Xcode makes it throw.
TEST_F(IDEIntegrationStepsTest, AFailedEclipsePartLeavesTheStepSuccessful)
{
    SetVariables("13.2", director.Executable());
    // Just the install calls contain this text, so the listings and removals before them still
    // succeed.
    director.FailWhenContains({"-i"});
    IDEIntegrationInstallStep step(&data, "InstallIDEIntegration");
    const qsizetype mark = Mark();
    EXPECT_NO_THROW(step.Execute());
    EXPECT_TRUE(LevelSince(mark, "ERROR").contains("Failed to integrate in Eclipse (path: " + director.Executable() + ")"));
    EXPECT_TRUE(QFileInfo(Link()).isSymLink());
}

// Without a session both parts have taken effect by the time of the rollback, so it has to delete
// the link and uninstall the plug-in.
TEST_F(IDEIntegrationStepsTest, RollbackWithoutSessionUndoesWhatExecuteDid)
{
    SetVariables("13.2.1", director.Executable());
    IDEIntegrationInstallStep step(&data, "InstallIDEIntegration");
    step.Execute();
    ASSERT_TRUE(QFileInfo(Link()).isSymLink());
    ASSERT_EQ(director.Roots(), QStringList{"p.one/1.0.0"});

    // The values read by Execute are used, not read again.
    data.packageVariables->SetVariable("XcodeVersion", "14.0");
    // If the rollback read the variable again it would look for a link 14.0 and leave 13.2 behind.
    step.Rollback();
    EXPECT_FALSE(IsPresent(Link()));
    // Just the link is taken away. The folder it pointed to belongs to the developer and must keep
    // its content.
    EXPECT_TRUE(IsPresent(developer.Path() + "/13/plugin.txt"));
    EXPECT_TRUE(director.Roots().isEmpty());
    EXPECT_EQ(director.CallLines().last(), "-u p.one");
}

// The Xcode link does not wait for the session to be completed, so a rollback has to undo two
// different things: a link on disk and entries in the session.
TEST_F(IDEIntegrationStepsTest, ASessionRunDefersEclipseButLinksXcodeAtOnce)
{
    data.session = OpenSession();
    SetVariables("13.2", director.Executable());
    IDEIntegrationInstallStep step(&data, "InstallIDEIntegration");
    step.Execute();
    EXPECT_TRUE(director.Calls().isEmpty());
    EXPECT_TRUE(QFileInfo(Link()).isSymLink());
    EXPECT_EQ(data.session->GetEclipsePath(), director.Executable());
    ASSERT_EQ(data.session->GetEclipseInstallActions().size(), 1);
    EXPECT_EQ(data.session->GetEclipseInstallActions()[0].GetId(), "p.one");
    // The one removal is for p.one itself, so that an older version makes room for the new one
    // when the session is completed.
    ASSERT_EQ(data.session->GetEclipseRemoveActions().size(), 1);

    // The rollback takes the link back and the deferred work out of the
    // session: the completing run must not install a rolled-back package.
    const qsizetype mark = Mark();
    step.Rollback();
    EXPECT_TRUE(LevelSince(mark, "MESSAGE")
                    .contains("Taking back the deferred IDE integration of step InstallIDEIntegration from the session."));
    EXPECT_FALSE(IsPresent(Link()));
    EXPECT_TRUE(director.Calls().isEmpty());
    // The path goes too. Left behind, it would give a completing run an Eclipse to work on without
    // any work for it.
    EXPECT_EQ(data.session->GetEclipsePath(), QString());
    EXPECT_TRUE(data.session->IsEmpty());
}

// Unlike the install step, a repair that is rolled back leaves its result in place, both the link
// and the plug-in.
TEST_F(IDEIntegrationStepsTest, RepairIntegratesAsInstallAndItsRollbackOnlyLogs)
{
    SetVariables("13.2", director.Executable());
    IDEIntegrationRepairStep step(&data, "RepairIDEIntegration");
    step.Execute();
    EXPECT_EQ(director.Roots(), QStringList{"p.one/1.0.0"});
    const qsizetype mark = Mark();
    step.Rollback();
    EXPECT_EQ(LinesSince(mark), QStringList{"MESSAGE No specific rollback functionality for RepairIDEIntegration"});
    EXPECT_TRUE(QFileInfo(Link()).isSymLink());
    EXPECT_EQ(director.Roots(), QStringList{"p.one/1.0.0"});
}

TEST_F(IDEIntegrationStepsTest, RemoveTakesTheIntegrationAwayOrDefersIt)
{
    // The link is made by hand, as an earlier install would have left it. The second root belongs
    // to another package and must survive both removals.
    ASSERT_EQ(QFile::link(developer.Path() + "/13", Link()), true);
    director.SetRoots({"p.one/1.0.0", "other/2.0.0"});
    SetVariables("13.2", director.Executable());
    {
        data.session = OpenSession();
        IDEIntegrationRemoveStep step(&data, "RemoveIDEIntegration");
        step.Execute();
        // With a session just the link is removed now. The Eclipse part becomes one stored removal
        // and no install.
        EXPECT_TRUE(director.Calls().isEmpty());
        EXPECT_EQ(data.session->GetEclipseRemoveActions().size(), 1);
        EXPECT_TRUE(data.session->GetEclipseInstallActions().isEmpty());
        EXPECT_FALSE(IsPresent(Link()));
    }
    // Without the session the next step calls the director itself. The first step left the plug-in
    // installed, so there is still something to remove.
    data.session.reset();
    IDEIntegrationRemoveStep step(&data, "RemoveIDEIntegration");
    const qsizetype mark = Mark();
    step.Execute();
    EXPECT_EQ(director.Roots(), QStringList{"other/2.0.0"});
    // The link is gone already: still removed.
    EXPECT_TRUE(LevelSince(mark, "ERROR").isEmpty());
    // Rolling back a removal does not bring the Eclipse plug-in back.
    step.Rollback();
    EXPECT_EQ(director.Roots(), QStringList{"other/2.0.0"});
}

// A removal that is rolled back gets the Xcode link it removed back, and
// makes none that was not there.
TEST_F(IDEIntegrationStepsTest, ARolledBackRemovalMakesTheXcodeLinkAgain)
{
    ASSERT_EQ(QFile::link(developer.Path() + "/13", Link()), true);
    SetVariables("13.2", director.Executable());
    {
        IDEIntegrationRemoveStep step(&data, "RemoveIDEIntegration");
        step.Execute();
        EXPECT_FALSE(IsPresent(Link()));
        step.Rollback();
        // The link has to point to its old target again, not merely exist.
        EXPECT_EQ(QFile::symLinkTarget(Link()), developer.Path() + "/13");
    }
    // Second case: with the link deleted beforehand, Execute finds nothing to remove. A new step
    // is used because what Execute found is remembered in the step for its own rollback.
    ASSERT_TRUE(QFile::remove(Link()));
    IDEIntegrationRemoveStep step(&data, "RemoveIDEIntegration");
    step.Execute();
    step.Rollback();
    EXPECT_FALSE(IsPresent(Link())) << "there was no link to give back";
}

// One Xcode link serves every registration of its version: removing one
// package keeps it for the other, a rolled-back removal or install leaves
// the record as it was, and the link goes with the last registration.
TEST_F(IDEIntegrationStepsTest, ASharedXcodeLinkStaysWhileAnotherRegistrationUsesIt)
{
    Stowkeeper::DataManager other;
    other.unifiedPackageManifest = std::make_shared<DataModel::UnifiedPackageManifest>();
    other.unifiedPackageManifest->SetId("zolva.other");
    // The second package gets its own variables and manifest but shares the developer folder,
    // since that is set through the environment.
    other.packageVariables->SetParent(other.globalVariables);
    other.packageVariables->SetVariable("XcodeVersion", "13.2");
    data.unifiedPackageManifest->SetId("zolva.first");
    // With no Eclipse path the steps work on Xcode alone, and the director plays no part in this
    // test.
    SetVariables("13.2", QString());
    const QString first = XcodeRegistrantOf(data);
    const QString second = XcodeRegistrantOf(other);
    // The packages must register under different names. With equal ones, removing the first would
    // also take away the claim of the second.
    ASSERT_NE(first, second);
    // Reads the record anew at each call, so every check sees the state at that moment.
    const auto registrations = [] { return IntegrationTools::XcodeIntegration::Registrations("13.2"); };

    IDEIntegrationInstallStep(&data, "InstallIDEIntegration").Execute();
    {
        IDEIntegrationInstallStep failing(&other, "InstallIDEIntegration");
        failing.Execute();
        EXPECT_EQ(registrations(), QStringList({first, second}));
        failing.Rollback();
        EXPECT_EQ(registrations(), QStringList{first}) << "a rolled-back install takes its registration back";
        EXPECT_TRUE(IsPresent(Link())) << "the link it found stays";
    }
    // The second package installs again, this time for good, since its first attempt was rolled
    // back.
    IDEIntegrationInstallStep(&other, "InstallIDEIntegration").Execute();

    const qsizetype mark = Mark();
    {
        IDEIntegrationRemoveStep removal(&data, "RemoveIDEIntegration");
        removal.Execute();
        EXPECT_EQ(QFile::symLinkTarget(Link()), developer.Path() + "/13") << "the other registration uses it";
        EXPECT_EQ(registrations(), QStringList{second});
        removal.Rollback();
        // The registration given back is added at the end, so first now stands behind second.
        // Which packages are registered is what matters, not their order.
        EXPECT_EQ(registrations(), QStringList({second, first}));
    }
    IDEIntegrationRemoveStep(&data, "RemoveIDEIntegration").Execute();
    EXPECT_TRUE(IsPresent(Link()));
    // With the first package gone this was the last registration, so the link is now deleted as
    // well.
    IDEIntegrationRemoveStep(&other, "RemoveIDEIntegration").Execute();
    EXPECT_FALSE(IsPresent(Link()));
    EXPECT_TRUE(registrations().isEmpty());
    // Hidden entries are listed too, so a record left in the folder would show up even if its name
    // starts with a dot.
    EXPECT_EQ(QDir(developer.Path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"13"})
        << "the record goes with the link";
    EXPECT_TRUE(LevelSince(mark, "ERROR").isEmpty());
}

TEST_F(IDEIntegrationStepsTest, CompleteSessionNeedsASession)
{
    IDEIntegrationCompleteSessionStep step(&data, "CompleteIDEIntegration");
    // A failed completion does not ask for a rollback of its own, yet a failure must not be passed
    // over when a rollback is ignored.
    EXPECT_FALSE(step.IsRollbackOnFailure());
    EXPECT_TRUE(step.IsFailOnIgnoredRollback());
    // The exception is caught by hand because its text is checked as well as its type. FAIL covers
    // the case that nothing is thrown.
    try {
        step.Execute();
        FAIL() << "no exception";
    } catch (const Core::IDEIntegrationErrorException& error) {
        EXPECT_EQ(error.GetReason(), "No 'Session' parameter is passed to complete ide integration");
    }
}

TEST_F(IDEIntegrationStepsTest, CompleteSessionRunsTheStoredWorkOnceRemovalsFirst)
{
    director.SetRoots({"p.gone/1.0.0"});
    // A second fake Eclipse whose path is stored first and then replaced. It must not receive a
    // single call.
    FakeDirector stale;
    {
        // Run 1 of the session installs p.one into a first Eclipse, run 2
        // removes p.gone with the Eclipse path of the session's last run.
        Stowkeeper::DataManager first;
        first.session = OpenSession();
        // The manifest is shared with the fixture, which is why a new one is made for the second
        // run below: changing this one would change the fixture's too.
        first.unifiedPackageManifest = data.unifiedPackageManifest;
        // Set on the package's own variables, as this data manager has no parent link to the
        // global ones.
        first.packageVariables->SetVariable("EclipsePath", stale.Executable());
        IDEIntegrationInstallStep(&first, "InstallIDEIntegration").Execute();
        first.packageVariables->SetVariable("EclipsePath", director.Executable());
        first.unifiedPackageManifest = std::make_shared<DataModel::UnifiedPackageManifest>();
        first.unifiedPackageManifest->SetIDEIntegration(Integration("p.gone", "unused"));
        IDEIntegrationRemoveStep(&first, "RemoveIDEIntegration").Execute();
        // Saved once after both runs, so the work of the two steps is read back together by the
        // session opened below.
        ASSERT_EQ(first.session->Save(), Core::ReturnCode::Success);
    }
    EXPECT_TRUE(director.Calls().isEmpty());

    data.session = OpenSession();
    IDEIntegrationCompleteSessionStep step(&data, "CompleteIDEIntegration");
    EXPECT_NO_THROW(step.Execute());
    EXPECT_TRUE(stale.Calls().isEmpty());
    // The removal from the second run comes before the install from the first, and both go to the
    // Eclipse stored last.
    EXPECT_EQ(director.CallLines(),
              (QStringList{"-listInstalledRoots", "-u p.gone", "-listInstalledRoots",
                           "-repository file://" + director.Folder("repos/one") + " -i p.one"}));
    EXPECT_EQ(director.Roots(), QStringList{"p.one/1.0.0"});
}

TEST_F(IDEIntegrationStepsTest, CompleteSessionFailsWhenTheStoredWorkFails)
{
    data.session = OpenSession();
    data.session->SetEclipsePath(director.Executable());
    DataModel::ActionInstall install;
    install.SetId("p.one");
    // This path was never created. Nothing checks it while the action is stored, so the failure
    // appears when the work is run.
    install.SetFileName(director.Folder("repos/missing"));
    install.SetVersion("1.0.0");
    data.session->Append(QList<DataModel::ActionInstall>{install});
    IDEIntegrationCompleteSessionStep step(&data, "CompleteIDEIntegration");
    try {
        step.Execute();
        FAIL() << "no exception";
    } catch (const Core::IDEIntegrationErrorException& error) {
        // The step turns the failed result of the completion into an exception with a fixed text.
        // The cause itself is not part of it.
        EXPECT_EQ(error.GetReason(), "Failed to complete session ID.");
    }
}

// A session in which no step stored Eclipse work is a normal case and must not make the completing
// step fail.
TEST_F(IDEIntegrationStepsTest, CompleteSessionWithoutEclipseWorkSucceeds)
{
    data.session = OpenSession();
    IDEIntegrationCompleteSessionStep step(&data, "CompleteIDEIntegration");
    EXPECT_NO_THROW(step.Execute());
    const qsizetype mark = Mark();
    step.Rollback();
    EXPECT_EQ(LinesSince(mark), QStringList{"MESSAGE No specific rollback functionality for CompleteIDEIntegration"});
}

TEST(StringVariableValueTest, GivesTextOrNothing)
{
    MetaVariables::MetaVariablesManager variables;
    variables.SetVariable("Text", "abc");
    variables.SetVariable("Number", 13);
    // A number has a text form and is converted, so 13 becomes "13". A list has none and gives an
    // empty text, the same as a variable that is not set, so callers cannot tell those two apart.
    variables.SetVariable("List", QVariant::fromValue(QList<QVariant>{1, 2}));
    EXPECT_EQ(GetStringVariableValue("Text", variables), "abc");
    EXPECT_EQ(GetStringVariableValue("Number", variables), "13");
    EXPECT_EQ(GetStringVariableValue("List", variables), "");
    EXPECT_EQ(GetStringVariableValue("Unset", variables), "");
}

} // namespace
