/*
 * Finds out whether a display can be used by running a checked copy of the installer program and
 * judging how it ends. GuiModeIsAvailable opens the program against its checksums, lets the opened
 * object set up the process, starts it and waits within two limits. When the program cannot be
 * opened, Unverified works out the sentence for the user; when the launch reports a failure, that
 * becomes the reason. Otherwise a negative answer carries no reason.
 */
#include "installer/gui_mode_probe.h"

#include "core/commandline/command_line_option_names.h"
#include "core/log/log.h"
#include "core/log/log_naming_policy.h"
#include "core/utils/verified_program.h"
#include "datamodel/payload/check_sum.h"
#include "installer/installer_program.h"

#include <QFileInfo>
#include <QProcess>

#include <memory>

namespace ZolvaInstaller::InstallClient {

using Core::Log;

namespace {

// The two waits add up: a probe can hold the caller for about 10 seconds.
constexpr int startLimitMs = 5000;
constexpr int endLimitMs = 5000;

// Why the program cannot be started, as the checks below found it.
QString Unverified(const QString& installerPath, const QString& program, bool hasChecksums)
{
    // The tests go from the manifest entry to the file to the checksum, so the last sentence is
    // reached only when a file and a checksum are both there.
    if (installerPath.isEmpty()) {
        return QStringLiteral("The signed installer manifest lists no installer program.");
    }
    if (!QFileInfo(program).isFile()) {
        return QString("The installer program '%1' that the signed installer manifest lists does not exist.")
            .arg(program);
    }
    if (!hasChecksums) {
        return QString("The signed installer manifest lists the installer program '%1' without a checksum, so "
                       "nothing can tell it from another program put in its place.")
            .arg(program);
    }
    return QString("The installer program '%1' does not match the checksum its signed manifest lists: it is "
                   "damaged or was changed.")
        .arg(program);
}

} // namespace

GuiModeAnswer GuiModeIsAvailable(const QString& installerPath, const QList<DataModel::CheckSum>& checksums)
{
    const QString logFolder = QFileInfo(logNamingPolicy.FileName(QString())).absolutePath();
    const QStringList arguments{"--" + Core::CommandLine::DetectDisplay, "--" + Core::CommandLine::LogDir, logFolder};
    const QString program = installerPath.isEmpty() ? QString() : QFileInfo(installerPath).absoluteFilePath();
    // What starts is the file that was checked: whoever may change the
    // installer's folder cannot put another program at its name meanwhile.
    const std::shared_ptr<const Core::Utils::VerifiedProgram> checked =
        program.isEmpty() ? nullptr : Core::Utils::VerifiedProgram::Open(program, checksums);
    if (!checked) {
        Log::LogError(QString("Installer is missing or corrupted.\nFailed to validate integrity of installer "
                              "executable file %1, checksum is incorrect or file is missing.")
                          .arg(program));
        return {false, Unverified(installerPath, program, !checksums.isEmpty())};
    }
    Log::LogInfo(QString("GuiModeIsAvailable: starting the checked installer program '%1'").arg(program));
    QProcess probe;
    probe.setProgram(program);
    probe.setArguments(arguments);
    // RunIn works on the process before it starts, and the launch must be kept until its Failure
    // has been read below.
    const std::unique_ptr<Core::Utils::VerifiedProgram::Launch> launch =
        checked->RunIn(probe, Core::Utils::VerifiedProgram::Separation::None);
    probe.start(QIODevice::ReadWrite);
    const bool started = probe.waitForStarted(startLimitMs);
    // Known once the child has run the checked file or given up.
    const QString failure = started ? launch->Failure() : QString();
    // The copy must end by itself in time; one still running is killed when `probe` is destroyed.
    const bool ended = started && probe.waitForFinished(endLimitMs);
    // A crash counts as no display whatever the exit code reads, hence the separate test of the
    // exit status.
    const bool available =
        ended && failure.isEmpty() && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
    Log::LogInfo(available ? "GuiModeIsAvailable: Gui mode is available"
                           : "GuiModeIsAvailable: Gui mode is not available");
    if (!failure.isEmpty()) {
        const QString unstarted =
            QString("The installer program '%1' was not started: %2.").arg(program, failure);
        Log::LogError(unstarted);
        return {false, unstarted};
    }
    return {available, QString()};
}

} // namespace ZolvaInstaller::InstallClient
