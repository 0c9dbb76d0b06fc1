// The package's folder in the unified-packages cache and its download cache.
#include "core/io/cache_folder_lock.h"
#include "core/io/cache_folder_record.h"
#include "core/sequence/execution_sequence.h"
#include "datamodel/documents/stowkeeper_manifest.h"
#include "stowkeeper/sequence/create_package_cache_step.h"
#include "stowkeeper/sequence/remove_download_cache_step.h"
#include "stowkeeper/sequence/remove_package_cache_step.h"
#include "tests/stowkeeper/cache_database_fixture.h"
#include "tests/stowkeeper/step_test_fixture.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Testing;
using namespace ZolvaInstaller::Stowkeeper::Sequence;

namespace {

// Runs the steps that fill and empty a package's folder in the unified packages cache and in the
// download cache, then compares what is left on disk and which lines were logged. Both fixtures
// extend StepTest: one lays out a package folder and lists its payloads in the manifest, the other
// lays out a download cache with its records and points the step at a database. The steps take
// their input from the shared `data`, so a test changes `data` or the tree before it runs a step.
// Mark() has to be taken right before a run for LinesSince() to return that run's lines.
class CachePackageStepsTest : public StepTest {
protected:
    void SetUp() override
    {
        StepTest::SetUp();
        tree.WriteFile("package/zolva.tool,v=1.0/manifest.json", "{}");
        tree.WriteFile("package/zolva.tool,v=1.0/manifest.json.sig", "signature");
        AddPayload("tool.zip", true);
        AddPayload("docs/guide.zip", true);
        // This file lies in the package folder like the others but is not marked for the cache, so
        // the exact listing in the create test fails if the flag is ignored.
        AddPayload("big.zip", false);
    }

    // Writes the file and lists it in the manifest, so that both agree. The content is the file's
    // own name, which lets a test tell from a copy which source it came from.
    void AddPayload(const QString& name, bool cache)
    {
        tree.WriteFile("package/zolva.tool,v=1.0/" + name, name.toUtf8());
        DataModel::Payload payload;
        payload.SetFileName(name);
        payload.SetCache(cache);
        Manifest().PushBackPayload(payload);
    }

