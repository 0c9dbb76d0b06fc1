// Two machine states share one download cache: two homes, each with its own
// copy of the same offline product package, whose runs name one folder with
// --download-cache. (The runs of one state are one at a time: the
// installer's lock serves every instance of it.) One state's install is held
// by the fault library at a chosen moment while the other state removes the
// product: the held install goes on with every cache folder it uses in place
// and ends as if nothing had happened; the folders go with the last run that
// needs them.
#include "tests/support/backend_inspection.h"
#include "tests/support/http_test_server.h"
#include "tests/support/offline_product_package.h"
#include "tests/support/process_state.h"
#include "tests/support/silent_installer_runs.h"
#include "tests/support/wait_until.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <signal.h>

#include <utility>

namespace ZolvaInstaller::Testing {
namespace shared_download_cache_test {
namespace {

using namespace OfflineProduct;

struct CachedPayload {
    QString id;
    QString fileName;
};
const QList<CachedPayload> payloads = {{coreId, "core.zip"}, {docsId, "docs.tgz"}, {pluginsId, "plugins.cup"}};
const QStringList installedIds = {coreId, docsId, pluginsId};

std::string Describe(const TestRunResult& run)
{
    return ("exit " + QString::number(run.exitCode) + "\n" + run.standardOutput + run.standardError).toStdString();
}

QByteArray ContentOrNothing(const QString& path)
{
    return QFileInfo(path).isFile() ? ReadFile(path) : QByteArray("(nothing)");
}

// An install of the second state held where the fault library stopped one
// of its processes. A test that ends before it lets the run go on ends the
// held process and the installer.
struct HeldInstall {
    HeldInstall() = default;
    HeldInstall(const HeldInstall&) = delete;
    HeldInstall& operator=(const HeldInstall&) = delete;
    ~HeldInstall()
    {
        if (installer && installer->state() != QProcess::NotRunning) {
            if (stopped != 0) {
                ::kill(static_cast<pid_t>(stopped), SIGKILL);
            }
            installer->kill();
            installer->waitForFinished(30000);
        }
    }

    std::unique_ptr<QProcess> installer;
    QString logFolder;
    qint64 stopped = 0; // the stopped process; 0 when none stopped in time
};

class SharedDownloadCache : public ::testing::Test {
protected:
    SharedDownloadCache()
    {
        // The same package, byte for byte (archives written a second apart
        // differ in their dates).
        QDir(second.PackageFolder()).removeRecursively();
        CopyTree(first.PackageFolder(), second.PackageFolder());
        ServePackageFolder(server, second);
    }

    QStringList InstallArguments(const SilentInstallerRuns& runs, const QString& installDir,
                                 const QStringList& extra = {}) const
    {
        return runs.ActionArguments("install", productId, productVersion, installDir) +
               QStringList{"--download-cache", cache} + extra;
    }

    // The second state's install of the whole product, stopped by the fault
    // library before the change of a file it is told of (`fault`: its
    // settings, see fault_shim.c), in the installer or in a back end the
    // installer started; the processes of the run count together.
    void StartHeldInstall(const QMap<QString, QString>& fault, HeldInstall& held) const
    {
        StartHeldInstall(fault, held, secondRuns, second, InstallArguments(secondRuns, secondInstallDir));
    }

    // The same for a run of the package with these arguments.
    static void StartHeldInstall(const QMap<QString, QString>& fault, HeldInstall& held,
                                 const SilentInstallerRuns& runs, const TestPackage& package,
                                 const QStringList& arguments)
    {
        QProcessEnvironment environment = runs.Environment();
        environment.insert("LD_PRELOAD", environment.value("LD_PRELOAD") + ":" + ZOLVA_FAULT_SHIM_LIBRARY);
        environment.insert("ZOLVA_FAULT_KILL_AT", "1");
        environment.insert("ZOLVA_FAULT_STOP", "1");
        environment.insert("ZOLVA_FAULT_COUNTER", QDir(package.Root()).filePath("fault-counter"));
        for (auto setting = fault.cbegin(); setting != fault.cend(); ++setting) {
            environment.insert(setting.key(), setting.value());
        }
        held.installer = runs.Start(arguments, environment, held.logFolder);
        if (!held.installer->waitForStarted()) {
            return;
        }
        WaitUntil(
            [&] {
                QList<qint64> processes = RunningBackEnds(package);
                processes.prepend(held.installer->processId());
                for (const qint64 process : processes) {
                    if (IsStopped(process)) {
                        held.stopped = process;
                    }
                }
                return held.stopped != 0 || held.installer->state() == QProcess::NotRunning;
            },
            120000);
    }

    static TestRunResult Continue(HeldInstall& held)
    {
        ::kill(static_cast<pid_t>(std::exchange(held.stopped, 0)), SIGCONT);
        return FinishRun(*held.installer, 120000);
    }

