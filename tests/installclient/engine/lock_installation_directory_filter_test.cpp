/*
 * Checks how the lock filter chooses a folder for each node and when it locks it. A directory id
 * found in the cache database gives the recorded path, the lock and the name of a product that
 * recorded it; otherwise the manifest's default path applies, with the instance id added for the
 * root. Nodes sharing their parent's id follow the parent. Tests write rows with Record, execute
 * the filter with Run, and read the result from the nodes' variables and lock flag.
 */
#include "installclient/engine/filters/lock_installation_directory_filter.h"

#include "core/core_constants.h"
#include "core/core_exception.h"
#include "core/sequence/execution_sequence.h"
#include "installclient/engine/filters/default_selection_filter.h"
#include "installclient/engine/filters/reset_filter.h"
#include "metavariables/meta_variables_manager.h"
#include "tests/installclient/engine/cache_database_filter_test.h"

#include <gtest/gtest.h>

namespace ZolvaInstaller::InstallClient {
namespace {

using namespace Testing;

// P and A share root.dir, B and C have lib.dir of their own.
void GiveFolders(MemoryGraph& package)
{
    package.Manifest("P").SetInstallationDirectory(DirectoryRecord("root.dir", "/opt/tools"));
    package.Manifest("A").SetInstallationDirectory(DirectoryRecord("root.dir", "/opt/tools"));
    package.Manifest("B").SetInstallationDirectory(DirectoryRecord("lib.dir", "/opt/lib"));
    package.Manifest("C").SetInstallationDirectory(DirectoryRecord("lib.dir", "/opt/lib"));
}
// Gives two pairs that share a directory id: P with its child A, and B with its child C. The
// second pair shows that sharing works below the root too.
const char* const foldersPackage = "P(product): A req; B req\nB: C req";

class LockInstallationDirectoryFilterTest : public CacheDatabaseFilterTest {
protected:
    void SetUp() override
    {
        CacheDatabaseFilterTest::SetUp();
        GiveFolders(package);
        installer->SetVariable(Core::instanceIdVariableName, "2", {}, false, false);
    }

    // Either pointer may be null: without a database nothing counts as recorded, and without a
    // manager there is no instance id to add.
    void Run(StowkeeperCommon::DB::CacheDatabase* db, MetaVariables::MetaVariablesManager* variables)
    {
        LockInstallationDirectoryFilter filter(&graph, db, variables);
        EXPECT_EQ(filter.GetName(), "LockInstallationDirectoryFilter");
        filter.Execute();
        EXPECT_EQ(ExploredCount(package.pool), 0);
    }
    QString Get(const QString& node, const QString& name)
    {
        // An unset variable comes back as an empty string.
        return package.Node(node)->metaVariables->GetValue(name, false).toString();
    }
    QString InstallDir(const QString& node) { return Get(node, Core::installDirVariableName); }
    QString LockingProduct(const QString& node) { return Get(node, Core::productLockDirectoryVariableName); }
    bool Locked(const QString& node) { return package.Node(node)->installationDirectoryLocked; }
    void Record(const QString& product, const QString& id, const QString& path)
    {
        database->PutProduct(MakeProduct(product, "1"), MakeDir(id, path), MakePackage(product + ".package", "1"));
    }

