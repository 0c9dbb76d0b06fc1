// Packages that more than one registration needs: the same zip and cup
// packages installed for two products in two folders, and two packages that
// list the same file. A removal for one owner never takes what another still
// needs, and the last removal leaves nothing.
#include "tests/stowkeeper/backend_run_support.h"
#include "tests/support/log_test_support.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Testing;

namespace {

const QString zipId = "zolva.shared.tools";
const QString cupId = "zolva.shared.content";
const QString docsId = "zolva.shared.docs";
const QString secondProductId = "zolva.second.product";

const QList<TestFile> cupFiles = {{"root/bin/run", "#!/bin/sh\n", true}, {"root/data/table.txt", "1 2 3\n", false}};

TestUnifiedPackage CupComponent()
{
    TestUnifiedPackage cup;
    cup.id = cupId;
    cup.version = "3.0";
    cup.type = "cup";
    cup.payloads = {TestPayload::Cup("content.cup", cupFiles, {{"root", "[InstallDir]"}})};
    return cup;
}

QStringList CupNames()
{
    return {"bin/run", "data/table.txt"};
}

class SharedPackageTest : public ::testing::Test {
protected:
    BackEndRun run{ProductWith({ZipComponent(zipId, toolFiles), CupComponent(),
                                ZipComponent(docsId, {{"share/readme.txt", "read me\n", false}})})};

    QString Folder(const QString& name) const { return QDir(run.package.Root()).filePath(name); }

    // The run for the first product (the package's own) or the second one.
    TestRunResult RunFor(const QString& product, const QString& action, const QString& id,
                         const QString& folder = QString()) const
    {
        return run.Run(
            action, id,
            [&](Core::CommandLine::StowkeeperCommandLineBuilder& builder) {
                builder.SetProduct(product, Core::Version("2024.1"), QString());
            },
            folder);
    }

    QStringList RowsOf(const char* table) const { return run.AllRows(QString::fromLatin1(table)); }
};

TEST_F(SharedPackageTest, TwoProductsInTwoFoldersKeepEachOthersFilesCachesAndRegistrations)
{
    const QString first = Folder("first");
    const QString second = Folder("second");
    for (const auto& [product, folder] : {std::pair(productId, first), std::pair(secondProductId, second)}) {
        for (const QString& id : {zipId, cupId}) {
            const TestRunResult install = RunFor(product, "install", id, folder);
            ASSERT_EQ(install.exitCode, 0) << id.toStdString() << install.standardError.toStdString();
        }
    }
    QStringList both = Names(toolFiles) + CupNames();
    both.sort();
    ASSERT_EQ(FilesBelow(first), both);
    ASSERT_EQ(FilesBelow(second), both);
    const TreeSnapshot secondBefore = SnapshotTree(second);

    for (const QString& id : {zipId, cupId}) {
        const TestRunResult remove = RunFor(productId, "remove", id);
        ASSERT_EQ(remove.exitCode, 0) << id.toStdString() << remove.standardError.toStdString();
        EXPECT_EQ(run.Owners(id), QStringList{id + "|" + secondProductId});
        // Both caches stay for the second product's removal.
        EXPECT_TRUE(QFileInfo(run.PackageCacheFolder(id)).isDir()) << id.toStdString();
        EXPECT_TRUE(QFileInfo(run.package.UnifiedPackageFolder(id)).isDir()) << id.toStdString();
    }
    EXPECT_EQ(FilesBelow(first), QStringList());
    EXPECT_EQ(SnapshotTree(second), secondBefore);

    // The second product's files are still whole: a repair has nothing to do
    // and changes nothing.
    ASSERT_EQ(RunFor(secondProductId, "repair", zipId).exitCode, 0);
    EXPECT_EQ(SnapshotTree(second), secondBefore);

    for (const QString& id : {zipId, cupId}) {
        const TestRunResult remove = RunFor(secondProductId, "remove", id);
        ASSERT_EQ(remove.exitCode, 0) << id.toStdString() << remove.standardError.toStdString();
        EXPECT_FALSE(IsPresent(run.PackageCacheFolder(id))) << id.toStdString();
    }
    EXPECT_EQ(FilesBelow(first), QStringList());
    EXPECT_EQ(FilesBelow(second), QStringList());
    for (const char* table : {"component", "install_dir", "package", "component_owner"}) {
        EXPECT_EQ(RowsOf(table), QStringList()) << table;
    }
}

// An installation of an earlier version kept one list per package, naming the
// files of the folder it was installed to first. A removal from another
// folder by that list would delete nothing and report success: it fails and
// keeps the registration.
TEST_F(SharedPackageTest, ARemovalWhoseListNamesNoFileOfItsFolderFailsAndKeepsTheRegistration)
{
    const QString first = Folder("first");
    const QString second = Folder("second");
    ASSERT_EQ(RunFor(productId, "install", zipId, first).exitCode, 0);
    ASSERT_EQ(RunFor(secondProductId, "install", zipId, second).exitCode, 0);
    const QDir cache(run.PackageCacheFolder(zipId));
    QStringList lists = cache.entryList({"filelist-*.cache"}, QDir::Files);
    ASSERT_EQ(lists.size(), 2);
    // The single list of old: the first folder's.
    for (const QString& list : lists) {
        const QString path = cache.filePath(list);
        if (ReadFile(path).contains(first.toUtf8())) {
            ASSERT_TRUE(QFile::rename(path, cache.filePath("filelist.cache")));
        } else {
            ASSERT_TRUE(QFile::remove(path));
        }
    }
    const TreeSnapshot firstBefore = SnapshotTree(first);
    const TreeSnapshot secondBefore = SnapshotTree(second);

    const TestRunResult remove = RunFor(secondProductId, "remove", zipId);
    EXPECT_EQ(remove.exitCode, 1);
    const QString log = LogTexts(BackEndLogFiles(run.package.LogFolder()).last()).join('\n');
    EXPECT_TRUE(log.contains("names no file of the installation folder '" + second + "'")) << log.toStdString();
    EXPECT_EQ(run.Owners(zipId), (QStringList{zipId + "|" + productId, zipId + "|" + secondProductId}));
    EXPECT_EQ(SnapshotTree(first), firstBefore);
    EXPECT_EQ(SnapshotTree(second), secondBefore);

    // The first product's removal reads the old list, which is its own.
    ASSERT_EQ(RunFor(productId, "remove", zipId).exitCode, 0);
    EXPECT_EQ(FilesBelow(first), QStringList());
    EXPECT_EQ(run.Owners(zipId), QStringList{zipId + "|" + secondProductId});
}

// Two packages in one folder that both carry the same file: the file stays
// until the last package that lists it is removed.
TEST_F(SharedPackageTest, AFileAnotherRegisteredPackageListsIsKept)
{
    ASSERT_EQ(run.Run("install", zipId).exitCode, 0);
    ASSERT_EQ(run.Run("install", docsId).exitCode, 0);
    const QString readme = QDir(run.installDir).filePath("share/readme.txt");

    ASSERT_EQ(run.Run("remove", zipId).exitCode, 0);
    EXPECT_EQ(FilesBelow(run.installDir), QStringList{"share/readme.txt"});
    EXPECT_EQ(ReadFile(readme), "read me\n");

    ASSERT_EQ(run.Run("remove", docsId).exitCode, 0);
    EXPECT_EQ(FilesBelow(run.installDir), QStringList());
    EXPECT_EQ(RowsOf("component_owner"), QStringList());
}

} // namespace