    // A sequence that runs the create step and then a step that fails.
    QString CreateThenFail()
    {
        // Makes the sequence fail after the create step has finished. Its own Rollback does
        // nothing, so whatever disappears from the disk was removed by the create step's rollback.
        class FailingStep : public BaseSequenceStep {
        public:
            using BaseSequenceStep::BaseSequenceStep;
            void Execute() override { throw Core::CoreException("later step failed"); }
            void Rollback() override {}
        };
        Core::Sequence::ExecutionSequence sequence;
        sequence.AddStep(std::make_unique<CreatePackageCacheStep>(&data, "CreatePackageCache"));
        sequence.AddStep(std::make_unique<FailingStep>(&data, "InstallIDEIntegration"));
        // The text is the sequence's general message whichever step failed; a test that cares
        // about the cause has to look in the log.
        return FailureOf([&] { sequence.Execute(); });
    }
};

TEST_F(CachePackageStepsTest, CreateCopiesTheManifestItsSignatureAndTheCachedPayloads)
{
    CreatePackageCacheStep step(&data, "CreatePackageCache");
    EXPECT_EQ(FailureOf([&] { step.Execute(); }), QString());
    // The snapshot lists folders as well as files, hence "docs" beside "docs/guide.zip".
    EXPECT_EQ(SnapshotTree(PackageCache()).keys(),
              (QStringList{"docs", "docs/guide.zip", "manifest.json", "manifest.json.sig", "tool.zip"}));
    EXPECT_EQ(ReadFile(PackageCache() + "/docs/guide.zip"), "docs/guide.zip");
}

TEST_F(CachePackageStepsTest, RollbackKeepsWhatOtherStepsWroteIntoTheCacheFolder)
{
    // The unit step ran before and keeps its file list here for its own rollback.
    const QString fileList = tree.WriteFile("stk/packages/zolva.tool,v=1.0/tool.zip.filelist", "bin/tool\n");
    EXPECT_EQ(CreateThenFail(), "Sequence execution failed.");
    // The folder holds a file the create step did not write, so rollback has to take back its own
    // copies one by one instead of deleting the folder.
    EXPECT_EQ(SnapshotTree(PackageCache()).keys(), QStringList{"tool.zip.filelist"});
    EXPECT_EQ(ReadFile(fileList), "bin/tool\n");
}

TEST_F(CachePackageStepsTest, AMissingSignatureFailsAndRollsBackTheCopiedManifest)
{
    QFile::remove(packageFolder + "/manifest.json.sig");
    EXPECT_EQ(CreateThenFail(), "Sequence execution failed.");
    // No other step left a file here, so the folder made for the copies has to go as well.
    EXPECT_FALSE(IsPresent(PackageCache()));
    // Steps are counted from 0: the create step is 0 and FailingStep would be 1, so the line shows
    // that the copy itself failed.
    EXPECT_TRUE(LinesSince(0).join("\n").contains("Execution of step 0 failed with error: <CopyFileQ>: source file"));
}

TEST_F(CachePackageStepsTest, APayloadNameOutsideTheCacheFolderIsRefused)
{
    // The source exists at the place "../escaped.zip" leads to, so the refusal comes from the name
    // and not from a missing file.
    tree.WriteFile("package/escaped.zip", "x");
    AddPayload("../escaped.zip", true);
    CreatePackageCacheStep step(&data, "CreatePackageCache");
    EXPECT_TRUE(FailureOf([&] { step.Execute(); }).contains("leaves the package cache folder"));
    // The step runs without a sequence here, so no rollback by one clears up after it: not even
    // the cache root may be left.
    EXPECT_FALSE(IsPresent(cacheRoot));
}

TEST_F(CachePackageStepsTest, RemoveDeletesTheFolderAndTheCacheWhenItIsTheLast)
{
    CreatePackageCacheStep(&data, "CreatePackageCache").Execute();
    // A second package in the cache keeps the root from being empty after the first removal.
    tree.WriteFile("stk/packages/zolva.other,v=2.0/manifest.json", "{}");
    RemovePackageCacheStep remove(&data, "RemovePackageCache");
    EXPECT_FALSE(remove.IsRollbackOnFailure());

    remove.Execute();
    EXPECT_FALSE(IsPresent(PackageCache()));
    EXPECT_EQ(SnapshotTree(cacheRoot).keys(), (QStringList{"zolva.other,v=2.0", "zolva.other,v=2.0/manifest.json"}));

    // Already gone: said so, and the now empty cache goes once the other package went too.
    QDir(cacheRoot + "/zolva.other,v=2.0").removeRecursively();
    const qsizetype mark = Mark();
    // The same step object runs again. A missing package folder is no error, and the check for an
    // empty cache root still follows.
    remove.Execute();
    EXPECT_TRUE(LinesSince(mark).contains(
        QString("MESSAGE <RemovePackageCacheStep>: '%1' does not exist.").arg(PackageCache())));
    EXPECT_FALSE(IsPresent(cacheRoot));
}

class RemoveDownloadCacheStepTest : public StepTest {
protected:
    void SetUp() override
    {
        StepTest::SetUp();
        // The cache and the package's folder in it, as a run made them.
        downloads = tree.Join("downloads");
        // Each folder gets a record of its own, and the package folder's record names tool.zip.
        // Without these records the step treats the folders and files as the user's and leaves
        // them.
        EXPECT_TRUE(Core::IO::CacheFolderRecord::Make(downloads));
        EXPECT_TRUE(Core::IO::CacheFolderRecord::Make(downloads + "/zolva.tool,v=1.0", {"tool.zip"}));
        tree.WriteFile("downloads/zolva.tool,v=1.0/tool.zip", "zip");
        // The test of a shared folder uses the same name "beta" for the database of the other
        // instance.
        tree.MakeDir("installer/instances/beta");
        data.globalVariables->SetVariable("InstallerCacheRootPath", tree.Join("installer"));
        // Id and version have to match the folder made above: "zolva.tool" and "1.0" belong to
        // "zolva.tool,v=1.0".
        data.componentData.SetId("zolva.tool");
        data.componentData.Set("version", "1.0");
        data.componentData.Set("language", "");
        data.componentData.Set("type", "zip");
        data.packageData.Set("download_cache_path", downloads);
        data.stowkeeperManifest = std::make_shared<DataModel::StowkeeperManifest>();
        DataModel::RoleDependentData<QString> database;
        // Both roles get the same paths, so the outcome does not depend on the role the step runs
        // under.
        database.SetPerMachine(tree.Join("stk/cache.db"));
        database.SetPerUser(tree.Join("stk/cache.db"));
        DataModel::RoleDependentData<QString> packages;
        packages.SetPerMachine(cacheRoot);
        packages.SetPerUser(cacheRoot);
        data.stowkeeperManifest->SetDatabaseLocation(database);
        data.stowkeeperManifest->SetUnifiedPackagesCacheLocation(packages);
    }

