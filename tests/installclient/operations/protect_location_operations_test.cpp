// Protecting the folders a run writes to: which folders are made, once per
// installation directory, and that a rollback takes back only what the run
// created.
#include "core/core_constants.h"
#include "datamodel/package/unified_package_manifest.h"
#include "installclient/engine/component_graph.h"
#include "installclient/operations/protect_location_operations.h"
#include "installclient/package/made_install_folder_note.h"
#include "metavariables/meta_variables_manager.h"
#include "tests/installclient/operations/fake_backend_operation.h"
#include "tests/support/in_memory_manifest_source.h"
#include "tests/support/temp_tree.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Testing;
using namespace ZolvaInstaller::InstallClient::Operations;

namespace {

// Holds the temporary folder and the node pool that the tests build their graphs from, and checks
// the operations both by the folders on disk and by the log lines they write.
class ProtectLocationTest : public LogLinesTest {
protected:
    // A node in the pool whose component installs into `dir` (id `dirId`).
    InstallClient::ComponentNode* Node(const QString& id, const QString& dirId, const QString& dir, bool selected)
    {
        auto manifest = std::make_shared<DataModel::UnifiedPackageManifest>();
        manifest->SetId(id);
        manifest->SetVersion("1.0");
        DataModel::InstallationDirectory directory;
        directory.SetId(dirId);
        manifest->SetInstallationDirectory(directory);
        // The pool makes the node and the tests hold plain pointers to it, so none of them deletes
        // a node.
        InstallClient::ComponentNode* node =
            pool.NewObject(std::make_unique<InMemoryManifestSource>(manifest), nullptr, InstallClient::SignedFileSize());
        // The manifest carries only the directory's id; the path comes from this variable of the
        // node. Two nodes can thus share an id and still name different folders.
        node->metaVariables->SetVariable(Core::installDirVariableName, dir);
        node->selectionState = selected ? 1 : 0;
        return node;
    }

    // Enters the child in the parent's list only. The child itself is not told, so the order of
    // the Link calls is the order of the children.
    static void Link(InstallClient::ComponentNode* parent, InstallClient::ComponentNode* child)
    {
        parent->children.append({child, nullptr});
    }

    // Runs one direction of the operation and returns the status it finished with. There is no
    // event loop here, so Finished has to be emitted before Execute or Rollback returns, and
    // exactly once.
    static Status Once(IOperation& operation, bool rollback)
    {
        // The spy has to listen before the call, since the signal comes during it.
        QSignalSpy finished(&operation, &IOperation::Finished);
        rollback ? operation.Rollback() : operation.Execute();
        EXPECT_EQ(finished.size(), 1);
        // Without a signal there is no first entry to read. Cancel stands in because no test here
        // expects it, so the caller's comparison fails as well.
        return finished.isEmpty() ? Status::Cancel : finished[0][0].value<Status>();
    }

    // Collects the log lines since `mark` that contain `part`, each cut to begin at `part`.
    // Whatever the log puts in front drops away, so a test can compare whole messages such as
    // "Empty download location".
    QStringList LinesWith(qsizetype mark, const QString& part) const
    {
        QStringList found;
        for (const QString& line : LinesSince(mark)) {
            if (line.contains(part)) {
                found.append(line.mid(line.indexOf(part)));
            }
        }
        return found;
    }

    // Plain joining, so `relative` comes without a leading slash.
    QString At(const QString& relative) const { return folder.Path() + "/" + relative; }

