// The journal of an installation that writes down each created path as it
// is noted: what a kill leaves of it is enough for the next run to remove
// exactly what the installation created.
#include "stowkeeper/installunits/install_journal_p.h"

#include "stowkeeper/installunits/scratch_folder.h"
#include "tests/support/temp_tree.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QUrl>

#include <gtest/gtest.h>

namespace install_journal_test {

using namespace ZolvaInstaller;
using InstallUnits::InstallJournal;

const QStringList kPackage = {"zolva.journal.test", "1.0", "en_US"};

// The backup folder of this test's journal in the scratch folder.
QString BackupFolderOfThisTest()
{
    const QDir scratch(InstallUnits::ScratchFolder());
    for (const QString& name : scratch.entryList({"zolva-unit-backup-*"}, QDir::Dirs)) {
        QFile package(scratch.filePath(name + "/package"));
        if (package.open(QIODevice::ReadOnly) && package.readAll().startsWith(kPackage.first().toUtf8() + '\n')) {
            return scratch.filePath(name);
        }
    }
    return QString();
}

TEST(InstallJournalTest, WhatAKilledInstallationListedAsItWroteIsRemovedAndNothingElse)
{
    Testing::TempTree temp;
    const QString folder = temp.MakeDir("install");
    // Someone else's file, named as the start of a path the installation
    // writes: a kill that cuts that path's line short must not name it.
    const QString foreign = temp.WriteFile("install/data", "not the installation's");
    InstallUnits::SetInstallingPackage(kPackage);
    const auto reset = qScopeGuard([] { InstallUnits::SetInstallingPackage({}); });

    QString left;
    const auto removeLeft = qScopeGuard([&left] {
        if (!left.isEmpty()) {
            QDir(left).removeRecursively();
        }
    });
    {
        InstallJournal journal;
        journal.NoteFolder(folder);
        journal.WriteCreatedAsNoted();
        for (const char* relative : {"data.bin", "sub/one.txt", "sub/deeper/two.txt"}) {
            const QString path = folder + '/' + QString::fromUtf8(relative);
            EXPECT_FALSE(journal.NoteTarget(folder, path));
            ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
            Testing::WriteFileAt(path, "written");
        }
        const QString backup = BackupFolderOfThisTest();
        ASSERT_FALSE(backup.isEmpty());
        left = backup + "-left-by-a-kill";
        // The kill: the journal's folder stays as it is now, with the line of
        // the next path cut short.
        ASSERT_TRUE(QDir().rename(backup, left));
        QFile list(left + "/created");
        ASSERT_TRUE(list.open(QIODevice::Append));
        list.write(QUrl::toPercentEncoding(folder + "/data", "/"));
    }

    InstallJournal::RestoreLeftBackup(left, [](const QStringList& package) {
        EXPECT_EQ(package, kPackage);
        return false;
    });

    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{"data"});
    QFile kept(foreign);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "not the installation's");
}

// What a killed installation left is removed from the folders it found,
// never through a link that replaced one of them since, and not at all in a
// folder that is no longer the one it found (removed and made again).
TEST(InstallJournalTest, TheCleanupAfterAKillNeverFollowsALinkNorEntersAFolderMadeAnew)
{
    for (const bool replacedByALink : {true, false}) {
        SCOPED_TRACE(replacedByALink ? "a folder on the way replaced by a link" : "the folder made anew");
        Testing::TempTree temp;
        const QString folder = temp.MakeDir("install");
        temp.MakeDir("install/existing");
        InstallUnits::SetInstallingPackage(kPackage);
        const auto reset = qScopeGuard([] { InstallUnits::SetInstallingPackage({}); });
        QString left;
        const auto removeLeft = qScopeGuard([&left] {
            if (!left.isEmpty()) {
                QDir(left).removeRecursively();
            }
        });
        {
            InstallJournal journal;
            journal.WriteCreatedAsNoted();
            for (const char* relative : {"existing/one.txt", "existing/sub/two.txt"}) {
                const QString path = folder + '/' + QString::fromUtf8(relative);
                EXPECT_FALSE(journal.NoteTarget(folder, path));
                ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
                Testing::WriteFileAt(path, "written");
            }
            const QString backup = BackupFolderOfThisTest();
            ASSERT_FALSE(backup.isEmpty());
            left = backup + "-left-by-a-kill";
            ASSERT_TRUE(QDir().rename(backup, left));
        }
        // The user's files where the killed installation's were.
        const QString users = replacedByALink ? temp.Join("outside") : temp.Join("install/existing");
        // The old folder is kept aside, so that the new one cannot get its
        // inode.
        ASSERT_TRUE(QDir().rename(temp.Join("install/existing"), temp.Join("aside")));
        Testing::WriteFileAt(users + "/one.txt", "the user's");
        Testing::WriteFileAt(users + "/sub/two.txt", "the user's");
        if (replacedByALink) {
            ASSERT_TRUE(QFile::link(users, temp.Join("install/existing")));
        }

        InstallJournal::RestoreLeftBackup(left, [](const QStringList&) { return false; });

        EXPECT_EQ(Testing::ReadFile(users + "/one.txt"), "the user's");
        EXPECT_EQ(Testing::ReadFile(users + "/sub/two.txt"), "the user's");
    }
}

} // namespace install_journal_test
