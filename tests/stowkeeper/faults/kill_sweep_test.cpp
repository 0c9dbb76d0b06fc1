// The back end killed at points spread over a whole install, repair and
// removal of a tgz, a zip and a cup package. After every kill: the database
// is sound, no registered file is torn, the next run of the same command
// succeeds and leaves the package as that command promises, with no scratch
// data outside the installation and back-end folders; a package installed
// beforehand in a folder of its own stays untouched throughout.
#include "tests/stowkeeper/backend_run_support.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <iostream>

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Testing;

namespace {

const QString tgzId = "zolva.sweep.tgz";
const QString zipId = "zolva.sweep.zip";
const QString cupId = "zolva.sweep.cup";
const QString bystanderId = "zolva.sweep.bystander";

// How many kill points each sweep spreads over its command by default: few
// enough that a sweep ends well within its time-out on a busy machine of two
// cores. ZOLVA_KILL_SWEEP_POINTS=<n> asks for n instead, and with
// ZOLVA_FULL_KILL_SWEEP set every change is a kill point.
constexpr int defaultPointsPerSweep = 24;

int PointsPerSweep()
{
    bool isNumber = false;
    const int points = qEnvironmentVariableIntValue("ZOLVA_KILL_SWEEP_POINTS", &isNumber);
    return isNumber && points > 0 ? points : defaultPointsPerSweep;
}

QByteArray Incompressible(int size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    for (char& byte : bytes) {
        byte = static_cast<char>(generator.generate() & 0xff);
    }
    return bytes;
}

// The files of each package as they lie in its installation folder.
const QList<TestFile> installedFiles = {{"bin/tool", "#!/bin/sh\necho tool\n", true},
                                        {"share/readme.txt", "read me\n", false},
                                        {"share/doc/guide.txt", "a guide to everything\n", false},
                                        {"data/big.bin", Incompressible(256 * 1024, 7), false}};
// The repair's damage: one file deleted, one rewritten.
const QString deletedFile = "share/readme.txt";
const QString changedFile = "share/doc/guide.txt";
const QByteArray changedContent = "changed by the user\n";

// The database's own check, opened for writing as the next run opens it: a
// transaction a kill cut short is rolled back from its journal first.
QString IntegrityOf(const QString& database)
{
    QProcess sqlite;
    sqlite.start("sqlite3", {database, "PRAGMA integrity_check;"});
    if (!sqlite.waitForFinished(60000) || sqlite.exitStatus() != QProcess::NormalExit) {
        return "sqlite3 did not finish";
    }
    return QString::fromUtf8(sqlite.readAllStandardOutput() + sqlite.readAllStandardError()).trimmed();
}

struct Sweep {
    const char* name;
    QString id;
    QString action;
};

void PrintTo(const Sweep& sweep, std::ostream* os)
{
    *os << sweep.name;
}

class KillSweepTest : public ::testing::TestWithParam<Sweep> {
protected:
    KillSweepTest()
        : run(ProductWith(
              {ComponentOfType(tgzId, "tgz", installedFiles), ComponentOfType(zipId, "zip", installedFiles),
                           ComponentOfType(cupId, "cup", installedFiles), ZipComponent(bystanderId, libraryFiles)}))
    {
    }

    void SetUp() override
    {
        QDir().mkpath(QDir(run.package.Root()).filePath("downloads"));
        ASSERT_EQ(Command("install", bystanderId, Folder(bystanderId)).exitCode, 0);
        bystander = SnapshotTree(Folder(bystanderId));
        bystanderOwners = run.Owners(bystanderId);
    }

    QString Folder(const QString& id) const { return QDir(run.package.Root()).filePath(id.section('.', -1)); }
    QString TemporaryFolder() const { return QDir(run.package.Root()).filePath("tmp"); }
    QString ScratchFolder() const
    {
        return QDir(QFileInfo(RunDatabaseFile(run.package)).absolutePath()).filePath("stowkeeper-scratch");
    }

    QMap<QString, QString> Environment(const QMap<QString, QString>& fault = {}) const
    {
        QMap<QString, QString> environment = fault;
        environment.insert("TMPDIR", TemporaryFolder());
        return environment;
    }

    // The download cache is a folder of its own: the package folder the
    // runs read their manifests from must outlive every removal.
    QStringList Arguments(const QString& action, const QString& id, const QString& folder) const
    {
        const QString downloads = QDir(run.package.Root()).filePath("downloads");
        return run.Arguments(
            action, id,
            [&](Core::CommandLine::StowkeeperCommandLineBuilder& builder) {
                if (action == "install") {
                    builder.SetDownloadCache(downloads);
                }
            },
            folder);
    }

    TestRunResult Command(const QString& action, const QString& id, const QString& folder) const
    {
        QDir().mkpath(TemporaryFolder());
        std::unique_ptr<QProcess> process = run.Start(Arguments(action, id, folder), Environment());
        return BackEndRun::Finish(*process);
    }