    QString downloads;
};

TEST_F(RemoveDownloadCacheStepTest, DeletesThePackagesFolderAndTheEmptyDownloadCache)
{
    // The run's own instance recording the path does not keep it.
    RegistrationRecords("zolva.tool", "zolva.suite", "/opt/a", downloads).PutInto(tree.Join("stk/cache.db"));
    RemoveDownloadCacheStep step(&data, "RemoveDownloadCache");
    EXPECT_FALSE(step.IsRollbackOnFailure());
    step.Execute();
    // With the package's folder gone, the cache folder holds no other package and has a record of
    // its own, so it goes too.
    EXPECT_FALSE(IsPresent(downloads));
}

// The download cache may be a folder of the user's, and the package's
// folder in it one the user put there (an offline package kept in the
// cache): what no run made stays, and so does the cache folder.
TEST_F(RemoveDownloadCacheStepTest, WhatNoRunMadeStays)
{
    RegistrationRecords("zolva.tool", "zolva.suite", "/opt/a", downloads).PutInto(tree.Join("stk/cache.db"));
    tree.WriteFile("downloads/zolva.tool,v=1.0/notes.txt", "the user's");
    RemoveDownloadCacheStep(&data, "RemoveDownloadCache").Execute();
    // tool.zip is named in the record and goes; notes.txt is not and stays, and the record stays
    // with it.
    EXPECT_EQ(SnapshotTree(downloads + "/zolva.tool,v=1.0").keys(),
              (QStringList{Core::IO::CacheFolderRecord::recordFileName, "notes.txt"}));
    EXPECT_TRUE(IsPresent(downloads));

    // The second half builds the same layout without records, so even a file called tool.zip is
    // kept.
    ASSERT_TRUE(QDir(downloads).removeRecursively());
    tree.WriteFile("downloads/zolva.tool,v=1.0/tool.zip", "the user's");
    RemoveDownloadCacheStep(&data, "RemoveDownloadCache").Execute();
    EXPECT_EQ(ReadFile(downloads + "/zolva.tool,v=1.0/tool.zip"), "the user's");
}

TEST_F(RemoveDownloadCacheStepTest, AFolderAnotherInstanceStillNamesStays)
{
    // The row belongs to another instance in another database but names the same download path,
    // which is enough to keep the folder.
    RegistrationRecords("zolva.tool", "zolva.other", "/opt/b", downloads).PutInto(tree.Join("stk/instances/beta/cache.db"));
    const qsizetype mark = Mark();
    RemoveDownloadCacheStep(&data, "RemoveDownloadCache").Execute();
    EXPECT_TRUE(LinesSince(mark).contains("MESSAGE Download cache path is shared between instances. Cannot be removed"));
    EXPECT_EQ(ReadFile(downloads + "/zolva.tool,v=1.0/tool.zip"), "zip");
}

// A run of another instance installing from the folder holds it shared
// (another process here): the folder stays while that run lasts, and goes
// with the next removal once it ended.
TEST_F(RemoveDownloadCacheStepTest, AFolderAnotherRunHoldsStaysWhileThatRunLasts)
{
    RegistrationRecords("zolva.tool", "zolva.suite", "/opt/a", downloads).PutInto(tree.Join("stk/cache.db"));
    const QString folder = downloads + "/zolva.tool,v=1.0";
    // One pipe for each direction: the child reports over fromOther whether it got the lock, and
    // waits on toOther until the test closes it.
    int toOther[2];
    int fromOther[2];
    ASSERT_EQ(::pipe(toOther), 0);
    ASSERT_EQ(::pipe(fromOther), 0);
    const pid_t other = ::fork();
    // The child closes its copy of toOther's write end, since its read would otherwise never see
    // the end of the pipe. It leaves through _exit, so it neither goes on with the tests nor runs
    // the fixture's clean-up on the shared tree.
    if (other == 0) {
        ::close(toOther[1]);
        ::close(fromOther[0]);
        // _exit runs no destructors, so the lock is held until the process ends.
        const Core::IO::CacheFolderLock lock = Core::IO::CacheFolderLock::Share(folder);
        char byte = lock.IsHeld() ? 'y' : 'n';
        const bool told = ::write(fromOther[1], &byte, 1) == 1;
        // Closing the pipe makes read return 0, which counts as released; -1 alone is an error.
        const bool released = ::read(toOther[0], &byte, 1) >= 0; // until the test lets it end
        ::_exit(told && released ? 0 : 1);
    }
    ASSERT_GT(other, 0);
    char held = 0;
    // Blocks until the child has tried the lock. Without this wait the removal could run first and
    // find the folder free.
    ASSERT_EQ(::read(fromOther[0], &held, 1), 1);
    ASSERT_EQ(held, 'y');

    const qsizetype mark = Mark();
    RemoveDownloadCacheStep(&data, "RemoveDownloadCache").Execute();
    EXPECT_TRUE(LinesSince(mark).contains(QString("MESSAGE '%1' is in use by another run; it stays.").arg(folder)));
    EXPECT_EQ(ReadFile(folder + "/tool.zip"), "zip");

    ::close(toOther[1]);
    int status = 0;
    // The child has to be gone before the next removal, or its lock could still keep the folder.
    ASSERT_EQ(::waitpid(other, &status, 0), other);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ::close(toOther[0]);
    ::close(fromOther[0]);
    ::close(fromOther[1]);
    RemoveDownloadCacheStep(&data, "RemoveDownloadCache").Execute();
    EXPECT_FALSE(IsPresent(downloads));
}

TEST_F(RemoveDownloadCacheStepTest, WithoutADownloadCachePathNothingHappens)
{
    data.packageData.Set("download_cache_path", "");
    const qsizetype mark = Mark();
    RemoveDownloadCacheStep(&data, "RemoveDownloadCache").Execute();
    // The whole list is compared, so the message has to be the only line of the run.
    EXPECT_EQ(LinesSince(mark), QStringList{"MESSAGE Download cache path is not specified. Nothing to remove."});
    EXPECT_TRUE(IsPresent(downloads + "/zolva.tool,v=1.0/tool.zip"));
}

} // namespace
