/*
 * Tests the two ways the work of an Eclipse block is carried out. Without a session the director
 * is called at once; with one, the removals, installs and Eclipse path are stored and nothing is
 * started. SessionCompleter later runs the stored work, which needs the session to have been saved
 * if another object is to read it back. The fake director's calls and roots show which of the two
 * happened.
 */
#include "database/session.h"
#include "datamodel/ide/eclipse.h"
#include "metavariables/meta_variables_manager.h"
#include "stowkeeper/ide/eclipse_integration.h"
#include "stowkeeper/ide/session_completer.h"
#include "tests/stowkeeper/ide/eclipse_block.h"
#include "tests/stowkeeper/ide/fake_director.h"
#include "tests/support/log_lines_test.h"
#include "tests/support/temp_tree.h"

#include <gtest/gtest.h>

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Testing;
using IntegrationTools::EclipseIntegration;
using IntegrationTools::SessionCompleter;

namespace {

// Integration with and without a session, and the completion of a session.
class EclipseSessionTest : public LogLinesTest {
protected:
    // Each call makes a new object for the same id and folder. Two of them share just what Save
    // has written, so opening again after a save shows what a later process would find.
    std::shared_ptr<StowkeeperCommon::Session> Open() const
    {
        return std::make_shared<StowkeeperCommon::Session>("zolva.sessionmanifest.3", sessions.Path());
    }

    FakeDirector director;
    TempTree sessions;
    MetaVariables::MetaVariablesManager variables;
};

TEST_F(EclipseSessionTest, WithoutSessionTheWorkRunsAtOnce)
{
    // An older version is installed beforehand. Integration has to remove it first, because a
    // plug-in that is still installed would be left as it is.
    director.SetRoots({"p.one/0.9.0"});
    const DataModel::Eclipse block = EclipseBlock("p.one", director.Repository("repos/one", "1.0.0"));
    EXPECT_EQ(EclipseIntegration::IntegrateInEclipse(block, director.Executable(), nullptr, variables), 0);
    EXPECT_EQ(director.Roots(), QStringList{"p.one/1.0.0"});
    EXPECT_EQ(EclipseIntegration::UnintegrateFromEclipse(block, director.Executable(), nullptr, variables), 0);
    EXPECT_TRUE(director.Roots().isEmpty());
    // The first four calls belong to the integration and the last two to its undoing, which
    // installs nothing and so needs no second listing.
    EXPECT_EQ(director.CallLines(),
              (QStringList{"-listInstalledRoots", "-u p.one", "-listInstalledRoots",
                           "-repository file://" + director.Folder("repos/one") + " -i p.one", "-listInstalledRoots",
                           "-u p.one"}));
}

TEST_F(EclipseSessionTest, WithSessionNothingStartsAndTheWorkIsStored)
{
    const auto session = Open();
    // Even a plug-in whose file is missing: nothing is checked now.
    const DataModel::Eclipse block = EclipseBlock("p.one", director.Folder("repos/missing"));
    EXPECT_EQ(EclipseIntegration::IntegrateInEclipse(block, director.Executable(), session, variables), 0);
    // Storing the same block again must not double the work: below there is still one install, and
    // one removal of p.one.
    EXPECT_EQ(EclipseIntegration::IntegrateInEclipse(block, director.Executable(), session, variables), 0);
    EXPECT_EQ(EclipseIntegration::UnintegrateFromEclipse(EclipseBlock("p.two", "x"), "/other/eclipse", session, variables), 0);
    EXPECT_TRUE(director.Calls().isEmpty());
    // The session holds a single Eclipse path, and the latest call sets it for all stored work,
    // including that of p.one.
    EXPECT_EQ(session->GetEclipsePath(), "/other/eclipse");
    ASSERT_EQ(session->GetEclipseInstallActions().size(), 1);
    EXPECT_EQ(session->GetEclipseInstallActions()[0].GetFileName(), director.Folder("repos/missing"));
    QStringList removed;
    for (const DataModel::ActionRemove& action : session->GetEclipseRemoveActions()) {
        removed.append(action.GetId());
    }
    EXPECT_EQ(removed, (QStringList{"p.one", "p.two"}));
}

TEST_F(EclipseSessionTest, AnEmptyBlockIsOnlyAWarning)
{
    const qsizetype mark = Mark();
    EXPECT_EQ(EclipseIntegration::IntegrateInEclipse({}, director.Executable(), Open(), variables), 0);
    EXPECT_EQ(EclipseIntegration::UnintegrateFromEclipse({}, director.Executable(), nullptr, variables), 0);
    // One warning from each of the two calls, with the same text whether a session was given or
    // not. Both return 0.
    EXPECT_EQ(LevelSince(mark, "WARNING"),
              QStringList(2, "<IDEIntegration><Eclipse>: There are no packages to integrate in Eclipse"));
    EXPECT_TRUE(director.Calls().isEmpty());
}

TEST_F(EclipseSessionTest, CompletionRunsTheSavedWorkRemovalsFirst)
{
    director.SetRoots({"p.gone/1.0.0"});
    {
        // The block ends the life of this session object, so the completion below can use just
        // what Save has put on disk.
        const auto session = Open();
        ASSERT_EQ(EclipseIntegration::IntegrateInEclipse(EclipseBlock("p.one", director.Repository("repos/one", "1.0.0")),
                                                         "/first/eclipse", session, variables),
                  0);
        ASSERT_EQ(EclipseIntegration::UnintegrateFromEclipse(EclipseBlock("p.gone", "x"), director.Executable(), session,
                                                             variables),
                  0);
        ASSERT_EQ(session->Save(), Core::ReturnCode::Success);
    }
    EXPECT_EQ(SessionCompleter::CompleteIntegration(Open(), variables), 0);
    // The install was stored before the removal, yet the removal runs first.
    EXPECT_EQ(director.CallLines(), (QStringList{"-listInstalledRoots", "-u p.gone", "-listInstalledRoots",
                                                 "-repository file://" + director.Folder("repos/one") + " -i p.one"}));
    EXPECT_EQ(director.Roots(), QStringList{"p.one/1.0.0"});
}

TEST_F(EclipseSessionTest, CompletionResults)
{
    // A null session is an error, whereas a session that holds no Eclipse work is not.
    EXPECT_EQ(SessionCompleter::CompleteIntegration(nullptr, variables), 1);
    // No Eclipse path stored: the run warns and succeeds.
    EXPECT_EQ(SessionCompleter::CompleteIntegration(Open(), variables), 0);

    const auto failing = Open();
    failing->SetEclipsePath(director.Executable());
    DataModel::ActionRemove removal;
    removal.SetId("p.one");
    // This session is filled by hand and passed on without being saved, so the completion works on
    // the object it is given.
    failing->Append(QList<DataModel::ActionRemove>{removal});
    director.SetRoots({"p.one/1.0.0"});
    // Makes the removal batch and its fallback per id fail, and that failure must come back as the
    // result of the completion.
    director.FailWhenContains({"-u"});
    EXPECT_EQ(SessionCompleter::CompleteIntegration(failing, variables), 1);
}

} // namespace
