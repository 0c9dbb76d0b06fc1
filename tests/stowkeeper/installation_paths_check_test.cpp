// Writable installation locations with room for their needs, summed per volume.
#include "stowkeeper/sequence/installation_paths_check.h"

#include "metavariables/meta_variables_manager.h"
#include "tests/stowkeeper/failure_of.h"
#include "tests/support/privileges.h"
#include "tests/support/small_tmpfs.h"
#include "tests/support/temp_tree.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>


using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Testing;
using Stowkeeper::Sequence::IVolumeTable;
using Stowkeeper::Sequence::SystemVolumeTable;
using Stowkeeper::Sequence::VerifyInstallationPaths;

namespace {

// Volumes told by the test: the folder's first two path parts below the
// tree name the volume.
class FakeVolumes : public IVolumeTable {
public:
    explicit FakeVolumes(QString base) : base(std::move(base)) {}

    // The volume is the first path part below base: with base "/t", the folder "/t/volA/shared"
    // gives "/t/volA". The folder must lie below base, because the prefix is cut off by length
    // without being compared.
    QString RootOf(const QString& folder) const override
    {
        // The call is const in the interface, hence the mutable list. It lets a test see which
        // folder the check really asked about.
        asked.append(folder);
        return base + "/" + folder.mid(base.size() + 1).section('/', 0, 0);
    }
    // A root that is not in the map has 0 free bytes, so a test that fills in nothing has no room
    // anywhere.
    quint64 FreeBytes(const QString& root) const override { return free.value(root); }

    QString base;
    QMap<QString, quint64> free;
    mutable QStringList asked;
};

class InstallationPathsCheckTest : public ::testing::Test {
protected:
    // Only volA and volB are created. The folders of InstallDir and Shared do not exist, so the
    // check has to climb to volA for both, which puts them on the same volume.
    void SetUp() override
    {
        volumeA = tree.MakeDir("volA");
        volumeB = tree.MakeDir("volB");
        variables->SetVariable("InstallDir", volumeA + "/not/yet/there");
        variables->SetVariable("Shared", volumeA + "/shared");
        variables->SetVariable("Other", volumeB);
    }

    TempTree tree;
    QString volumeA;
    QString volumeB;
    std::shared_ptr<MetaVariables::MetaVariablesManager> variables =
        std::make_shared<MetaVariables::MetaVariablesManager>();
};

TEST_F(InstallationPathsCheckTest, SumsTheNeedsOfEachVolumeBeforeComparing)
{
    FakeVolumes volumes(tree.Path());
    // The needs add up to 600 + 400 = 1000 on volA and 50 on volB, exactly what is free on each.
    volumes.free = {{volumeA, 1000}, {volumeB, 50}};
    const QHash<QString, qint64> needs{{"[InstallDir]", 600}, {"[Shared]", 400}, {"[Other]", 50}};

    // Exactly the free bytes on each volume is enough.
    EXPECT_EQ(FailureOf([&] { VerifyInstallationPaths(needs, *variables, volumes); }), QString());
    // The missing installation folder is judged by its deepest existing parent.
    EXPECT_TRUE(volumes.asked.contains(QDir(volumeA).absolutePath())) << volumes.asked.join(", ").toStdString();

    // One byte short on the volume that holds two locations, each of which fits alone.
    volumes.free[volumeA] = 999;
    // Now 1000 bytes are needed and 999 are free, while 600 and 400 would each pass alone. The
    // text says "Bytes bytes" because the formatted size brings its own unit.
    EXPECT_EQ(FailureOf([&] { VerifyInstallationPaths(needs, *variables, volumes); }),
              QString("There is no space in '%1'. Required: 1000 Bytes bytes. Available: 999 Bytes bytes.")
                  .arg(volumeA));
}

TEST_F(InstallationPathsCheckTest, EveryLocationIsCheckedBeforeAnySpace)
{
    FakeVolumes volumes(tree.Path());
    // A QHash has no fixed order, so the unresolved location may be met first or last. The
    // expected error is stable only if every location is resolved before any space is compared.
    const QHash<QString, qint64> needs{{"[InstallDir]", 1 << 30}, {"[Unset]/lib", 10}};

    // No volume has room, but the unresolved location is reported.
    EXPECT_EQ(FailureOf([&] { VerifyInstallationPaths(needs, *variables, volumes); }),
              "Cannot resolve variables in the string '[Unset]/lib'");
}

TEST_F(InstallationPathsCheckTest, ALocationThatResolvesToNothingFails)
{
    // A variable set to an empty text does resolve, unlike an unset one. The failure therefore
    // comes from the search for an existing folder, with its own message.
    variables->SetVariable("Empty", "");
    FakeVolumes volumes(tree.Path());
    EXPECT_EQ(FailureOf([&] { VerifyInstallationPaths({{"[Empty]", 1}}, *variables, volumes); }),
              "Failed to get last existing directory in the path ''");
}

TEST_F(InstallationPathsCheckTest, AFolderThisProcessCannotWriteFails)
{
    // Root passes the permission checks on folders, so the refusal can be seen only from a process
    // that has given up root.
    if (!IsRoot()) {
        GTEST_SKIP() << "needs root to drop to another user";
    }
    const QString locked = tree.MakeDir("volA/locked");
    // The other user must be able to pass through the tree and volA. Otherwise the check could
    // fail on one of those and not on the locked folder.
    MakeWorldUsable(tree.Path().toLocal8Bit().constData());
    MakeWorldUsable(volumeA.toLocal8Bit().constData());
    // Read and enter are allowed, write is not, so the folder is found as the deepest existing
    // parent of "app" and then refused.
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
    variables->SetVariable("InstallDir", locked + "/app");

    // The comparison is made inside and handed back as 0 or 1, and the caller does the expecting.
    // With 1000 bytes free and 1 needed, lack of space cannot be the reason for a failure.
    const int status = RunUnprivileged([&] {
        FakeVolumes volumes(tree.Path());
        volumes.free = {{volumeA, 1000}};
        const QString failure = FailureOf([&] { VerifyInstallationPaths({{"[InstallDir]", 1}}, *variables, volumes); });
        return failure == QString("Directory '%1' is not writable").arg(locked) ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
}

TEST_F(InstallationPathsCheckTest, AFullVolumeOfTheRealFileSystemIsReported)
{
    SmallTmpfs small(64);
    if (!small.IsMounted()) {
        GTEST_SKIP() << "cannot mount a tmpfs here";
    }
    variables->SetVariable("InstallDir", small.Path() + "/product");
    // The real volume table is used here, so free space and mount root come from the mounted file
    // system.
    SystemVolumeTable volumes;

    EXPECT_EQ(FailureOf([&] { VerifyInstallationPaths({{"[InstallDir]", 16 * 1024}}, *variables, volumes); }),
              QString());
    // Two locations on the small volume that fit alone but not together.
    variables->SetVariable("Data", small.Path() + "/data");
    // InstallDir still points to the small volume. Each need of 40 KB is below its size, but the
    // sum of 80 KB is not.
    const QString failure = FailureOf(
        [&] { VerifyInstallationPaths({{"[InstallDir]", 40 * 1024}, {"[Data]", 40 * 1024}}, *variables, volumes); });
    // Only the start is compared, since the free bytes at the end of the message depend on the
    // mounted file system.
    EXPECT_TRUE(failure.startsWith(QString("There is no space in '%1'. Required: 80 KB bytes.").arg(small.Path())))
        << failure.toStdString();
}

} // namespace
