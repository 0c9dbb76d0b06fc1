/*
 * Runs installer walks inside gtest fixtures and judges what they left on disk, in the cache
 * database and in the logs. For a held walk, the settings that stop a back end go into the
 * walker's environment, and a callback running beside the walker finds the stopped process and
 * writes its id to `heldFile`. Both halves must be given to the same Walk. TearDown ends back ends
 * that are still stopped.
 */
#include "tests/installer/gui_walk/walk_checks.h"

#include "tests/installer/gui_walk/screenshot_comparison.h"
#include "tests/installer/installer_runs.h"
#include "tests/support/backend_inspection.h"
#include "tests/support/process_state.h"
#include "tests/support/wait_until.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>

#include <signal.h>

namespace ZolvaInstaller::Testing {

namespace {

bool RenewingReferences()
{
    return QCoreApplication::arguments().contains("--renew-references");
}

} // namespace

void CompareWithReferences(const QString& shots, const QString& walk)
{
    const QString references = WalkReferenceFolder(walk);
    if (RenewingReferences()) {
        // QFile::copy does not overwrite, so the old folder has to go first; this also drops
        // references whose shot no longer exists.
        QDir(references).removeRecursively();
        QDir().mkpath(references);
        for (const QString& shot : ShotsIn(shots)) {
            // Each shot needs its masks file beside it: start.png is copied together with
            // start.masks.
            for (const QString& file : {shot, shot.chopped(4) + ".masks"}) {
                EXPECT_TRUE(QFile::copy(QDir(shots).filePath(file), QDir(references).filePath(file)))
                    << file.toStdString();
            }
        }
        return;
    }
    EXPECT_EQ(ShotsIn(shots), ShotsIn(references)) << "shots in " << shots.toStdString();
    for (const QString& shot : ShotsIn(shots)) {
        const ScreenshotVerdict verdict =
            CompareScreenshot(QDir(shots).filePath(shot), QDir(references).filePath(shot));
        EXPECT_TRUE(verdict.matches) << shot.toStdString() << ": " << verdict.reason.toStdString();
    }
}

QStringList InstalledBelow(const QString& folder)
{
    // Only a leading logs/ is dropped: logs/a.txt goes, bin/logs/a.txt stays.
    return FilesBelow(folder).filter(QRegularExpression("^(?!logs/)"));
}

QStringList RegisteredComponents(const TestPackage& package)
{
    // The join lists a component once per owner row, and none without an owner; the ordering lets
    // tests compare two lists directly.
    return SqliteRows(RunDatabaseFile(package),
                      "SELECT c.id FROM component_owner o JOIN component c ON c.record_id = o.component ORDER BY c.id");
}

std::string Describe(const WalkRun& walk)
{
    return ("exit " + QString::number(walk.run.exitCode) + "\n" + walk.run.standardError + "\n" +
            InstallerLogTexts({walk.logs}).join("\n----\n").right(6000))
        .toStdString();
}

WalkRun GuiWalkTest::Walk(const QString& name, const QStringList& arguments,
                          const std::function<void(const QProcess&)>& during, const QMap<QString, QString>& variables)
{
    const QString test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // A parameterised test's name holds a slash.
    const QString folder = QString(test).replace('/', '-') + "/" + name;
    // Two walks of one name in the same test share this folder, and the second empties it.
    WalkRun walk = WalkLayout::Walk(name, arguments, QDir(ZOLVA_GUI_WALK_SHOTS).filePath(folder), during, variables);
    EXPECT_TRUE(walk.selfRemovalsEnded);
    return walk;
}

QMap<QString, QString> HeldBackEndWalkTest::HoldingTheBackEnd(QMap<QString, QString> stopAt) const
{
    // Walk lets these variables replace those of the environment, so the package's own preload
    // value must be carried along.
    stopAt.insert("LD_PRELOAD", package.InstallerEnvironment().value("LD_PRELOAD") + ":" + ZOLVA_FAULT_SHIM_LIBRARY);
    stopAt.insert("ZOLVA_FAULT_KILL_AT", "1");
    stopAt.insert("ZOLVA_FAULT_STOP", "1");
    return stopAt;
}

std::function<void(const QProcess&)> HeldBackEndWalkTest::NameTheHeldBackEnd()
{
    return [this](const QProcess& walker) {
        qint64 held = 0;
        WaitUntil(
            [&] {
                // With several back ends stopped, the last one listed is named.
                for (const qint64 pid : RunningBackEnds(package)) {
                    if (IsStopped(pid)) {
                        held = pid;
                    }
                }
                return held != 0 || walker.state() == QProcess::NotRunning;
            },
            300000);
        // A failed assertion leaves only this callback; Walk still waits for the walker.
        ASSERT_NE(held, 0) << "no back end stopped where it should";
        // Whole or not at all: the walker never reads part of the number.
        QSaveFile named(heldFile);
        ASSERT_TRUE(named.open(QIODevice::WriteOnly));
        named.write(QByteArray::number(held));
        ASSERT_TRUE(named.commit());
    };
}

void HeldBackEndWalkTest::TearDown()
{
    // SIGKILL ends a stopped process too, whereas SIGTERM would stay pending until it continued.
    for (const qint64 pid : RunningBackEnds(package)) {
        if (IsStopped(pid)) {
            ::kill(static_cast<pid_t>(pid), SIGKILL);
        }
    }
}

void HeldBackEndWalkTest::Install()
{
    const WalkRun install = Walk("install", InstallArguments());
    // A fatal failure returns from Install alone, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
    ASSERT_EQ(install.run.exitCode, 0) << Describe(install);
    ASSERT_FALSE(RegisteredComponents(package).isEmpty());
}

} // namespace ZolvaInstaller::Testing