    // Runs the command with a kill before the N-th change of any file;
    // whether the kill came (else the command ran to its end).
    bool KilledAt(const QString& action, const QString& id, const QString& folder, long at) const
    {
        QDir().mkpath(TemporaryFolder());
        std::unique_ptr<QProcess> process = run.Start(
            Arguments(action, id, folder),
            Environment({{"LD_PRELOAD", ZOLVA_FAULT_SHIM_LIBRARY}, {"ZOLVA_FAULT_KILL_AT", QString::number(at)}}));
        EXPECT_TRUE(process->waitForFinished(110000));
        return process->exitStatus() == QProcess::CrashExit;
    }

    void Damage(const QString& folder) const
    {
        QFile::remove(QDir(folder).filePath(deletedFile));
        WriteFileAt(QDir(folder).filePath(changedFile), changedContent);
    }

    // From the state a completed command leaves to the state the sweep's
    // command starts from.
    bool Prepare(const Sweep& sweep, const QString& folder) const
    {
        if (sweep.action == "install") {
            return Command("remove", sweep.id, folder).exitCode == 0;
        }
        if (sweep.action == "repair") {
            Damage(folder);
            return true;
        }
        return Command("install", sweep.id, folder).exitCode == 0;
    }

    // What is wrong right after a kill.
    QStringList AfterKill(const Sweep& sweep, const QString& folder) const
    {
        QStringList wrong;
        const QString integrity = IntegrityOf(RunDatabaseFile(run.package));
        if (integrity != "ok") {
            wrong << "database: " + integrity;
        }
        if (run.Owners(sweep.id).isEmpty()) {
            return wrong;
        }
        // Registered: every file there is whole (or still the user's change
        // the repair has not come to).
        for (const TestFile& file : installedFiles) {
            const QString path = QDir(folder).filePath(file.name);
            if (!IsPresent(path)) {
                if (sweep.action == "install") {
                    wrong << "registered without " + file.name;
                }
                continue;
            }
            const QByteArray content = ReadFile(path);
            if (content != file.content &&
                !(sweep.action == "repair" && file.name == changedFile && content == changedContent)) {
                wrong << "torn registered file " + file.name;
            }
        }
        return wrong;
    }