    MemoryGraph package{foldersPackage};
    ComponentGraph graph = Built(package);
    std::shared_ptr<MetaVariables::MetaVariablesManager> installer =
        std::make_shared<MetaVariables::MetaVariablesManager>();
};

TEST_F(LockInstallationDirectoryFilterTest, DefaultFoldersGetTheInstanceIdOnTheRootOnly)
{
    struct Case {
        const char* name;
        QString instanceId; // null: no manager
        QString rootFolder;
        QString addition;
    };
    const QList<Case> cases{
        {"instance 2", "2", "/opt/tools-2", "-2"},
        {"empty instance id", "", "/opt/tools", "No addition"},
        {"no manager", QString(), "/opt/tools", "No addition"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryGraph fresh{foldersPackage};
        GiveFolders(fresh);
        ComponentGraph freshGraph = Built(fresh);
        // The line about the addition is logged at debug level and would be missing from the log
        // otherwise.
        Core::Log::SetDebugLogLevel(true);
        // In the case without a manager this value is set but not read, since the filter gets a
        // null pointer there.
        installer->SetVariable(Core::instanceIdVariableName, c.instanceId, {}, false, false);
        const qsizetype mark = Mark();
        LockInstallationDirectoryFilter(&freshGraph, nullptr, c.instanceId.isNull() ? nullptr : installer.get())
            .Execute();
        const auto folder = [&](const char* name) {
            return fresh.Node(name)->metaVariables->GetValue(Core::installDirVariableName, false).toString();
        };
        EXPECT_EQ(folder("P"), c.rootFolder);
        // The addition belongs to the root's folder, and A gets it by sharing the directory id. B
        // and C have their own default folder, which stays without "-2".
        EXPECT_EQ(folder("A"), c.rootFolder) << "shares the root's id";
        EXPECT_EQ(folder("B"), "/opt/lib");
        EXPECT_EQ(folder("C"), "/opt/lib");
        EXPECT_TRUE(LevelSince(mark, "DEBUG").contains("Installation directory addition: '" + c.addition));
        EXPECT_FALSE(fresh.Node("P")->installationDirectoryLocked);
    }
}

TEST_F(LockInstallationDirectoryFilterTest, RecordedDirectoryLocksTheRootAndThoseSharingItsId)
{
    // Two products record one directory. A node names a single locking product, here
    // "zolva.first".
    Record("zolva.first", "root.dir", "/opt/x/../y");
    Record("zolva.second", "root.dir", "/opt/x/../y");
    // Resets the count, so that the queries made by Record do not enter the total checked at the
    // end.
    QueriesSinceLastAsked();
    Run(database.get(), installer.get());
    for (const char* name : {"P", "A"}) {
        SCOPED_TRACE(name);
        // The recorded path is cleaned but gets no "-2", although the installer's instance id is
        // 2: the addition is meant for default folders.
        EXPECT_EQ(InstallDir(name), "/opt/y");
        EXPECT_TRUE(Locked(name));
        EXPECT_EQ(LockingProduct(name), "zolva.first");
    }
    EXPECT_FALSE(Locked("B"));
    EXPECT_EQ(InstallDir("B"), "/opt/lib");
    // root.dir: directory and products; lib.dir: the directory, once for
    // both B and C.
    EXPECT_EQ(QueriesSinceLastAsked(), 3);
}

TEST_F(LockInstallationDirectoryFilterTest, TwoNodesWithOneRecordedIdMakeOneLookup)
{
    Record("zolva.libs", "lib.dir", "/srv/lib");
    QueriesSinceLastAsked();
    Run(database.get(), nullptr);
    EXPECT_EQ(InstallDir("B"), "/srv/lib");
    EXPECT_EQ(InstallDir("C"), "/srv/lib");
    EXPECT_TRUE(Locked("C"));
    EXPECT_EQ(LockingProduct("C"), "zolva.libs");
    // root.dir is not recorded, so it costs the directory query alone; lib.dir costs that and the
    // query for its products. Looking up each of the four nodes separately would take 1 + 1 + 2 +
    // 2 = 6.
    EXPECT_EQ(QueriesSinceLastAsked(), 3) << "root.dir once, lib.dir's pair once";
}

TEST_F(LockInstallationDirectoryFilterTest, FolderSetAlreadyIsKeptAndFalseCountsAsUnset)
{
    Record("zolva.first", "root.dir", "/opt/recorded");
    package.Node("P")->metaVariables->SetVariable(Core::installDirVariableName, "/home/me/chosen", {}, false, false);
    package.Node("B")->metaVariables->SetVariable(Core::installDirVariableName, "false", {}, false, false);
    // P has a chosen folder, which wins over the recorded path, while the lock and its product
    // still come from the database. B holds the text "false", which is treated like no value, so
    // its default path is filled in.
    Run(database.get(), installer.get());
    EXPECT_EQ(InstallDir("P"), "/home/me/chosen");
    EXPECT_TRUE(Locked("P")) << "the recorded directory still locks it";
    EXPECT_EQ(LockingProduct("P"), "zolva.first");
    // A shares the root's id and takes the root's final folder, not the recorded one.
    EXPECT_EQ(InstallDir("A"), "/home/me/chosen");
    EXPECT_EQ(InstallDir("B"), "/opt/lib");
}

TEST_F(LockInstallationDirectoryFilterTest, ChildKeepsItsOwnLockUnderAnUnlockedParent)
{
    package.Node("C")->installationDirectoryLocked = true;
    // With no database nothing gets locked by this run, so the lock seen on C is the one set
    // before it. B, its parent with the same id, must not clear it.
    Run(nullptr, nullptr);
    EXPECT_FALSE(Locked("B"));
    EXPECT_TRUE(Locked("C"));
}

TEST_F(LockInstallationDirectoryFilterTest, RootStaysLockedAfterAResetAndASecondRun)
{
    Record("zolva.first", "root.dir", "/opt/recorded");
    Run(database.get(), installer.get());
    ASSERT_TRUE(Locked("P"));
    // Clears the lock flag, so the second run has to derive the lock from the database again.
    ResetFilter(&graph).Execute();
    ASSERT_FALSE(Locked("P"));
    Run(database.get(), installer.get());
    EXPECT_TRUE(Locked("P"));
    EXPECT_TRUE(Locked("A"));
    EXPECT_EQ(InstallDir("P"), "/opt/recorded");
    EXPECT_EQ(LockingProduct("P"), "zolva.first");
}

TEST_F(LockInstallationDirectoryFilterTest, UnusableFoldersFailWithTheirMessages)
{
    struct Case {
        const char* name;
        QString recordedPath; // null: not recorded
        QString defaultPath;
        QString message;
    };
    const QList<Case> cases{
        {"variable nobody sets", QString(), "[NoSuchFolder]/tools",
         "Failed to set default installation directory for node 'P,v=1'."},
        {"recorded empty path", "", "/opt/tools", "Incorrect value of default installation directory for node 'P,v=1': ''"},
        // Not the working directory.
        {"empty default path", QString(), "", "Incorrect value of default installation directory for node 'P,v=1': ''"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryGraph fresh{"P(product): A req"};
        fresh.Manifest("P").SetInstallationDirectory(DirectoryRecord("bad.dir", c.defaultPath));
        ComponentGraph freshGraph = Built(fresh);
        // A null string means no row at all, an empty one a row with an empty path. Asking isEmpty
        // here would merge the two cases.
        if (!c.recordedPath.isNull()) {
            Record("zolva.empty", "bad.dir", c.recordedPath);
        }
        // Holds a second lock filter with a selection filter behind it. The exception has to leave
        // the sequence at the first step, so P ends up not selected.
        Core::Sequence::ExecutionSequence sequence;
        sequence.AddStep(std::make_unique<LockInstallationDirectoryFilter>(&freshGraph, database.get(), nullptr));
        sequence.AddStep(std::make_unique<DefaultSelectionFilter>(&freshGraph));
        try {
            LockInstallationDirectoryFilter(&freshGraph, database.get(), nullptr).Execute();
            ADD_FAILURE() << "no exception";
        } catch (const Core::CoreException& e) {
            EXPECT_EQ(e.GetReason(), c.message);
        }
        // The walk has to clear its marks on the way out through an exception as well.
        EXPECT_EQ(ExploredCount(fresh.pool), 0);
        EXPECT_THROW(sequence.Execute(), Core::CoreException);
        EXPECT_FALSE(fresh.Node("P")->IsSelected()) << "the filters after it do not run";
    }
}

} // namespace
} // namespace ZolvaInstaller::InstallClient