    // The first state removes the product it installed.
    void RemoveTheFirstStatesProduct() const
    {
        const SilentRunResult removal = firstRuns.Run(firstRuns.ActionArguments("remove", productId, productVersion));
        ASSERT_EQ(removal.exitCode, 0) << Describe(removal);
        EXPECT_EQ(FilesBelow(firstInstallDir).filter(QRegularExpression("^(?!logs/)")), QStringList());
        EXPECT_EQ(SqliteRows(RunDatabaseFile(first), "SELECT id FROM component"), QStringList());
        // Each folder the held run uses is left with a word in the log.
        QString logs;
        for (const QString& log : BackEndLogFiles(removal.logFolder)) {
            logs += QString::fromUtf8(ReadFile(log));
        }
        for (const QString& id : installedIds + QStringList{productId}) {
            const QString folder = QDir(cache).filePath(second.ObjectId(id));
            EXPECT_TRUE(logs.contains(QString("'%1' is in use by another run; it stays.").arg(folder)))
                << folder.toStdString();
        }
    }

    // Every payload of the product lies in the shared cache as the package
    // has it.
    void ExpectThePayloadsCached() const
    {
        for (const CachedPayload& payload : payloads) {
            const QString cached = QDir(cache).filePath(second.ObjectId(payload.id) + "/" + payload.fileName);
            EXPECT_TRUE(ContentOrNothing(cached) == ReadFile(first.PayloadPath(payload.id, payload.fileName)))
                << cached.toStdString();
        }
    }

    void ExpectTheSecondStatesInstall(const TestRunResult& install) const
    {
        ASSERT_EQ(install.exitCode, 0) << Describe(install);
        EXPECT_EQ(FilesBelow(secondInstallDir).filter(QRegularExpression("^(?!logs/)")), InstalledNames(installedIds));
        for (const QString& id : installedIds) {
            const QMap<QString, QByteArray> files = InstalledFiles(id);
            for (auto file = files.cbegin(); file != files.cend(); ++file) {
                EXPECT_EQ(ContentOrNothing(QDir(secondInstallDir).filePath(file.key())), file.value())
                    << file.key().toStdString();
            }
        }
        QStringList registered = installedIds + QStringList{productId};
        registered.sort();
        EXPECT_EQ(SqliteRows(RunDatabaseFile(second), "SELECT id FROM component ORDER BY id"), registered);
    }

    // Once the second state removes the product too, nothing of the runs is
    // left in the cache.
    void ExpectTheLastRemovalEmptiesTheCache() const
    {
        const SilentRunResult removal = secondRuns.Run(secondRuns.ActionArguments("remove", productId, productVersion));
        ASSERT_EQ(removal.exitCode, 0) << Describe(removal);
        EXPECT_EQ(FilesBelow(cache), QStringList());
    }

