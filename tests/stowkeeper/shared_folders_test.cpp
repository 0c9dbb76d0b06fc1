// Folders that the units of one product share: "core" makes "share" with its
// own files, "docs" adds "share/doc/…" to it. However the two are removed,
// the folders the installs made go once empty, and a folder that was there
// before, or that holds a file of the user's or of another product, stays.
#include "stowkeeper/installunits/archive_install_unit.h"
#include "stowkeeper/installunits/file_list_naming.h"
#include "stowkeeper/installunits/installed_entries_p.h"
#include "stowkeeper/installunits/registered_file_lists.h"
#include "tests/stowkeeper/unit_test_support.h"
#include "tests/support/archive_builder.h"
#include "tests/support/log_test_support.h"
#include "tests/support/read_only_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <memory>

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Testing;
using InstallUnits::ArchiveInstallUnit;

namespace {

ArchiveMember File(const QString& name, const QByteArray& content)
{
    return {name, ArchiveMember::Kind::File, content, {}, 0644};
}

struct SharedFolderCase {
    const char* name;
    // Removed first: the unit that made "share" (core) or the one that
    // only added to it (docs).
    bool coreFirst;
    // What is in the installation folder before the installs: folders
    // (ending in '/') and files of the user's.
    QStringList before;
    // What the user writes after the installs.
    QStringList userFiles;
    // What is left after both removals.
    QStringList left;
};

void PrintTo(const SharedFolderCase& c, std::ostream* os)
{
    *os << c.name;
}

class SharedFolderTest : public MainLogTest {
protected:
    void SetUp() override
    {
        MainLogTest::SetUp();
        tree.MakeDir("install");
    }

    // A package of the cache root with its archive and its list of the
    // installation folder.
    struct Package {
        QString archive;
        QString list;
    };

    Package Write(const QString& objectId, const QList<ArchiveMember>& members) const
    {
        const QString archive = tree.Join("payload/" + objectId + ".tgz");
        QDir().mkpath(QFileInfo(archive).absolutePath());
        WriteArchive(archive, "pax", "gzip", members);
        return {archive, InstallUnits::FileListCacheFor(tree.Join("cache/" + objectId), installDir)};
    }

    void Install(const Package& package) const
    {
        ArchiveInstallUnit(package.archive, {Sha256Of(package.archive)}, installDir)
            .Install({{InstallUnits::fileListCacheParameter, package.list}});
    }

    // Removed by a later run, with a unit of its own.
    void Remove(const Package& package) const
    {
        ArchiveInstallUnit(package.archive, {Sha256Of(package.archive)}, installDir)
            .Uninstall({{InstallUnits::fileListCacheParameter, package.list}});
    }

    // Everything below the installation folder, folders ending in '/'.
    QStringList Left() const
    {
        QStringList entries;
        const TreeSnapshot snapshot = SnapshotTree(installDir);
        for (auto entry = snapshot.cbegin(); entry != snapshot.cend(); ++entry) {
            entries.append(entry.value() == "dir" ? entry.key() + '/' : entry.key());
        }
        entries.sort();
        return entries;
    }

