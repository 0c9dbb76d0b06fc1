// The IDE steps undo and remove only what the back end made: a fake
// developer folder and a fake Eclipse installation each hold an entry from
// before the run, which is there, unchanged, after a rollback and after a
// removal.
#include "stowkeeper/sequence/ide_integration_install_step.h"
#include "stowkeeper/sequence/ide_integration_remove_step.h"
#include "stowkeeper/sequence/ide_integration_repair_step.h"

#include "core/core_exception.h"
#include "database/session.h"
#include "datamodel/documents/session/action_install.h"
#include "datamodel/package/unified_package_manifest.h"
#include "metavariables/meta_variables_manager.h"
#include "stowkeeper/data_manager.h"
#include "tests/stowkeeper/ide/eclipse_block.h"
#include "tests/stowkeeper/ide/fake_director.h"
#include "tests/support/environment_override.h"
#include "tests/support/log_lines_test.h"
#include "tests/support/temp_tree.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Testing;
using namespace ZolvaInstaller::Stowkeeper::Sequence;

namespace {

// What stood in the developer folder under the link's name before the run.
enum class Before { Nothing, Folder, OtherLink };

// The name becomes the suffix of each test's name, so it must be unique and hold only letters,
// digits or underscores.
struct OwnWorkCase {
    const char* name;
    Before before;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// OwnWorkCase.
void PrintTo(const OwnWorkCase& c, std::ostream* os)
{
    *os << c.name;
}

// Sets up a developer folder that may hold a foreign entry at 13.2, a fake Eclipse that already
// has user.plugin, and package data asking for both integrations. Each test runs a step, then
// checks what is left in the folder and in the director's roots or the session's deferred work.
class IDEOwnWorkTest : public LogLinesTest, public ::testing::WithParamInterface<OwnWorkCase> {
protected:
    void SetUp() override
    {
        LogLinesTest::SetUp();
        developer.WriteFile("13/plugin.txt", "plug-in");
        developer.WriteFile("other/plugin.txt", "someone else's");
        switch (GetParam().before) {
        case Before::Nothing:
            break;
        case Before::Folder:
            developer.WriteFile("13.2/own.txt", "made by hand");
            break;
        case Before::OtherLink:
            // A fatal assertion in SetUp keeps the test body from running, so no test goes on
            // without the foreign link. Its target is other, not 13, the folder that a link for
            // version 13.2 needs.
            ASSERT_TRUE(QFile::link(developer.Path() + "/other", Link()));
            break;
        }
        director.SetRoots({"user.plugin/3.0.0"});
        data.unifiedPackageManifest = std::make_shared<DataModel::UnifiedPackageManifest>();
        DataModel::IDEIntegration integration;
        integration.SetEclipseIDE(EclipseBlock("p.one", director.Repository("repos/one", "1.0.0")));
        data.unifiedPackageManifest->SetIDEIntegration(integration);
        data.packageVariables->SetParent(data.globalVariables);
        data.packageVariables->SetVariable("XcodeVersion", "13.2");
        data.packageVariables->SetVariable("EclipsePath", director.Executable());
        // Has to come after the last write to the developer folder, or the fixture's own files
        // would count as changes made by the step.
        before = SnapshotTree(developer.Path());
    }

    QString Link() const { return developer.Path() + "/13.2"; }
    bool HadEntry() const { return GetParam().before != Before::Nothing; }

    // Runs an install or repair step: an entry of someone else's at the
    // link's name keeps the link from being made, which fails the step.
    void Integrate(IDEIntegrationInstallStep& step) const
    {
        if (HadEntry()) {
            EXPECT_THROW(step.Execute(), Core::IDEIntegrationErrorException);
        } else {
            EXPECT_NO_THROW(step.Execute());
        }
    }

    // A session that an earlier run of the session deferred work to.
    std::shared_ptr<StowkeeperCommon::Session> SessionWithEarlierWork() const
    {
        // The session already holds one deferred install, earlier.plugin, so a rollback that
        // emptied the whole list would be noticed.
        auto session = std::make_shared<StowkeeperCommon::Session>("zolva.sessionmanifest.9", sessions.Path());
        session->SetEclipsePath(director.Executable());
        DataModel::ActionInstall earlier;
        earlier.SetId("earlier.plugin");
        earlier.SetFileName(director.Repository("repos/earlier", "2.0.0"));
        earlier.SetVersion("2.0.0");
        session->Append(QList<DataModel::ActionInstall>{earlier});
        return session;
    }

    void ExpectDeveloperFolderAsBefore() const
    {
        EXPECT_EQ(SnapshotTree(developer.Path()), before);
        // A foreign link that was replaced by one to 13 would be a change too, so its target is
        // checked by itself.
        if (GetParam().before == Before::OtherLink) {
            EXPECT_EQ(QFileInfo(Link()).symLinkTarget(), developer.Path() + "/other");
        }
    }

