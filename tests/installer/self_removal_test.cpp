// The removal of the installer's locations by a self-removing copy: exactly
// what a signed file list names, and never what it must not touch.
#include "installclient/package/removal_refusal.h"
#include "installer/self_removal.h"
#include "installer/self_removal_check.h"
#include "installclient/package/back_end_folder.h"
#include "metavariables/meta_variables_manager.h"
#include "tests/support/file_list_writer.h"
#include "tests/support/environment_guard.h"
#include "tests/support/log_test_support.h"
#include "tests/support/privileges.h"
#include "tests/support/temp_tree.h"
#include "tests/support/test_signer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>

#include <sys/stat.h>

namespace ZolvaInstaller::Testing {
namespace {

using InstallClient::SelfRemoval;

class SelfRemovalTest : public MainLogTest {
protected:
    void SetUp() override
    {
        MainLogTest::SetUp();
        TrustTestRoot();
        home = temp.MakeDir("home");
        environment.Set("HOME", home.toLocal8Bit());
        removal = std::make_unique<SelfRemoval>(variables, temp.Join("running-copy"));
        removal->SetRetries(1, std::chrono::milliseconds(0));
    }

    TempTree temp;
    QString home;
    EnvironmentGuard environment;
    MetaVariables::MetaVariablesManager variables;
    std::unique_ptr<SelfRemoval> removal;
};

TEST_F(SelfRemovalTest, ASignedListRemovesExactlyTheListedFiles)
{
    const QString victim = temp.MakeDir("apps/zolva");
    temp.WriteFile("apps/zolva/bin/tool", "tool");
    temp.WriteFile("apps/zolva/lib/libz.so", "lib");
    temp.WriteFile("apps/zolva/notes.txt", "the user's notes");
    temp.WriteFile("apps/other/keep", "another program");
    WriteFileList(victim, {"bin/tool", "LIBS/libz.so"}, {{"LIBS", "lib"}});

    EXPECT_TRUE(removal->Remove("installerLocation", victim));
    EXPECT_EQ(SnapshotTree(victim).keys(), QStringList({"notes.txt"}))
        << "the listed files, the list, its signature and the emptied folders are gone";
    EXPECT_TRUE(QFile::exists(temp.Join("apps/other/keep")));
}

TEST_F(SelfRemovalTest, RefusedLocationsAreLeftAsTheyAre)
{
    const QString victim = temp.MakeDir("apps/zolva");
    temp.WriteFile("apps/zolva/file", "x");
    temp.WriteFile("home/file", "x");
    const struct {
        const char* name;
        QString path;
    } cases[] = {
        {"someLocation", victim}, // not a location of the installer
        {"installerCacheLocation", home},
        {"installerCacheLocation", home + "/../"},
        {"installerCacheLocation", QFileInfo(home).absolutePath()}, // holds the home
        {"installerCacheLocation", "apps/zolva"},
        {"installerCacheLocation", "[InstallDir]/zolva"},
        {"installerCacheLocation", QString()},
    };
    const TreeSnapshot before = SnapshotTree(temp.Path());
    for (const auto& one : cases) {
        EXPECT_FALSE(removal->Remove(one.name, one.path)) << one.name << " " << one.path.toStdString();
    }
    EXPECT_EQ(SnapshotTree(temp.Path()), before);
}

// Only the decision, for paths no test may ever put at risk.
TEST(LocationRemovalRefusal, ProtectsTheSystemAndTheHome)
{
    const QString home = "/home/users/ann";
    for (const QString& path :
         {QString("/"), QString("/tmp"), QString("/tmp/"), QString("/home/users/ann/"), QString("/home/users"),
          QString("/home/users/ann/../ann"), QString("relative"), QString("/opt/[InstallDir]"), QString()}) {
        EXPECT_FALSE(InstallClient::LocationRemovalRefusal(path, home).isEmpty()) << path.toStdString();
    }
    for (const QString& path : {QString("/home/users/ann/.zolva"), QString("/home/users/bob"), QString("/opt/zolva")}) {
        EXPECT_TRUE(InstallClient::LocationRemovalRefusal(path, home).isEmpty()) << path.toStdString();
    }
}

TEST_F(SelfRemovalTest, AProgramFolderGoesOnlyWithAValidList)
{
    const QString victim = temp.MakeDir("apps/zolva");
    temp.WriteFile("apps/zolva/bin/tool", "tool");
    WriteFileList(victim, {"bin/tool"}, {}, "stranger");
    const TreeSnapshot before = SnapshotTree(victim);
    EXPECT_FALSE(removal->Remove("installerLocation", victim));
    EXPECT_FALSE(removal->Remove("stowkeeperLocation", victim));
    EXPECT_EQ(SnapshotTree(victim), before) << "an untrusted list removes nothing from a program folder";

    EXPECT_TRUE(removal->Remove("installerCacheLocation", victim)) << "a cache goes whole";
    EXPECT_FALSE(QFileInfo::exists(victim));
}

// A self-removal stopped after it took the back end's manifest leaves the
// back end's signed list (the list always goes last): the next one
// recognises the folder by that list and takes exactly what it names. A
// folder whose list is not the back end's, or not signed by a trusted
// signer, is not taken for the back end's.
TEST_F(SelfRemovalTest, ABackEndFolderACutShortRemovalLeftIsFinishedByItsList)
{
    struct Case {
        const char* name;
        bool manifest;     // the signed manifest is still there
        QStringList listed; // empty: no list
        std::string signer;
        bool backEnd;
    };
    const QStringList shipped{"filelist.json", "stowkeeper.json", "stowkeeper.json.sig",
                              "Stowkeeper.app/Contents/MacOS/stowkeeper"};
    const Case cases[] = {
        {"as shipped", true, shipped, "signer", true},
        {"manifest taken", false, shipped, "signer", true},
        {"untrusted list", false, shipped, "stranger", false},
        {"another program's list", false, {"bin/tool"}, "signer", false},
        {"no list", false, {}, "signer", false},
    };
    InstallClient::SelfRemovalCheck check(temp.Join("running-copy"), "zolva.installer", temp.Join("cache"));
    for (const Case& one : cases) {
        SCOPED_TRACE(one.name);
        const QString folder = temp.MakeDir(QString("apps/%1").arg(one.name));
        // The folder the installer's signed manifest names for its back end.
        check.UseSignedLocations({}, {}, {folder}, temp.Join("state"), "stowkeeper.db");
        temp.WriteFile(QString("apps/%1/Stowkeeper.app/Contents/MacOS/stowkeeper").arg(one.name), "program");
        temp.WriteFile(QString("apps/%1/notes.txt").arg(one.name), "the user's");
        if (one.manifest) {
            temp.WriteFile(QString("apps/%1/stowkeeper.json").arg(one.name), "{}");
            SignFile(folder + "/stowkeeper.json");
        }
        if (!one.listed.isEmpty()) {
            WriteFileList(folder, one.listed, {}, one.signer);
        }
        EXPECT_EQ(InstallClient::IsBackEndFolder(folder), one.backEnd);
        EXPECT_EQ(check.LocationRefusal("stowkeeperLocation", folder, temp.Join("db")).isEmpty(), one.backEnd);
        if (!one.backEnd) {
            continue; // the check refuses it before anything is removed
        }
        const QStringList order = removal->GenerateFileList(folder + "/filelist.json");
        EXPECT_EQ(order.mid(order.size() - 2), QStringList({"filelist.json", "filelist.json.sig"}));
        EXPECT_TRUE(removal->Remove("stowkeeperLocation", folder));
        EXPECT_EQ(SnapshotTree(folder).keys(), QStringList({"notes.txt"}));
    }
}

// Of the folders of a listed location, only those that held listed entries
// and that this removal emptied go: another program's empty folder stays,
// and so does every folder that holds it.
TEST_F(SelfRemovalTest, OnlyFoldersThisRemovalEmptiedGo)
{
    const QString program = temp.MakeDir("apps/zolva");
    temp.WriteFile("apps/zolva/bin/tool", "ours");
    temp.WriteFile("apps/zolva/lib/deep/libz.so", "ours");
    temp.MakeDir("apps/zolva/plugins");
    temp.MakeDir("apps/zolva/share/other/empty");
    temp.WriteFile("apps/zolva/share/readme", "ours");
    WriteFileList(program, {"bin/tool", "lib/deep/libz.so", "share/readme"}, {});

    EXPECT_TRUE(removal->Remove("installerLocation", program));
    EXPECT_EQ(SnapshotTree(program).keys(), QStringList({"plugins", "share", "share/other", "share/other/empty"}));

    // Without such a folder, the emptied location itself goes.
    const QString backEnd = temp.MakeDir("apps/stowkeeper");
    temp.WriteFile("apps/stowkeeper/bin/stowkeeper", "ours");
    WriteFileList(backEnd, {"bin/stowkeeper"}, {});
    EXPECT_TRUE(removal->Remove("stowkeeperLocation", backEnd));
    EXPECT_FALSE(IsPresent(backEnd));
}

TEST_F(SelfRemovalTest, NoLinkIsFollowed)
{
    const QString outside = temp.MakeDir("outside");
    temp.WriteFile("outside/secret", "keep");
    temp.WriteFile("outside/other", "keep");
    const QString victim = temp.MakeDir("apps/zolva");
    temp.WriteFile("apps/zolva/own", "ours");
    ASSERT_TRUE(QFile::link(outside, victim + "/linked"));
    WriteFileList(victim, {"own", "linked/secret", "../outside/other", outside + "/other"}, {});

    EXPECT_FALSE(removal->Remove("installerLocation", victim)) << "listed files outside are reported";
    EXPECT_FALSE(QFile::exists(victim + "/own"));
    EXPECT_TRUE(QFile::exists(outside + "/secret"));
    EXPECT_TRUE(QFile::exists(outside + "/other"));

    const QString link = temp.Join("cache-link");
    ASSERT_TRUE(QFile::link(outside, link));
    EXPECT_TRUE(removal->Remove("applicationCacheLocation", link));
    EXPECT_FALSE(QFileInfo(link).isSymLink()) << "the link itself goes";
    EXPECT_EQ(SnapshotTree(outside).keys(), QStringList({"other", "secret"}));
}

TEST_F(SelfRemovalTest, EmptiedFoldersGoUpToTheHome)
{
    const QString file = temp.WriteFile("home/.zolva/cache/state.db", "db");
    EXPECT_TRUE(removal->Remove("stowkeeperDataBaseLocation", file));
    EXPECT_FALSE(QFileInfo::exists(home + "/.zolva"));
    EXPECT_TRUE(QFileInfo(home).isDir()) << "the home stays, empty as it is now";
    EXPECT_TRUE(removal->Remove("applicationCacheLocation", temp.Join("apps/missing")))
        << "nothing there is nothing to do";

    // A removal cut short took the location and the folder above it, and
    // left the one above that empty.
    temp.MakeDir("home/.zolva/installer");
    temp.WriteFile("home/.zolva/keep", "a file of the user's");
    EXPECT_TRUE(removal->Remove("installerCacheLocation", home + "/.zolva/installer/cache/zolva.installer"));
    EXPECT_FALSE(QFileInfo::exists(home + "/.zolva/installer"));
    EXPECT_TRUE(QFileInfo::exists(home + "/.zolva/keep")) << "a folder that holds anything stays";
}

// What holds a program's folder stays even when it is left empty, and so do
// the user's own folders and every folder that holds the running installer's.
TEST_F(SelfRemovalTest, EmptiedFoldersAboveStopAtWhatIsNotTheInstallers)
{
    const QString apps = temp.MakeDir("home/apps");
    const QString program = temp.MakeDir("home/apps/zolva-installer");
    temp.WriteFile("home/apps/zolva-installer/bin/installer", "program");
    WriteFileList(program, {"bin/installer"}, {});
    EXPECT_TRUE(removal->Remove("installerLocation", program));
    EXPECT_FALSE(QFileInfo::exists(program)) << "the emptied program folder itself goes";
    EXPECT_TRUE(QFileInfo(apps).isDir()) << "the folder that held it stays";

    const QString documents = temp.MakeDir("home/Documents");
    const QString inDocuments = temp.WriteFile("home/Documents/zolva/cache/state.db", "db");
    EXPECT_TRUE(removal->Remove("stowkeeperDataBaseLocation", inDocuments));
    EXPECT_FALSE(QFileInfo::exists(documents + "/zolva"));
    EXPECT_TRUE(QFileInfo(documents).isDir()) << "the user's documents folder stays, empty as it is";
    const QString downloads = temp.MakeDir("home/Downloads");
    EXPECT_FALSE(removal->Remove("installerCacheLocation", downloads)) << "a user's folder never goes whole";
    EXPECT_TRUE(QFileInfo(downloads).isDir());

    // A copy that runs from tools/zolva-installer keeps tools, empty or not.
    SelfRemoval fromTools(variables, temp.Join("tools/zolva-installer"));
    const QString cache = temp.WriteFile("tools/cache/state.db", "db");
    EXPECT_TRUE(fromTools.Remove("stowkeeperDataBaseLocation", cache));
    EXPECT_FALSE(QFileInfo::exists(temp.Join("tools/cache")));
    EXPECT_TRUE(QFileInfo(temp.Join("tools")).isDir());
    EXPECT_FALSE(fromTools.Remove("installerCacheLocation", temp.Join("tools"))) << "it holds the running installer";
}

// With administrator rights, a location another user owns is that user's:
// an installer copied into a user's folder and started from there, a cache
// folder of the user's, and a folder of the user's above an emptied location
// all stay; root's own location below them still goes.
TEST_F(SelfRemovalTest, AsRootWhatAnotherUserOwnsStays)
{
    if (!IsRoot()) {
        GTEST_SKIP() << "needs root to give the folders to another user";
    }
    const QString copy = temp.MakeDir("users/ann/zolva-installer");
    temp.WriteFile("users/ann/zolva-installer/bin/installer", "program");
    WriteFileList(copy, {"bin/installer"}, {});
    const QString cache = temp.MakeDir("users/ann/cache");
    temp.WriteFile("users/ann/cache/zolva.studio,v=1/payload.zip", "zip");
    const QString holder = temp.MakeDir("users/ann/state");
    const QString database = temp.WriteFile("users/ann/state/zolva/cache.db", "db");
    for (const QString& path : {copy, copy + "/bin", copy + "/bin/installer", copy + "/filelist.json",
                                copy + "/filelist.json.sig", cache, holder}) {
        ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), 65534, 65534), 0) << path.toStdString();
    }
    const TreeSnapshot before = SnapshotTree(temp.Join("users/ann"));

    EXPECT_FALSE(removal->Remove("installerLocation", copy));
    EXPECT_FALSE(removal->Remove("applicationCacheLocation", cache));
    EXPECT_TRUE(removal->Remove("stowkeeperDataBaseLocation", database)) << "root's own folder below goes";
    EXPECT_FALSE(QFileInfo::exists(holder + "/zolva"));
    EXPECT_TRUE(QFileInfo(holder).isDir()) << "the user's folder above it stays, empty as it is now";

    TreeSnapshot after = SnapshotTree(temp.Join("users/ann"));
    TreeSnapshot expected = before;
    expected.remove("state/zolva/cache.db");
    expected.remove("state/zolva");
    EXPECT_EQ(after.keys(), expected.keys());
    const QStringList logged = Logged();
    EXPECT_TRUE(std::any_of(logged.cbegin(), logged.cend(), [](const QString& text) {
        return text.contains("the path belongs to another user (uid 65534)");
    })) << logged.join('\n').toStdString();
}