    TempTree tree;
    const QString installDir = tree.Join("install");
    const Package core = Write("core,v=1", {File("bin/studio", "studio"), File("share/studio/readme.txt", "read me")});
    const Package docs = Write("docs,v=1", {File("share/doc/studio/guide.txt", "guide")});
};

class SharedFolders : public SharedFolderTest, public ::testing::WithParamInterface<SharedFolderCase> {};

TEST_P(SharedFolders, TheInstallsFoldersGoAndNothingElse)
{
    const SharedFolderCase& c = GetParam();
    for (const QString& entry : c.before) {
        entry.endsWith('/') ? (void)tree.MakeDir("install/" + entry) : (void)tree.WriteFile("install/" + entry, "mine");
    }
    Install(core);
    Install(docs);
    for (const QString& file : c.userFiles) {
        tree.WriteFile("install/" + file, "mine");
    }

    Remove(c.coreFirst ? core : docs);
    // The other unit's files are all there, and the first one's are gone.
    const QStringList afterFirst = Left();
    for (const QString& file : c.coreFirst ? QStringList{"share/doc/studio/guide.txt"}
                                           : QStringList{"bin/studio", "share/studio/readme.txt"}) {
        EXPECT_TRUE(afterFirst.contains(file)) << file.toStdString();
    }
    for (const QString& file : c.coreFirst ? QStringList{"bin/studio", "share/studio/readme.txt"}
                                           : QStringList{"share/doc/studio/guide.txt"}) {
        EXPECT_FALSE(afterFirst.contains(file)) << file.toStdString();
    }
    Remove(c.coreFirst ? docs : core);

    EXPECT_EQ(Left(), c.left);
    EXPECT_FALSE(IsPresent(tree.Join("cache"))) << "the records go with the lists";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SharedFolders,
    ::testing::Values(
        SharedFolderCase{"MakerFirst", true, {}, {}, {}}, SharedFolderCase{"MakerLast", false, {}, {}, {}},
        SharedFolderCase{"MakerFirstWithTheUsersFileInTheSharedFolder",
                         true,
                         {},
                         {"share/notes.txt"},
                         {"share/", "share/notes.txt"}},
        SharedFolderCase{"MakerFirstWithTheUsersFileBesideTheAddedFiles",
                         true,
                         {},
                         {"share/doc/notes.txt"},
                         {"share/", "share/doc/", "share/doc/notes.txt"}},
        SharedFolderCase{"ASharedFolderThatWasThereBefore", true, {"share/", "notes.txt"}, {}, {"notes.txt", "share/"}},
        SharedFolderCase{"ANestedFolderThatWasThereBefore", true, {"share/doc/"}, {}, {"share/", "share/doc/"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A repair that installs again (its record of installed entries lost)
// keeps the folders the first install made and those handed to it.
TEST_F(SharedFolderTest, AnInstallOverAnEarlierOneKeepsWhatItsRecordHeld)
{
    Install(core);
    Install(docs);
    Remove(core);
    ASSERT_TRUE(QFile::remove(InstallUnits::InstalledEntriesFileOf(docs.list)));
    ArchiveInstallUnit(docs.archive, {Sha256Of(docs.archive)}, installDir)
        .Repair({{InstallUnits::fileListCacheParameter, docs.list}});
    ASSERT_TRUE(IsPresent(installDir + "/share/doc/studio/guide.txt"));

    Remove(docs);
    EXPECT_EQ(Left(), QStringList());
}

// A record that cannot take the folder (its cache folder read-only) does not
// fail the removal that hands the folder over: that removal is done, and
// the folder stays after the other one.
TEST_F(SharedFolderTest, ARecordThatCannotBeWrittenLeavesTheFolderAndTheRemovalDone)
{
    Install(core);
    Install(docs);
    {
        ReadOnlyFolder locked(QFileInfo(docs.list).path());
        if (!locked.IsReadOnly()) {
            GTEST_SKIP() << "this process cannot make a folder read-only";
        }
        EXPECT_NO_THROW(Remove(core));
    }
    EXPECT_FALSE(IsPresent(core.list));
    EXPECT_TRUE(
        Logged().join('\n').contains(QString("The folders that '%1' keeps stay after its removal: ").arg(docs.list)));

    Remove(docs);
    EXPECT_EQ(Left(), QStringList{"share/"});
}

// Core and docs registered for products: a folder core made and docs'
// files keep goes with docs when both are of one product, and stays when
// docs belongs to another one (the folder was there before that one's
// install).
struct OwnersCase {
    const char* name;
    const char* docsProduct;
    QStringList left;
};

void PrintTo(const OwnersCase& c, std::ostream* os)
{
    *os << c.name;
}

class SharedFoldersOfProducts : public SharedFolderTest, public ::testing::WithParamInterface<OwnersCase> {};

TEST_P(SharedFoldersOfProducts, AreHandedOverWithinAProductOnly)
{
    const auto packageFolder = [](const Package& package) {
        return QFileInfo(QFileInfo(package.list).path()).fileName();
    };
    QList<InstallUnits::ListedRegistration> registrations = {
        {packageFolder(core), installDir, "studio,v=1"},
        {packageFolder(docs), installDir, QString::fromLatin1(GetParam().docsProduct)}};
    InstallUnits::UseRegistrationsOfFileLists([&registrations] { return registrations; });
    const auto reset = qScopeGuard([] { InstallUnits::UseRegistrationsOfFileLists({}); });
    Install(core);
    Install(docs);

    Remove(core);
    registrations.removeFirst();
    Remove(docs);

    EXPECT_EQ(Left(), GetParam().left);
}

INSTANTIATE_TEST_SUITE_P(Owners, SharedFoldersOfProducts,
                         ::testing::Values(OwnersCase{"OneProduct", "studio,v=1", {}},
                                           OwnersCase{"TwoProducts", "manuals,v=1", {"share/"}}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
