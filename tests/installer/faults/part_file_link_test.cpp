// Root installs with a download cache whose package folder belongs to
// another user, who puts a link to a file of root's at the name of a
// download's part file ("<payload>.part") at the moment that matters: the
// fault library stops the installer there, the user plants the link, and
// the run goes on. Whatever the run then does, it writes nothing through the
// link: the download lands in a fresh file of its own, or fails naming the
// file, and root's file stays as it was.
#include "tests/support/backend_inspection.h"
#include "tests/support/http_test_server.h"
#include "tests/support/offline_product_package.h"
#include "tests/support/privileges.h"
#include "tests/support/process_state.h"
#include "tests/support/silent_installer_runs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cerrno>
#include <ostream>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ZolvaInstaller::Testing {
namespace part_file_link_test {
namespace {

using namespace OfflineProduct;

constexpr unsigned helperUser = 47021;

enum class Outcome {
    FreshFile,   // the install succeeds; the payload is a new file of root's
    NamedFailure // the install fails, naming the file it could not save
};

// Where the fault library stops the installer.
enum class Seam {
    // As it logs that it hands the archive's download over, before the
    // download begins.
    DownloadRequested,
    // At its N-th change of the part file, counted after a write holding
    // `armText` when that is given.
    PartFileChange,
};

struct PlantCase {
    const char* name;
    Seam seam;
    const char* killAt;
    const char* armText;
    // The server drops the first answer for the archive after so many
    // bytes (0: never), so that the download is tried again.
    qint64 dropAfter;
    Outcome outcome;
};

void PrintTo(const PlantCase& plant, std::ostream* out)
{
    *out << plant.name;
}

std::string Describe(const TestRunResult& run)
{
    return ("exit " + QString::number(run.exitCode) + "\n" + run.standardOutput + run.standardError).toStdString();
}

class PartFileLink : public ::testing::TestWithParam<PlantCase> {
protected:
    void SetUp() override
    {
        if (!IsRoot()) {
            GTEST_SKIP() << "needs root to act as another user";
        }
        ServePackageFolder(server, package);
        archive = ReadFile(package.PayloadPath(coreId, "core.zip"));
        RemovePayloadsFromPackage(package);
        // The user reaches their folder below the package's root.
        ASSERT_EQ(::chmod(QFile::encodeName(package.Root()).constData(), 0755), 0);
        for (const QString& folder : {cache, packageFolder}) {
            ASSERT_TRUE(QDir().mkpath(folder));
            ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), helperUser, helperUser), 0);
        }
        rootsFile = outside.WriteFile("etc/system.conf", "root's own settings\n");
        ASSERT_EQ(::chmod(QFile::encodeName(rootsFile).constData(), 0644), 0);
    }

    HttpTestServer server;
    TestPackage package{Description(server.Url(""))};
    SilentInstallerRuns runs{package};
    const QString cache = QDir(package.Root()).filePath("users-downloads");
    const QString packageFolder = QDir(cache).filePath(package.ObjectId(coreId));
    const QString partFile = QDir(packageFolder).filePath("core.zip.part");
    const QString installDir = QDir(package.Root()).filePath("install");
    TempTree outside;
    QString rootsFile;
    QByteArray archive; // the core's, as the server sends it
};