    HttpTestServer server;
    // The first state installs from its package; the second one's package
    // is the same, and it is on the server as well.
    TestPackage first{Description(server.Url(""))};
    TestPackage second{Description(server.Url(""))};
    SilentInstallerRuns firstRuns{first};
    SilentInstallerRuns secondRuns{second};
    TempTree shared;
    QString cache = shared.Join("downloads");
    QString firstInstallDir = QDir(first.Root()).filePath("install");
    QString secondInstallDir = QDir(second.Root()).filePath("install");
};

// The second state installs from what the first one's install put into the
// cache; its back end is held as it begins to install the first component,
// and the first state removes the product meanwhile.
TEST_F(SharedDownloadCache, AnInstallHeldAtItsFirstComponentKeepsTheCacheThroughTheOtherStatesRemoval)
{
    const SilentRunResult firstInstall = firstRuns.Run(InstallArguments(firstRuns, firstInstallDir));
    ASSERT_EQ(firstInstall.exitCode, 0) << Describe(firstInstall);
    ExpectThePayloadsCached();

    HeldInstall held;
    StartHeldInstall({{"ZOLVA_FAULT_PATH", secondInstallDir + "/"}}, held);
    ASSERT_NE(held.stopped, 0) << "the second install never reached its installation folder";
    ASSERT_TRUE(RunningBackEnds(second).contains(held.stopped)) << "the back end is the one held";

    RemoveTheFirstStatesProduct();
    ExpectThePayloadsCached();

    ExpectTheSecondStatesInstall(Continue(held));
    ExpectTheLastRemovalEmptiesTheCache();
}

// The first state installs the required component only; the second state
// installs the whole product and downloads the plug-ins into the cache. The
// download is held at its first bytes while the first state removes its
// product.
TEST_F(SharedDownloadCache, ADownloadHeldInTheCacheFinishesThroughTheOtherStatesRemoval)
{
    RemovePayloadsFromPackage(second);
    const SilentRunResult firstInstall =
        firstRuns.Run(InstallArguments(firstRuns, firstInstallDir, {"--components", coreId}));
    ASSERT_EQ(firstInstall.exitCode, 0) << Describe(firstInstall);
    const QString plugins = QDir(cache).filePath(second.ObjectId(pluginsId));
    ASSERT_FALSE(IsPresent(plugins + "/plugins.cup"));

    // A cup is a zip archive, which begins with "PK".
    HeldInstall held;
    StartHeldInstall({{"ZOLVA_FAULT_PATH", plugins + "/plugins.cup.part"}, {"ZOLVA_FAULT_TEXT", "PK"}}, held);
    ASSERT_NE(held.stopped, 0) << "the second install never wrote its download";
    ASSERT_EQ(held.stopped, held.installer->processId()) << "the installer is the one held";

    RemoveTheFirstStatesProduct();
    EXPECT_TRUE(QFileInfo(plugins + "/plugins.cup.part").isFile()) << "the download in progress stays";

    ExpectTheSecondStatesInstall(Continue(held));
    ExpectThePayloadsCached();
    ExpectTheLastRemovalEmptiesTheCache();
}

// The second state's installer copies the product's signature into the
// cache (a file without a checksum is never taken as it lies there) and is
// held before it renames its copy into place; the first state's removal
// begins meanwhile by sweeping the partial files that ended runs left.
TEST_F(SharedDownloadCache, ACopyHeldInTheCacheIsNoLeftoverToTheOtherStatesRemoval)
{
    const SilentRunResult firstInstall = firstRuns.Run(InstallArguments(firstRuns, firstInstallDir));
    ASSERT_EQ(firstInstall.exitCode, 0) << Describe(firstInstall);
    const QString product = QDir(cache).filePath(second.ObjectId(productId));

    // The copy is written under a hidden name beside its target; it is
    // held as its content is copied in.
    HeldInstall held;
    StartHeldInstall({{"ZOLVA_FAULT_PATH", product + "/.manifest.json.sig."}, {"ZOLVA_FAULT_COPY", "1"}}, held);
    ASSERT_NE(held.stopped, 0) << "the second install never copied the signature";
    ASSERT_EQ(held.stopped, held.installer->processId()) << "the installer is the one held";
    const QStringList copies = QDir(product).entryList({".manifest.json.sig.*.part"}, QDir::Files | QDir::Hidden);
    ASSERT_EQ(copies.size(), 1) << FilesBelow(product).join(", ").toStdString();

    RemoveTheFirstStatesProduct();
    EXPECT_TRUE(QFileInfo::exists(QDir(product).filePath(copies.first()))) << "the copy in progress stays";

    ExpectTheSecondStatesInstall(Continue(held));
    ExpectThePayloadsCached();
    ExpectTheLastRemovalEmptiesTheCache();
}

// Two instances of one state share the cache as well, but the installer's
// lock lets one of their runs work at a time: a removal in the default
// instance while the other instance installs is refused and removes
// nothing. The install goes on; the removal after it leaves what the other
// instance registered, and the other instance's removal takes the rest.
TEST_F(SharedDownloadCache, TwoInstancesOfOneStateTakeTurnsAndTheRemovalLeavesTheOthersCache)
{
    const SilentRunResult firstInstall = firstRuns.Run(InstallArguments(firstRuns, firstInstallDir));
    ASSERT_EQ(firstInstall.exitCode, 0) << Describe(firstInstall);
    const QStringList otherInstance{"--instance", "second"};
    const QString otherInstallDir = QDir(first.Root()).filePath("install-second");
    const auto installed = [](const QString& folder) {
        return FilesBelow(folder).filter(QRegularExpression("^(?!logs/)"));
    };

    HeldInstall held;
    StartHeldInstall({{"ZOLVA_FAULT_PATH", otherInstallDir + "/"}}, held, firstRuns, first,
                     InstallArguments(firstRuns, otherInstallDir, otherInstance));
    ASSERT_NE(held.stopped, 0) << "the other instance's install never reached its installation folder";

    const QStringList removal = firstRuns.ActionArguments("remove", productId, productVersion);
    const SilentRunResult refused = firstRuns.Run(removal);
    EXPECT_EQ(refused.exitCode, 1) << Describe(refused);
    EXPECT_TRUE(refused.standardError.contains("Another installer is running")) << Describe(refused);
    EXPECT_EQ(installed(firstInstallDir), InstalledNames(installedIds)) << "nothing is removed";
    ExpectThePayloadsCached();

    const TestRunResult other = Continue(held);
    ASSERT_EQ(other.exitCode, 0) << Describe(other);
    EXPECT_EQ(installed(otherInstallDir), InstalledNames(installedIds));

    const SilentRunResult removed = firstRuns.Run(removal);
    ASSERT_EQ(removed.exitCode, 0) << Describe(removed);
    EXPECT_EQ(installed(firstInstallDir), QStringList());
    ExpectThePayloadsCached();

    const SilentRunResult last = firstRuns.Run(removal + otherInstance);
    ASSERT_EQ(last.exitCode, 0) << Describe(last);
    EXPECT_EQ(installed(otherInstallDir), QStringList());
    EXPECT_EQ(FilesBelow(cache), QStringList());
}

} // namespace
} // namespace shared_download_cache_test
} // namespace ZolvaInstaller::Testing