// Files that cannot go at once are tried again after a wait, round after
// round, except in the folder the removing copy runs from; whether they went
// in the end decides. A file is held by a folder its user cannot write to
// (root could remove it anyway, so the removal runs as an unprivileged user).
TEST_F(SelfRemovalTest, BlockedFilesAreRetriedExceptInTheOwnFolder)
{
    MakeWorldUsable(temp.Path().toLocal8Bit().constData());
    const struct {
        const char* location;
        bool own;
        // The wait after which the file can go; 0 for never.
        int unblockedAfterWait;
        bool removed;
        int waits;
    } cases[] = {
        {"freed", false, 1, true, 1},
        {"stuck", false, 0, false, 3},
        {"own", true, 1, false, 0},
    };
    const int result = RunUnprivileged([&] {
        int failures = 0;
        for (size_t index = 0; index < std::size(cases); ++index) {
            const auto& one = cases[index];
            const QString root = temp.Join(one.location);
            const QString holder = root + "/held";
            QDir().mkpath(holder);
            QFile file(holder + "/file");
            if (!file.open(QIODevice::WriteOnly) || chmod(holder.toLocal8Bit().constData(), 0555) != 0) {
                return 100;
            }
            file.close();
            SelfRemoval selfRemoval(variables, one.own ? root : temp.Join("running-copy"));
            selfRemoval.SetRetries(3, std::chrono::milliseconds(0));
            int waits = 0;
            selfRemoval.SetRetryWait([&] {
                if (++waits == one.unblockedAfterWait) {
                    chmod(holder.toLocal8Bit().constData(), 0755);
                }
            });
            if (selfRemoval.Remove("applicationCacheLocation", root) != one.removed || waits != one.waits) {
                failures |= 1 << index;
            }
            chmod(holder.toLocal8Bit().constData(), 0755);
        }
        return failures;
    });
    EXPECT_EQ(result, 0) << "bit N set: case N removed or waited otherwise than expected";
    EXPECT_FALSE(QFileInfo::exists(temp.Join("freed")));
    EXPECT_TRUE(QFileInfo::exists(temp.Join("stuck/held/file")));
    EXPECT_TRUE(QFileInfo::exists(temp.Join("own/held/file")));
}

} // namespace
} // namespace ZolvaInstaller::Testing
