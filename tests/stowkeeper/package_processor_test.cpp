// How a back-end run finds its package and decides what to do, seen from
// outside: command lines as the installer (or another caller) writes them,
// the real program, and what it printed, logged and left.
#include "tests/stowkeeper/backend_run_support.h"
#include "tests/support/log_test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace package_processor_test {

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Testing;
using Core::CommandLine::StowkeeperCommandLineBuilder;

namespace {

const QString toolsId = "zolva.processor.tools";
const QString librariesId = "zolva.processor.libraries";

// Each test starts with its own package of two components and with nothing installed, so a test
// that needs a registration has to install first.
class PackageProcessorTest : public ::testing::Test {
protected:
    BackEndRun run{ProductWith({ZipComponent(toolsId, toolFiles), ZipComponent(librariesId, libraryFiles)})};

    // Without a log the list is empty. Callers read its end with value(), which then gives an
    // empty text where an index would be out of range.
    QStringList LastLogTexts() const
    {
        const QStringList logs = BackEndLogFiles(run.package.LogFolder());
        return logs.isEmpty() ? QStringList() : LogTexts(logs.last());
    }
};

TEST_F(PackageProcessorTest, AnInstallDirectoryIdRecordedWithAnotherPathIsRefusedBeforeAnything)
{
    // Both installs send the same id through this helper, so the folder is all that differs
    // between them.
    const auto withId = [](StowkeeperCommandLineBuilder& builder, const QString& folder) {
        builder.SetInstallDir(folder, "zolva.shared.dir");
    };
    const QString first = QDir(run.package.Root()).filePath("first");
    const QString second = QDir(run.package.Root()).filePath("second");
    // This install records the id together with the first folder; the later runs are judged
    // against that record.
    ASSERT_EQ(run.Run("install", toolsId, [&](StowkeeperCommandLineBuilder& b) { withId(b, first); }).exitCode, 0);

    const TestRunResult other =
        run.Run("install", librariesId, [&](StowkeeperCommandLineBuilder& b) { withId(b, second); });
    EXPECT_EQ(other.exitCode, 1);
    EXPECT_EQ(WithoutLogFileLine(other.standardError),
              QString("Error: <PackageProcessor> Database contains record with InstallDirId 'zolva.shared.dir' and "
                      "InstalDir '%1', but InstallDir in database is not same as InstallDir in command line '%2'.\n")
                  .arg(first, second));
    // The refused run must have stopped before its first change: no folder was made and the
    // libraries have no owner.
    EXPECT_FALSE(IsPresent(second));
    EXPECT_EQ(run.Owners(librariesId), QStringList());

    // The same id with its recorded path is accepted.
    const TestRunResult same =
        run.Run("install", librariesId, [&](StowkeeperCommandLineBuilder& b) { withId(b, first); });
    EXPECT_EQ(same.exitCode, 0) << same.standardError.toStdString();
    // An owner is listed as component id and product id, joined by "|".
    EXPECT_EQ(run.Owners(librariesId), QStringList{librariesId + "|" + productId});
}

// A repair or remove whose manifest path does not load: the processor looks
// for the package's manifest in the cache folders its registration names.
struct LostManifestCase {
    const char* name;
    // Decides whether an install has left a registration and a cached manifest for the repair to
    // find.
    bool installed;
    bool componentOptions; // component-id and component-ver given
    int exitCode;
    // The complete error output without the line that names the log file; empty for a successful
    // repair.
    QString standardError;
};

// GoogleTest uses this to show the row by name when a case fails.
void PrintTo(const LostManifestCase& c, std::ostream* os)
{
    *os << c.name;
}

class LostManifestTest : public PackageProcessorTest, public ::testing::WithParamInterface<LostManifestCase> {};

TEST_P(LostManifestTest, RepairFindsTheManifestThroughItsRegistration)
{
    const LostManifestCase& c = GetParam();
    if (c.installed) {
        ASSERT_EQ(run.Run("install", toolsId).exitCode, 0);
    }
    const QString deleted = QDir(run.installDir).filePath("bin/tool");
    // The result is ignored because a row without an install has no such file. In the other rows,
    // the missing file gives the repair something visible to restore.
    QFile::remove(deleted);

    const TestRunResult repair = run.Run("repair", toolsId, [&](StowkeeperCommandLineBuilder& builder) {
        // This replaces the manifest path in the command line with one that does not exist, so
        // loading from it fails in every row.
        builder.SetComponentManifest(QDir(run.package.Root()).filePath("nowhere/manifest.json"));
        if (c.componentOptions) {
            // The id and version are the key for the registration lookup. Without them the repair
            // has to give up, even though the package is installed.
            builder.SetComponent(toolsId, Core::Version("1.2"), QString());
        }
    });
    EXPECT_EQ(repair.exitCode, c.exitCode);
    EXPECT_EQ(WithoutLogFileLine(repair.standardError), c.standardError);
    // The tool is back only if it was installed and the repair succeeded. In the row
    // WithoutComponentOptions that is true and 1 == 0, so the file must still be missing.
    EXPECT_EQ(IsPresent(deleted), c.installed && c.exitCode == 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LostManifestTest,
    ::testing::Values(LostManifestCase{"FromTheDownloadCache", true, true, 0, ""},
                      LostManifestCase{"WithoutComponentOptions", true, false, 1,
                                       "Error: Component id and version are not specified in command line. Cannot "
                                       "obtain package data from Cache DB.\n"},
                      LostManifestCase{"NotRegistered", false, true, 1, "Error: Cannot load package manifest file.\n"}),
    [](const ::testing::TestParamInfo<LostManifestCase>& info) { return std::string(info.param.name); });

TEST_F(PackageProcessorTest, ANothingToDoRunEndsWithZeroAndAWarning)
{
    // Nothing was installed, so the remove finds no work. That counts as success, and the warning
    // goes to the log while standard error stays empty.
    const TestRunResult remove = run.Run("remove", toolsId);
    EXPECT_EQ(remove.exitCode, 0) << remove.standardError.toStdString();
    EXPECT_EQ(remove.standardError, QString());
    const QStringList texts = LastLogTexts();
    EXPECT_TRUE(texts.contains("RealAction::None real action has no implementation."))
        << texts.join('\n').toStdString();
    // The log still ends with the normal closing line, so a reader of the log sees a finished run
    // and not one that broke off.
    EXPECT_EQ(texts.value(texts.size() - 1), closingLineOk);
    EXPECT_FALSE(IsPresent(run.installDir));
}

TEST_F(PackageProcessorTest, AnInstallWithoutItsManifestFailsWithTheLoaderReason)
{
    const TestRunResult install = run.Run("install", toolsId, [&](StowkeeperCommandLineBuilder& builder) {
        // The component was never installed, so there is no registration to lead to another copy
        // of the manifest.
        builder.SetComponentManifest(QDir(run.package.Root()).filePath("nowhere/manifest.json"));
    });
    EXPECT_EQ(install.exitCode, 1);
    // Only the prefix is compared; the reason that follows it is the loader's own text.
    EXPECT_TRUE(install.standardError.startsWith("Error: ")) << install.standardError.toStdString();
    EXPECT_FALSE(IsPresent(run.installDir));
    // The failure has to come before the install folder is created and before an owner is
    // recorded.
    EXPECT_EQ(run.Owners(toolsId), QStringList());
}

// The log file of a package run carries the package's object id; a
// complete-session run's the session id, and it reads no package.
TEST_F(PackageProcessorTest, LogFilesAreNamedAfterThePackageOrTheSession)
{
    // The install records the session that the completing run then finds.
    ASSERT_EQ(run.Run("install", toolsId, [](StowkeeperCommandLineBuilder& b) { b.SetSession("session-for-the-name"); })
                  .exitCode,
              0);
    // One run writes one log file, so the counts of 1 here and 2 below also show that the second
    // run did not append to the first one's log.
    QStringList logs = BackEndLogFiles(run.package.LogFolder());
    ASSERT_EQ(logs.size(), 1);
    EXPECT_TRUE(QFileInfo(logs.first()).fileName().contains(run.package.ObjectId(toolsId)))
        << logs.first().toStdString();

    // This command line is built from nothing, with no component, manifest or install folder,
    // because completing a session concerns no single package.
    StowkeeperCommandLineBuilder complete;
    complete.SetAction("complete-session");
    complete.SetLogDir(run.package.LogFolder());
    // It has to be the same text that the install sent, or the run would not find the recorded
    // session.
    complete.SetSession("session-for-the-name");
    const TestRunResult completed = run.RunArguments(complete.GetArguments(false));
    EXPECT_EQ(completed.exitCode, 0) << completed.standardError.toStdString();
    logs = BackEndLogFiles(run.package.LogFolder());
    ASSERT_EQ(logs.size(), 2);
    EXPECT_TRUE(QFileInfo(logs.last()).fileName().contains("session-for-the-name")) << logs.last().toStdString();
    const QStringList texts = LogTexts(logs.last());
    // The absence of this record shows that the run did not start loading a package manifest.
    EXPECT_FALSE(texts.contains("Load unified package manifest."));
    EXPECT_EQ(texts.value(texts.size() - 1), closingLineOk);
}

// A "log-dir" that cannot be used: the log stays in the default folder of
// the user, below the back-end manifest's log-folder prefix ("stowkeeper").
TEST_F(PackageProcessorTest, AnUnusableLogDirLeavesTheLogBelowTheManifestPrefix)
{
    // The process id in the user name keeps test processes that run at the same time out of each
    // other's log folder.
    const QString user = QString("zolva-log-test-%1").arg(QCoreApplication::applicationPid());
    const QString userFolder = QDir(QDir::tempPath()).filePath(user);
    // Process ids are reused, so a folder left by an earlier, aborted test could otherwise add to
    // the count of logs.
    QDir(userFolder).removeRecursively();
    const QString file = QDir(run.package.Root()).filePath("not-a-folder");
    // The first unusable log folder is a plain file at the path where a folder is expected.
    WriteFileAt(file, "x");
    // A folder others may write to is no log folder either: others could
    // plant a link at a log's name there.
    const QString shared = QDir(run.package.Root()).filePath("shared-logs");
    ASSERT_TRUE(QDir().mkpath(shared));
    // In Qt's permission flags each hexadecimal digit is one class of users and 7 is read, write
    // and execute, so everybody may write to this folder.
    ASSERT_TRUE(QFile::setPermissions(shared, QFileDevice::Permissions(0x7777)));
    for (const QString& unusable : {file, shared}) {
        SCOPED_TRACE(unusable.toStdString());
        // USER is set for the started program only. The default log folder is named after it,
        // which leads the logs into the folder this test owns.
        std::unique_ptr<QProcess> process = run.Start(
            run.Arguments("install", toolsId,
                          [&](StowkeeperCommandLineBuilder& builder) { builder.SetLogDir(unusable); }),
            {{"USER", user}});
        const TestRunResult install = BackEndRun::Finish(*process);
        // An unusable log folder must not fail the install. The second pass installs the same
        // component again and must also end with 0.
        EXPECT_EQ(install.exitCode, 0) << install.standardError.toStdString();
        const QStringList logs = BackEndLogFiles(QDir(userFolder).filePath("stowkeeper"));
        // On failure the message lists the logs directly in the user's folder, which shows a log
        // that was written without the prefix.
        EXPECT_EQ(logs.size(), 1) << BackEndLogFiles(userFolder).join(' ').toStdString();
        EXPECT_EQ(BackEndLogFiles(run.package.LogFolder()), QStringList());
        // The expectation above does not end the test, so the list may be empty here, and last()
        // on an empty list is not allowed.
        if (!logs.isEmpty()) {
            EXPECT_EQ(LastLoggedText(logs.last()), closingLineOk);
        }
        // Hidden entries count too, so even a temporary file left by trying out the folder would
        // be noticed. In the first pass the folder is simply unused.
        EXPECT_EQ(QDir(shared).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
        // Each pass has to start without logs, since the count above expects exactly one. The loop
        // uses no assertion that returns early, so this clean-up is reached after a failed
        // expectation too.
        QDir(userFolder).removeRecursively();
    }
}

} // namespace

}  // namespace package_processor_test