TEST_P(PartFileLink, NothingIsWrittenThroughALinkPlantedAtThePartFile)
{
    const PlantCase& plant = GetParam();
    if (plant.dropAfter > 0) {
        server.AddFault(("/package/" + package.PayloadUrlPath(coreId, "core.zip")).toUtf8(),
                        HttpFault::Make(HttpFault::Kind::DropAfter, plant.dropAfter).ForMethod("GET").Times(1));
    }
    const TreeSnapshot before = SnapshotTree(outside.Path());
    const QMap<QString, QString> ownersBefore = OwnersBelow(outside.Path());

    QProcessEnvironment environment = runs.Environment();
    environment.insert("LD_PRELOAD", environment.value("LD_PRELOAD") + ":" + ZOLVA_FAULT_SHIM_LIBRARY);
    if (plant.seam == Seam::DownloadRequested) {
        environment.insert("ZOLVA_FAULT_PATH", package.LogFolder());
        const QString url = server.Url("/package/" + package.PayloadUrlPath(coreId, "core.zip"));
        environment.insert("ZOLVA_FAULT_TEXT", QString("download '%1' to '").arg(url));
    } else {
        environment.insert("ZOLVA_FAULT_PATH", partFile);
    }
    environment.insert("ZOLVA_FAULT_KILL_AT", plant.killAt);
    environment.insert("ZOLVA_FAULT_STOP", "1");
    if (plant.armText != nullptr) {
        environment.insert("ZOLVA_FAULT_ARM_TEXT", plant.armText);
    }
    QString logs;
    const std::unique_ptr<QProcess> installer = runs.Start(
        runs.ActionArguments("install", productId, productVersion, installDir) + QStringList{"--download-cache", cache},
        environment, logs);
    ASSERT_TRUE(installer->waitForStarted());
    ASSERT_TRUE(WaitUntilStopped(*installer)) << "the installer never reached the moment";

    EXPECT_EQ(IsPresent(partFile), plant.seam == Seam::PartFileChange) << "the part file is made at the seam's moment";
    // Whatever has the part file's name now (nothing, or the file the
    // download made) gives it up to the user's link.
    const int planted = RunAsUser(helperUser, helperUser, [&] {
        const QByteArray name = QFile::encodeName(partFile);
        if (::unlink(name.constData()) != 0 && errno != ENOENT) {
            return 2;
        }
        return ::symlink(QFile::encodeName(rootsFile).constData(), name.constData()) == 0 ? 0 : 3;
    });
    ::kill(static_cast<pid_t>(installer->processId()), SIGCONT);
    ASSERT_EQ(planted, 0);
    const TestRunResult run = FinishRun(*installer, 120000);

    EXPECT_FALSE(run.crashed) << Describe(run);
    EXPECT_EQ(SnapshotTree(outside.Path()), before) << "root's file is unchanged, and nothing is added beside it";
    EXPECT_EQ(OwnersBelow(outside.Path()), ownersBefore);
    const QString payload = QDir(packageFolder).filePath("core.zip");
    if (plant.outcome == Outcome::FreshFile) {
        ASSERT_EQ(run.exitCode, 0) << Describe(run);
        const QFileInfo downloaded(payload);
        EXPECT_TRUE(downloaded.isFile() && !downloaded.isSymLink()) << payload.toStdString();
        EXPECT_EQ(downloaded.ownerId(), 0u);
        EXPECT_TRUE(ReadFile(payload) == archive) << "the payload holds what the server sent";
        EXPECT_FALSE(IsPresent(partFile)) << "the link was replaced, not followed";
        const QMap<QString, QByteArray> files = InstalledFiles(coreId);
        for (auto file = files.cbegin(); file != files.cend(); ++file) {
            EXPECT_EQ(ReadFile(QDir(installDir).filePath(file.key())), file.value()) << file.key().toStdString();
        }
    } else {
        EXPECT_EQ(run.exitCode, 1) << Describe(run);
        EXPECT_TRUE(run.standardError.contains(payload)) << Describe(run);
        EXPECT_FALSE(IsPresent(payload)) << "nothing was saved under the payload's name";
        EXPECT_TRUE(QFileInfo(partFile).isSymLink()) << "the user's link is left as it is";
        EXPECT_EQ(FilesBelow(installDir).filter(QRegularExpression("^(?!logs/)")), QStringList());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Moments, PartFileLink,
    ::testing::Values(
        // Before the download makes its part file: the name is taken from
        // the link, and the file is made new.
        PlantCase{"BeforeThePartFileIsMade", Seam::DownloadRequested, "1", nullptr, 0, Outcome::FreshFile},
        // Once it is made (as it gets its size): the download writes on
        // into the file it made, which no longer has the name.
        PlantCase{"AfterThePartFileWasMade", Seam::PartFileChange, "1", nullptr, 0, Outcome::NamedFailure},
        // The first answer breaks off; as the download is tried again and
        // writes its first bytes, the name is the link's.
        PlantCase{"AsTheDownloadIsTriedAgain", Seam::PartFileChange, "1", "Resume download file: '", 100,
                  Outcome::NamedFailure}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace part_file_link_test
} // namespace ZolvaInstaller::Testing