    TempTree folder;
    InstallClient::NodePool pool;
};

TEST_F(ProtectLocationTest, OneFolderPerDirectoryIdForTheSelectedComponentsAndOnlyCreatedFoldersGoBack)
{
    ASSERT_TRUE(QDir().mkpath(At("existing")));
    // This folder is empty and stays so apart from what the run makes in it. A rollback that
    // removed every empty parent would take it too, which the end of the test rules out.
    ASSERT_TRUE(QDir().mkpath(At("empty")));
    InstallClient::ComponentNode* root = Node("prod", "prod.dir", At("unselected"), false);
    // Nodes "a" and "b" share the directory id "main" but name different paths. The first one
    // reached decides, so empty/new/main is made and "other" is not.
    InstallClient::ComponentNode* first = Node("a", "main", At("empty/new/main"), true);
    InstallClient::ComponentNode* second = Node("b", "main", At("other"), true);
    InstallClient::ComponentNode* middle = Node("m", "mid.dir", At("middle"), false);
    InstallClient::ComponentNode* deep = Node("c", "extra", At("existing/extra"), true);
    Link(root, first);
    Link(root, middle);
    // Both children hang below an unselected node. "middle" gets no folder of its own, yet the
    // walk has to go on through it to reach "c" and make existing/extra.
    Link(middle, second);
    Link(middle, deep);
    InstallClient::ComponentGraph graph(root, &pool);
    // The last argument is the path of the database file, not of a folder. What gets made is its
    // parent, db/deeper.
    ProtectIntallLocationOperation protect("protect.operation.x", "Protecting", &graph, At("existing/icache"),
                                           At("dcache/d"), At("db/deeper/cache.db"));
    protect.SetSessionId("zolva.sessionmanifest.1");
    const qsizetype mark = Mark();

    EXPECT_EQ(Once(protect, false), Status::Success);

    EXPECT_EQ(LinesWith(mark, "Creating install dir").size(), 2); // "main" once, "extra"
    for (const char* made : {"empty/new/main", "existing/extra", "existing/icache", "dcache/d", "db/deeper"}) {
        EXPECT_TRUE(QFileInfo(At(made)).isDir()) << made;
    }
    for (const char* never : {"unselected", "other", "middle"}) {
        EXPECT_FALSE(QFileInfo::exists(At(never))) << never;
    }
    // The walk over the graph must leave no node marked as explored, or a later walk that skips
    // marked nodes would miss them.
    for (const InstallClient::ComponentNode* node : {root, first, second, middle, deep}) {
        EXPECT_FALSE(node->explored);
    }
    // The back end filled one of the created folders.
    ASSERT_TRUE(QDir().mkpath(At("existing/extra/bin")));
    QFile file(At("existing/extra/bin/tool"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    // A second mark keeps the lines of the run out of the comparison with those of the rollback.
    const qsizetype rollbackMark = Mark();
    EXPECT_EQ(Once(protect, true), Status::Success);

    // The order counts: the install folders go in the reverse of the order in which the graph
    // reaches them, then the download cache, the installer cache and the database folder.
    // existing/extra is listed although it holds a file, because the line announces an attempt;
    // the folder itself stays.
    EXPECT_EQ(LinesWith(rollbackMark, "Removing created"),
              QStringList({QString("Removing created install directory '%1', if its empty").arg(At("existing/extra")),
                           QString("Removing created install directory '%1', if its empty")
                               .arg(At("empty/new/main")),
                           QString("Removing created download cache directory '%1', if its empty").arg(At("dcache/d")),
                           QString("Removing created installer cache directory '%1', if its empty")
                               .arg(At("existing/icache")),
                           QString("Removing created cacheDb directory '%1', if its empty").arg(At("db/deeper"))}));
    EXPECT_TRUE(QFileInfo::exists(At("existing/extra/bin/tool")));
    // Parents made along the way go as well. For empty/new/main the run had made "new" and "main",
    // so both vanish and the removal ends at "empty".
    for (const char* gone : {"empty/new", "existing/icache", "dcache", "db"}) {
        EXPECT_FALSE(QFileInfo::exists(At(gone))) << gone;
    }
    // Empty, but there before the run.
    EXPECT_TRUE(QFileInfo(At("empty")).isDir());
    EXPECT_TRUE(QFileInfo(At("existing")).isDir());
    EXPECT_TRUE(QFileInfo(folder.Path()).isDir());
}

TEST_F(ProtectLocationTest, ExistingFoldersAreNotCreatedAndARollbackLeavesThem)
{
    ASSERT_TRUE(QDir().mkpath(At("install")));
    ASSERT_TRUE(QDir().mkpath(At("cache")));
    InstallClient::ComponentNode* root = Node("prod", "main", At("install"), true);
    InstallClient::ComponentGraph graph(root, &pool);
    // The two empty paths stand for a download cache and a database that are not set. Each is
    // logged and passed over, and the status remains Success.
    ProtectIntallLocationOperation protect("p", "Protecting", &graph, At("cache"), "", "");
    const qsizetype mark = Mark();

    EXPECT_EQ(Once(protect, false), Status::Success);
    EXPECT_EQ(Once(protect, true), Status::Success);

    EXPECT_TRUE(LinesWith(mark, "Creating").isEmpty());
    EXPECT_TRUE(LinesWith(mark, "Removing created").isEmpty());
    EXPECT_EQ(LinesWith(mark, "Empty ").size(), 2); // download cache, database
    // Both folders are empty, so being empty is not what decides; they stay because the run did
    // not create them.
    EXPECT_TRUE(QFileInfo(At("install")).isDir());
    EXPECT_TRUE(QFileInfo(At("cache")).isDir());
}

TEST_F(ProtectLocationTest, AFolderThatCannotBeMadeGivesSuccessWithFailAndTheRestGoesOn)
{
    // A regular file stands where a parent folder is needed, so file/install and file/cache can't
    // be made whatever rights the test runs with.
    QFile blocker(At("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    InstallClient::ComponentNode* root = Node("prod", "main", At("file/install"), true);
    InstallClient::ComponentGraph graph(root, &pool);
    ProtectIntallLocationOperation protect("p", "Protecting", &graph, At("file/cache"), At("download"), "");
    const qsizetype mark = Mark();

    EXPECT_EQ(Once(protect, false), Status::SuccessWithFail);

    // One line for the install folder and one for the installer cache. The download folder is made
    // all the same, so a failure doesn't end the run.
    EXPECT_EQ(LinesWith(mark, "Failed to create").size(), 2);
    EXPECT_TRUE(QFileInfo(At("download")).isDir());
}

// The note that the product's install made its installation folder: written
// before a missing folder is made (or for the folder made when the location
// was set), kept when an earlier run cut short left it for that folder,
// never written for a folder that was there; a rollback that takes the
// folder takes the note and its emptied cache folder.
TEST_F(ProtectLocationTest, TheNoteOfTheInstallationFolderNamesOnlyAFolderAnInstallMade)
{
    // What the note says before the run: nothing, the folder about to be installed into, or some
    // other folder.
    enum class Earlier { None, ThisFolder, AnotherFolder };
    // The first flags and `earlier` set the scene, the last two are the expected results.
    // `folderThere` serves both ends: it also tells whether the folder stands after the rollback.
    struct Case {
        const char* name;
        bool folderThere;
        bool installed;
        Earlier earlier;
        bool chosenByTheWindow;
        bool notedAfterRun;
        bool notedAfterRollback;
    };
    // Some rows differ in a single point. A folder chosen by the window is noted on a first
    // install, but the same folder on a repair is not, since `installed` is set. When a repair
    // makes a deleted folder again, the rollback takes the folder back but the note stays; after a
    // first install both go.
    const Case cases[] = {
        {"a first install makes the folder", false, false, Earlier::None, false, true, false},
        {"over a stale note of another folder", false, false, Earlier::AnotherFolder, false, true, false},
        {"into the user's empty folder", true, false, Earlier::None, false, false, false},
        {"into the user's folder, a note of another", true, false, Earlier::AnotherFolder, false, false, false},
        {"after a run cut short that made it", true, false, Earlier::ThisFolder, false, true, true},
        {"made when the location was set", true, false, Earlier::None, true, true, true},
        {"a repair keeps the note", true, true, Earlier::ThisFolder, false, true, true},
        {"a repair leaves the user's folder the user's", true, true, Earlier::None, true, false, false},
        {"a repair makes the deleted folder again", false, true, Earlier::None, false, true, true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // A new tree for each row, so no note or folder of one row can reach the next.
        const TempTree tree;
        const QString installDir = tree.Path() + "/install";
        const QString productCache = tree.Path() + "/icache/product";
        if (test.folderThere) {
            ASSERT_TRUE(QDir().mkpath(installDir));
        }
        const InstallClient::MadeInstallFolderNote note(productCache);
        if (test.earlier != Earlier::None) {
            // Written before the operation exists, as an earlier run would have left it.
            ASSERT_TRUE(note.Record(test.earlier == Earlier::ThisFolder ? installDir : tree.Path() + "/other"));
        }
        InstallClient::ComponentNode* root = Node("prod", "main", installDir, true);
        root->installationState =
            test.installed ? DataModel::InstallationState::installed : DataModel::InstallationState::notinstalled;
        if (test.chosenByTheWindow) {
            // Tells the run that this folder, though already there, was made for the install when
            // the location was set.
            root->metaVariables->SetVariable(InstallClient::MadeInstallFolderNote::chosenFolderVariableName,
                                             installDir);
        }
        InstallClient::ComponentGraph graph(root, &pool);
        ProtectIntallLocationOperation protect("p", "Protecting", &graph, tree.Path() + "/icache", "", "");
        // The note lives in this folder, so it has to be known before Execute.
        protect.SetProductCacheFolder(productCache);

        EXPECT_EQ(Once(protect, false), Status::Success);
        EXPECT_TRUE(QFileInfo(installDir).isDir());
        EXPECT_EQ(note.Names(installDir), test.notedAfterRun);
        if (!test.notedAfterRun) {
            // Names would also be false for a note of another folder. Reading the note shows that
            // a stale one has been cleared away and not merely ignored.
            EXPECT_EQ(note.Read(), QString()) << "no note of another folder stands either";
        }

        EXPECT_EQ(Once(protect, true), Status::Success);
        EXPECT_EQ(QFileInfo(installDir).isDir(), test.folderThere);
        EXPECT_EQ(note.Names(installDir), test.notedAfterRollback);
        // Holds for the first two rows, where the rollback takes back the note. In the second the
        // cache folder had been there since the stale note was recorded, and it goes all the same.
        if (!test.notedAfterRollback && test.notedAfterRun) {
            EXPECT_FALSE(QFileInfo::exists(productCache)) << "the cache folder made for the note goes with it";
        }
    }
}

// A note that already names the folder (written when the location was set,
// or by a run cut short before it made the folder) is the file it would be
// written as: the run keeps that very file, and its rollback treats it as its
// own note as before.
TEST_F(ProtectLocationTest, ANoteThatNamesTheFolderAlreadyIsNotWrittenAgain)
{
    // `folderThere` is again also the expected end: the folder and its note survive the rollback
    // just where the folder was there before the run.
    struct Case {
        const char* name;
        bool folderThere;
        bool chosenByTheWindow;
    };
    const Case cases[] = {
        {"made when the location was set", true, true},
        {"a run cut short between its note and the folder", false, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const TempTree tree;
        const QString installDir = tree.Path() + "/install";
        const QString productCache = tree.Path() + "/icache/product";
        if (test.folderThere) {
            ASSERT_TRUE(QDir().mkpath(installDir));
        }
        const InstallClient::MadeInstallFolderNote note(productCache);
        ASSERT_TRUE(note.Record(installDir));
        // The word struct is needed, because the function of the same name hides the type.
        struct stat before {};
        ASSERT_EQ(::stat(QFile::encodeName(note.Path()).constData(), &before), 0);
        InstallClient::ComponentNode* root = Node("prod", "main", installDir, true);
        root->installationState = DataModel::InstallationState::notinstalled;
        if (test.chosenByTheWindow) {
            root->metaVariables->SetVariable(InstallClient::MadeInstallFolderNote::chosenFolderVariableName,
                                             installDir);
        }
        InstallClient::ComponentGraph graph(root, &pool);
        ProtectIntallLocationOperation protect("p", "Protecting", &graph, tree.Path() + "/icache", "", "");
        protect.SetProductCacheFolder(productCache);
        const qsizetype mark = Mark();

        EXPECT_EQ(Once(protect, false), Status::Success);
        struct stat after {};
        ASSERT_EQ(::stat(QFile::encodeName(note.Path()).constData(), &after), 0);
        // A file written anew and moved into place gets another inode, even with the same text.
        // Writing into the old file would keep the inode, which is why the log is checked for
        // "Noted in" as well.
        EXPECT_EQ(after.st_ino, before.st_ino) << "the note was replaced by a new file";
        EXPECT_EQ(LinesWith(mark, "Noted in"), QStringList{});
        EXPECT_TRUE(note.Names(installDir));

        // The folder the run made goes back, and the note with it; a folder
        // made when the location was set stays noted.
        EXPECT_EQ(Once(protect, true), Status::Success);
        EXPECT_EQ(QFileInfo(installDir).isDir(), test.folderThere);
        EXPECT_EQ(note.Names(installDir), test.folderThere);
    }
}

TEST_F(ProtectLocationTest, ASkippedRollbackRemovesNothing)
{
    // Neither "a" nor "a/b" is there yet, so the run creates both and a rollback would have
    // something to remove.
    ProtectDownloadLocationOperation protect("protectdownloaddir.operation", "Protecting", At("a/b"));
    protect.SetSkipRollback(true);
    const qsizetype mark = Mark();

    EXPECT_EQ(Once(protect, false), Status::Success);
    // A skipped rollback still finishes, and with Success. Only the log line, which names the
    // operation by its id, shows that nothing was done.
    EXPECT_EQ(Once(protect, true), Status::Success);

    EXPECT_TRUE(QFileInfo(At("a/b")).isDir());
    EXPECT_EQ(LinesWith(mark, "Skipping rolling back of"),
              QStringList{"Skipping rolling back of 'protectdownloaddir.operation'."});
}

TEST_F(ProtectLocationTest, TheDownloadLocationGoesBackUpToTheFirstFolderItCreated)
{
    ASSERT_TRUE(QDir().mkpath(At("kept")));
    // "kept" is there already, so the run makes "new" and "deeper". The rollback removes these two
    // and stops at "kept", though that is empty by then.
    ProtectDownloadLocationOperation created("d", "Protecting", At("kept/new/deeper"));
    ProtectDownloadLocationOperation empty("d", "Protecting", "");
    const qsizetype mark = Mark();

    EXPECT_EQ(Once(created, false), Status::Success);
    EXPECT_EQ(Once(empty, false), Status::Success);
    EXPECT_EQ(Once(created, true), Status::Success);

    EXPECT_FALSE(QFileInfo::exists(At("kept/new")));
    EXPECT_TRUE(QFileInfo(At("kept")).isDir());
    // Only the operation without a path logs this; it also finishes with Success and makes
    // nothing.
    EXPECT_EQ(LinesWith(mark, "Empty "), QStringList{"Empty download location"});
}

} // namespace