    FakeDirector director;
    TempTree developer;
    TempTree sessions;
    // Members are built in declaration order and this initializer reads developer.Path(), so it
    // must stay below developer. Destruction runs in reverse, which ends the override before the
    // folder object goes.
    EnvironmentOverride pointed{"ZOLVA_DEVELOPER_FOLDER", developer.Path().toUtf8().constData()};
    Stowkeeper::DataManager data;
    TreeSnapshot before;
};

TEST_P(IDEOwnWorkTest, RollbackWithoutSessionUndoesOnlyThisRun)
{
    IDEIntegrationInstallStep step(&data, "InstallIDEIntegration");
    Integrate(step);
    // With no earlier entry this is the link the step made; with a foreign link it is that one,
    // still in place; a folder stays a folder.
    EXPECT_EQ(QFileInfo(Link()).isSymLink(), GetParam().before != Before::Folder);
    // Holds in all three cases: even when Execute throws over the link, p.one has been installed,
    // so the rollback has something to undo.
    EXPECT_EQ(director.Roots(), (QStringList{"user.plugin/3.0.0", "p.one/1.0.0"}));
    step.Rollback();
    ExpectDeveloperFolderAsBefore();
    EXPECT_EQ(director.Roots(), QStringList{"user.plugin/3.0.0"});
}

TEST_P(IDEOwnWorkTest, RollbackOfASessionRunTakesBackOnlyItsOwnDeferredWork)
{
    data.session = SessionWithEarlierWork();
    const StowkeeperCommon::Session::EclipseState earlier = data.session->GetEclipseState();
    IDEIntegrationInstallStep step(&data, "InstallIDEIntegration");
    Integrate(step);
    // The earlier action plus the one for p.one, which is queued even when the link fails.
    ASSERT_EQ(data.session->GetEclipseInstallActions().size(), 2);
    step.Rollback();
    ExpectDeveloperFolderAsBefore();
    EXPECT_EQ(data.session->GetEclipsePath(), earlier.path);
    ASSERT_EQ(data.session->GetEclipseInstallActions().size(), 1);
    EXPECT_EQ(data.session->GetEclipseInstallActions()[0].GetId(), "earlier.plugin");
    EXPECT_TRUE(data.session->GetEclipseRemoveActions().isEmpty());
    // With a session the Eclipse work is only queued, so neither the step nor its rollback may
    // start the director.
    EXPECT_TRUE(director.Calls().isEmpty());
}

TEST_P(IDEOwnWorkTest, RepairRollbackTakesBackItsDeferredWork)
{
    data.session = SessionWithEarlierWork();
    IDEIntegrationRepairStep step(&data, "RepairIDEIntegration");
    Integrate(step);
    step.Rollback();
    ASSERT_EQ(data.session->GetEclipseInstallActions().size(), 1);
    EXPECT_EQ(data.session->GetEclipseInstallActions()[0].GetId(), "earlier.plugin");
}

// No install comes first, so a removal has nothing of its own to take away, and whatever stands at
// the link's name must stay.
TEST_P(IDEOwnWorkTest, RemovalLeavesWhatTheBackEndDidNotMake)
{
    IDEIntegrationRemoveStep step(&data, "RemoveIDEIntegration");
    step.Execute();
    ExpectDeveloperFolderAsBefore();
    EXPECT_EQ(director.Roots(), QStringList{"user.plugin/3.0.0"});
    EXPECT_EQ(IsPresent(Link()), HadEntry());
}

TEST_P(IDEOwnWorkTest, InstallThenRemoveLeavesTheFoldersAsBefore)
{
    IDEIntegrationInstallStep install(&data, "InstallIDEIntegration");
    Integrate(install);
    // A separate step object, so it has no access to what the install step remembers. Where an
    // entry was in the way, the install threw and was not rolled back, yet p.one was added and has
    // to go here.
    IDEIntegrationRemoveStep(&data, "RemoveIDEIntegration").Execute();
    ExpectDeveloperFolderAsBefore();
    EXPECT_EQ(director.Roots(), QStringList{"user.plugin/3.0.0"});
}

INSTANTIATE_TEST_SUITE_P(EntriesBefore, IDEOwnWorkTest,
                         ::testing::Values(OwnWorkCase{"NoEntry", Before::Nothing},
                                           OwnWorkCase{"AFolder", Before::Folder},
                                           OwnWorkCase{"ALinkElsewhere", Before::OtherLink}),
                         [](const ::testing::TestParamInfo<OwnWorkCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
