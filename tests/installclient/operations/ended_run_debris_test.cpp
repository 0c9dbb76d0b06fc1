// What runs that ended left in the download cache: the partial files in the
// package folders a run is about to fill, and the package folders nothing
// claims any more. Only the system's own names go; the user's files, links,
// what they lead to and claimed packages stay.
#include "installclient/operations/ended_run_debris.h"

#include "core/io/cache_folder_lock.h"
#include "core/io/cache_folder_record.h"

#include "database/session.h"
#include "tests/support/temp_tree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <tuple>

#include <sys/file.h>

namespace ZolvaInstaller::Testing {
namespace ended_run_debris_test {
namespace {

using namespace InstallClient::Operations;

TEST(EndedRunDebris, PartialFilesOfEndedRunsGoAndWhatTheRunFetchesStays)
{
    TempTree tree;
    const QString package = tree.MakeDir("downloads/zolva.core,v=1.0");
    const QString copied = tree.WriteFile("downloads/zolva.core,v=1.0/manifest.json.5f0c3a1e-0b7d-4c2b.part", "x");
    const QString downloaded = tree.WriteFile("downloads/zolva.core,v=1.0/core.zip.part", "x");
    const QString backup = tree.WriteFile("downloads/zolva.core,v=1.0/.core.zip.1a2b.part", "x");
    // A payload of the package that happens to end so.
    const QString payload = tree.WriteFile("downloads/zolva.core,v=1.0/notes.part", "payload");
    const QString complete = tree.WriteFile("downloads/zolva.core,v=1.0/core.zip", "zip");
    const QString outside = tree.WriteFile("elsewhere/kept.part", "x");
    const QString link = QDir(package).filePath("linked.part");
    ASSERT_TRUE(QFile::link(outside, link));
    const QString folderNamedSo = tree.MakeDir("downloads/zolva.core,v=1.0/sub.part");

    QStringList removed = RemoveLeftPartialFiles(package, {"core.zip", "notes.part", "manifest.json"});
    removed.sort();
    QStringList expected{copied, downloaded, backup};
    expected.sort();
    EXPECT_EQ(removed, expected);
    for (const QString& gone : expected) {
        EXPECT_FALSE(QFileInfo::exists(gone)) << gone.toStdString();
    }
    for (const QString& kept : {payload, complete, outside, folderNamedSo}) {
        EXPECT_TRUE(QFileInfo::exists(kept)) << kept.toStdString();
    }
    EXPECT_TRUE(QFileInfo(link).isSymLink());

    // A link standing for the package folder is not entered.
    const QString linkedPackage = tree.Join("downloads/zolva.docs,v=1.0");
    ASSERT_TRUE(QFile::link(tree.Join("elsewhere"), linkedPackage));
    EXPECT_EQ(RemoveLeftPartialFiles(linkedPackage, {}), QStringList());
    EXPECT_TRUE(QFileInfo::exists(outside));
}

// Session files of sessions made before this process, and the temporary
// files their killed writes left, go; this process's sessions, a temporary
// file its writer still holds, and other names stay.
TEST(EndedRunDebris, SessionFilesOfEarlierRunsAndTheirAbandonedTemporariesGo)
{
    TempTree tree;
    const QString current = StowkeeperCommon::Session::GenerateSessionId();
    const qint64 first = StowkeeperCommon::Session::FirstSessionNumberOfThisProcess();
    ASSERT_GT(first, 1);
    const auto sessionFile = [](const QString& id) {
        return StowkeeperCommon::Session::GenerateSessionObjectId(id) + ".json";
    };
    const QString earlierId = QString("zolva.sessionmanifest.%1").arg(first - 1);
    const QString earlier = tree.WriteFile("sessions/" + sessionFile(earlierId), "{}");
    const QString abandoned = tree.WriteFile("sessions/" + sessionFile(earlierId) + ".83fbcb7c.tmp", "{");
    const QString held = tree.WriteFile("sessions/" + sessionFile(earlierId) + ".0000abcd.tmp", "{");
    const QString own = tree.WriteFile("sessions/" + sessionFile(current), "{}");
    const QString ownTemporary = tree.WriteFile("sessions/" + sessionFile(current) + ".1234abcd.tmp", "{");
    const QString other = tree.WriteFile("sessions/" + sessionFile(earlierId) + ".notes.tmp", "x");

    QFile holder(held);
    ASSERT_TRUE(holder.open(QIODevice::ReadOnly));
    ASSERT_EQ(::flock(holder.handle(), LOCK_EX | LOCK_NB), 0);

    QStringList removed = RemoveStaleSessionFiles(tree.Join("sessions"));
    removed.sort();
    QStringList expected{earlier, abandoned};
    expected.sort();
    EXPECT_EQ(removed, expected);
    for (const QString& kept : {held, own, ownTemporary, other}) {
        EXPECT_TRUE(QFileInfo::exists(kept)) << kept.toStdString();
    }
}

// A package folder a run made (its record names what the run put there).
QString MadePackageFolder(TempTree& tree, const QString& name, const QStringList& files = {"manifest.json"})
{
    const QString folder = tree.Join("downloads/" + name);
    EXPECT_TRUE(Core::IO::CacheFolderRecord::Make(folder, files));
    for (const QString& file : files) {
        tree.WriteFile("downloads/" + name + "/" + file, "{}");
    }
    return folder;
}

TEST(EndedRunDebris, OnlyUnclaimedPackageFoldersARunMadeLeaveTheDownloadCache)
{
    TempTree tree;
    const QString cache = tree.MakeDir("downloads");
    const QString unregistered = MadePackageFolder(tree, "zolva.samples,v=1.0");
    const QString withLanguage = MadePackageFolder(tree, "zolva.docs,v=2.1,l=en-us");
    const QString registered = MadePackageFolder(tree, "zolva.core,v=1.0");
    const QString notAnObjectId = MadePackageFolder(tree, "my photos");
    const QString noVersion = MadePackageFolder(tree, "zolva.tools,v=");
    // Folders of the user's named like packages' (an offline package kept
    // in the cache among them), and what the user put into a made one.
    const QString usersFolder = tree.WriteFile("downloads/notes,v=2/keep.txt", "mine");
    const QString offline = tree.WriteFile("downloads/zolva.tools,v=3.0/manifest.json", "{}");
    const QString addedByTheUser = MadePackageFolder(tree, "zolva.ide,v=1.0");
    const QString added = tree.WriteFile("downloads/zolva.ide,v=1.0/mine.txt", "mine");
    const QString usersFile = tree.WriteFile("downloads/readme.txt", "mine");
    const QString target = tree.WriteFile("elsewhere/zolva.kept,v=1.0/manifest.json", "{}");
    const QString linked = QDir(cache).filePath("zolva.kept,v=1.0");
    ASSERT_TRUE(QFile::link(QFileInfo(target).absolutePath(), linked));
    // Inside an unclaimed folder a recorded name that is a link goes, never
    // what it leads to.
    ASSERT_TRUE(Core::IO::CacheFolderRecord::Make(unregistered, {"link"}));
    ASSERT_TRUE(QFile::link(target, QDir(unregistered).filePath("link")));

    QList<std::tuple<QString, QString, QString>> asked;
    const auto inUse = [&](const QString& id, const QString& version, const QString& language) {
        asked.append({id, version, language});
        return id == "zolva.core";
    };
    QStringList removed = RemoveUnclaimedDownloadCaches(cache, inUse);
    removed.sort();
    QStringList expected{unregistered, withLanguage};
    expected.sort();
    EXPECT_EQ(removed, expected);
    EXPECT_TRUE(asked.contains(std::make_tuple(QString("zolva.docs"), QString("2.1"), QString("en-us"))));
    for (const QString& kept : {registered, notAnObjectId, noVersion, usersFolder, offline, added, usersFile, target}) {
        EXPECT_TRUE(QFileInfo::exists(kept)) << kept.toStdString();
    }
    EXPECT_EQ(SnapshotTree(addedByTheUser).keys(), (QStringList{Core::IO::CacheFolderRecord::recordFileName, "mine.txt"}))
        << "only what the run put there went";
    EXPECT_TRUE(QFileInfo(linked).isSymLink());
    EXPECT_TRUE(QFileInfo(cache).isDir()) << "a cache folder that still holds something stays";

    // Emptied, a cache folder a run made goes as well; one the user made
    // (~/Downloads named as the cache) stays, empty.
    for (const bool made : {true, false}) {
        TempTree second;
        const QString only = second.Join("downloads");
        if (made) {
            ASSERT_TRUE(Core::IO::CacheFolderRecord::Make(only));
        } else {
            second.MakeDir("downloads");
        }
        MadePackageFolder(second, "zolva.samples,v=1.0", {"samples.zip", "sub/part.zip"});
        second.WriteFile("downloads/zolva.samples,v=1.0/samples.zip.1234.part", "cut short");
        EXPECT_EQ(RemoveUnclaimedDownloadCaches(only, inUse).size(), 1);
        EXPECT_EQ(QFileInfo::exists(only), !made) << "made: " << made;
        if (!made) {
            EXPECT_EQ(SnapshotTree(only).keys(), QStringList());
        }
    }
}

// A run over another machine state that shares the cache holds the folders
// it uses: those stay, the cache folder too, until that run lets them go.
TEST(EndedRunDebris, FoldersAnotherRunHoldsStayUntilItLetsThemGo)
{
    TempTree tree;
    const QString cache = tree.Join("downloads");
    ASSERT_TRUE(Core::IO::CacheFolderRecord::Make(cache));
    const QString held = MadePackageFolder(tree, "zolva.core,v=1.0", {"core.zip"});
    const QString free = MadePackageFolder(tree, "zolva.docs,v=1.0", {"docs.tgz"});
    const auto nothingClaims = [](const QString&, const QString&, const QString&) { return false; };
    {
        const Core::IO::CacheFolderLock cacheHeld = Core::IO::CacheFolderLock::Share(cache);
        ASSERT_TRUE(cacheHeld.IsHeld());
        {
            const Core::IO::CacheFolderLock folderHeld = Core::IO::CacheFolderLock::Share(held);
            ASSERT_TRUE(folderHeld.IsHeld());
            EXPECT_EQ(RemoveUnclaimedDownloadCaches(cache, nothingClaims), QStringList{free});
            EXPECT_TRUE(QFileInfo::exists(QDir(held).filePath("core.zip")));
        }
        EXPECT_EQ(RemoveUnclaimedDownloadCaches(cache, nothingClaims), QStringList{held});
        EXPECT_TRUE(QFileInfo(cache).isDir()) << "emptied, the cache folder another run holds stays";
    }
    MadePackageFolder(tree, "zolva.docs,v=1.0", {"docs.tgz"});
    EXPECT_EQ(RemoveUnclaimedDownloadCaches(cache, nothingClaims), QStringList{free});
    EXPECT_FALSE(QFileInfo::exists(cache)) << "emptied and let go, the cache folder a run made goes";
}

// Only a journal that names its package counts (one whose package was not
// named yet wrote nothing), and a last line the kill cut short names a path
// that was never written.
TEST(EndedRunDebris, WhatKilledInstallationsCreatedIsReadFromTheirJournals)
{
    TempTree tree;
    tree.WriteFile("scratch/run-1/package", "zolva.core\n1.0\n\n");
    tree.WriteFile("scratch/run-1/created", "@/opt\n/opt/studio\n/opt/studio/bin\n/opt/studio/bin/my%20tool\n/opt/stu");
    tree.WriteFile("scratch/run-2/created", "/opt/other/never\n");
    tree.WriteFile("scratch/run-3/package", "zolva.docs\n1.0\n\n");
    tree.WriteFile("scratch/run-3/created", "/opt/studio/share/../doc\n");
    tree.WriteFile("scratch/loose-file", "/opt/loose\n");

    const QSet<QString> left = PathsLeftByKilledInstallations(tree.Join("scratch"));
    EXPECT_EQ(left, QSet<QString>({"/opt/studio", "/opt/studio/bin", "/opt/studio/bin/my tool", "/opt/studio/doc"}));
    EXPECT_TRUE(PathsLeftByKilledInstallations(tree.Join("missing")).isEmpty());
}

} // namespace
} // namespace ended_run_debris_test
} // namespace ZolvaInstaller::Testing