    // What is wrong after the next run of the command completed.
    QStringList AfterCompletion(const Sweep& sweep, const QString& folder) const
    {
        QStringList wrong;
        if (sweep.action == "remove") {
            const QStringList left =
                QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
            if (!left.isEmpty()) {
                wrong << "left after removal: " + left.join(", ");
            }
            if (!run.Owners(sweep.id).isEmpty()) {
                wrong << "still registered after removal";
            }
            if (IsPresent(run.PackageCacheFolder(sweep.id))) {
                wrong << "package cache left after removal";
            }
        } else {
            for (const TestFile& file : installedFiles) {
                if (!IsPresent(QDir(folder).filePath(file.name)) ||
                    ReadFile(QDir(folder).filePath(file.name)) != file.content) {
                    wrong << "not whole after " + sweep.action + ": " + file.name;
                }
            }
            if (run.Owners(sweep.id) != QStringList{sweep.id + "|" + productId}) {
                wrong << "registration: " + run.Owners(sweep.id).join(", ");
            }
        }
        for (const QString& place : {folder, run.package.Home()}) {
            if (!TemporaryFilesBelow(place).isEmpty()) {
                wrong << "temporary files: " + TemporaryFilesBelow(place).join(", ");
            }
        }
        const QStringList strays =
            QDir(TemporaryFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        if (!strays.isEmpty()) {
            wrong << "scratch data in the temporary folder: " + strays.join(", ");
        }
        const QStringList scratch =
            QDir(ScratchFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        if (!scratch.isEmpty()) {
            wrong << "scratch data left by a completed run: " + scratch.join(", ");
        }
        return wrong;
    }

    BackEndRun run;
    TreeSnapshot bystander;
    QStringList bystanderOwners;
};

TEST_P(KillSweepTest, EveryKillLeavesASoundStateAndTheNextRunCompletes)
{
    const Sweep& sweep = GetParam();
    const QString folder = Folder(sweep.id);
    ASSERT_EQ(Command("install", sweep.id, folder).exitCode, 0);
    if (sweep.action == "install") {
        ASSERT_EQ(Command("remove", sweep.id, folder).exitCode, 0);
    } else if (sweep.action == "repair") {
        Damage(folder);
    }

    // The number of changes the command makes, to within a factor of two:
    // each probe that is killed is completed and the start state restored.
    long length = 64;
    for (; KilledAt(sweep.action, sweep.id, folder, length); length *= 2) {
        ASSERT_EQ(Command(sweep.action, sweep.id, folder).exitCode, 0);
        ASSERT_TRUE(Prepare(sweep, folder));
    }
    ASSERT_TRUE(Prepare(sweep, folder));
    const int pointsPerSweep = PointsPerSweep();
    const long step = qEnvironmentVariableIsSet("ZOLVA_FULL_KILL_SWEEP") ? 1L : std::max(1L, length / pointsPerSweep);

    int points = 0;
    QStringList violations;
    for (long at = 1;; at += step) {
        if (!KilledAt(sweep.action, sweep.id, folder, at)) {
            break; // the command ran to its end before this change
        }
        ++points;
        const QString where = QString("killed at change %1: ").arg(at);
        for (const QString& wrong : AfterKill(sweep, folder)) {
            violations << where + wrong;
        }
        const TestRunResult next = Command(sweep.action, sweep.id, folder);
        if (next.exitCode != 0) {
            violations << where + "the next run ended with " + QString::number(next.exitCode) + ": " +
                              next.standardError.trimmed();
            ASSERT_LT(violations.size(), 50) << violations.join('\n').toStdString();
            // Back to a known start: remove whatever is there, then prepare.
            Command("remove", sweep.id, folder);
            if (sweep.action != "install") {
                ASSERT_EQ(Command("install", sweep.id, folder).exitCode, 0);
                if (sweep.action == "repair") {
                    Damage(folder);
                }
            }
            continue;
        }
        for (const QString& wrong : AfterCompletion(sweep, folder)) {
            violations << where + wrong;
        }
        ASSERT_TRUE(Prepare(sweep, folder)) << where.toStdString() << "the start state cannot be restored";
    }
    std::cout << "kill sweep " << sweep.name << ": " << points << " points, " << violations.size() << " violations"
              << std::endl;
    RecordProperty("points", points);
    RecordProperty("violations", int(violations.size()));
    EXPECT_GE(points, pointsPerSweep / 2) << "the kills are spread over the whole command";
    EXPECT_EQ(violations, QStringList());
    EXPECT_EQ(SnapshotTree(Folder(bystanderId)), bystander);
    EXPECT_EQ(run.Owners(bystanderId), bystanderOwners);
}

// The installer's rollback of a failed install is a removal of the package.
// After a kill at any point of the install that left it unregistered, that
// removal leaves nothing of the package: neither what its extraction had
// written nor a registration.
class KilledInstallRemovalTest : public KillSweepTest {};

TEST_P(KilledInstallRemovalTest, ARemovalAfterAKilledInstallLeavesNothingOfIt)
{
    const Sweep& sweep = GetParam();
    const QString folder = Folder(sweep.id);
    constexpr int points = 24;
    long length = 64;
    for (; KilledAt("install", sweep.id, folder, length); length *= 2) {
        ASSERT_EQ(Command("remove", sweep.id, folder).exitCode, 0);
    }
    ASSERT_EQ(Command("remove", sweep.id, folder).exitCode, 0);
    const long step = std::max(1L, length / points);
    int unregistered = 0;
    QStringList violations;
    for (long at = 1; KilledAt("install", sweep.id, folder, at); at += step) {
        const QString where = QString("killed at change %1: ").arg(at);
        // Opened for writing first, as every run opens it: a transaction
        // the kill cut short is rolled back before the rows are read.
        if (const QString integrity = IntegrityOf(RunDatabaseFile(run.package)); integrity != "ok") {
            violations << where + "database: " + integrity;
        }
        const bool registered = !run.Owners(sweep.id).isEmpty();
        unregistered += registered ? 0 : 1;
        const TestRunResult removal = Command("remove", sweep.id, folder);
        if (removal.exitCode != 0 && registered) {
            violations << where + "the removal ended with " + QString::number(removal.exitCode) + ": " +
                              removal.standardError.trimmed();
        }
        const QStringList left =
            QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        if (!left.isEmpty()) {
            violations << where + "left after the removal: " + FilesBelow(folder).join(", ") +
                              (FilesBelow(folder).isEmpty() ? left.join(", ") : QString());
        }
        if (!run.Owners(sweep.id).isEmpty()) {
            violations << where + "still registered after the removal";
        }
    }
    std::cout << "removal after a killed install " << sweep.name << ": " << unregistered
              << " unregistered points, " << violations.size() << " violations" << std::endl;
    EXPECT_GE(unregistered, points / 2);
    EXPECT_EQ(violations, QStringList());
    EXPECT_EQ(SnapshotTree(Folder(bystanderId)), bystander);
}

INSTANTIATE_TEST_SUITE_P(Commands, KillSweepTest,
                         ::testing::Values(Sweep{"InstallTgz", tgzId, "install"}, Sweep{"RepairTgz", tgzId, "repair"},
                                           Sweep{"RemoveTgz", tgzId, "remove"}, Sweep{"InstallZip", zipId, "install"},
                                           Sweep{"RepairZip", zipId, "repair"}, Sweep{"RemoveZip", zipId, "remove"},
                                           Sweep{"InstallCup", cupId, "install"}, Sweep{"RepairCup", cupId, "repair"},
                                           Sweep{"RemoveCup", cupId, "remove"}),
                         [](const ::testing::TestParamInfo<Sweep>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Installs, KilledInstallRemovalTest,
                         ::testing::Values(Sweep{"InstallTgz", tgzId, "install"}, Sweep{"InstallZip", zipId, "install"},
                                           Sweep{"InstallCup", cupId, "install"}),
                         [](const ::testing::TestParamInfo<Sweep>& info) { return std::string(info.param.name); });

} // namespace
