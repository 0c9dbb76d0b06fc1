#include "core/platform/elevation.h"

#include "core/platform/elevation_handover.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <unistd.h>

namespace ZolvaInstaller::Core::Platform {

namespace {

// What an elevated program needs to find its display and its proxies.
const char* const kPassedVariables[] = {"DISPLAY",     "XAUTHORITY",  "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR",
                                        "http_proxy",  "https_proxy", "all_proxy",       "no_proxy",
                                        "HTTP_PROXY",  "HTTPS_PROXY", "ALL_PROXY",       "NO_PROXY",
                                        "QT_QUICK_BACKEND", "LANG"};

int ExitCodeOf(const QProcess& process)
{
    if (process.error() == QProcess::FailedToStart) {
        return 127;
    }
    if (process.exitStatus() != QProcess::NormalExit) {
        return 128 + (process.exitCode() > 0 ? process.exitCode() : 1);
    }
    return process.exitCode();
}

class SystemElevation final : public IElevation {
public:
    int RunElevated(const QString& program, const QList<QString>& arguments, const QString& workingDirectory,
                    const QString&) override
    {
        QList<QString> command;
        QString handover;
        if (geteuid() == 0) {
            command = QList<QString>{program} + arguments;
        } else {
            const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            QList<QString> passed;
            QList<QString> secret;
            for (const char* name : kPassedVariables) {
                if (environment.contains(name)) {
                    (ElevationHandover::IsHandedOver(name) ? secret : passed)
                        .append(QString("%1=%2").arg(name, environment.value(name)));
                }
            }
            if (!secret.isEmpty()) {
                // Without the file the program runs without the proxies
                // rather than with their passwords on its argument list.
                handover = ElevationHandover::Write(secret);
                if (!handover.isEmpty()) {
                    passed.append(QString("%1=%2").arg(ElevationHandover::Variable, handover));
                }
            }
            const bool graphical = environment.contains("DISPLAY") || environment.contains("WAYLAND_DISPLAY");
            command = ElevationCommand(program, arguments, workingDirectory, passed,
                                       graphical && !QStandardPaths::findExecutable("pkexec").isEmpty());
        }
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.setInputChannelMode(QProcess::ForwardedInputChannel);
        if (geteuid() == 0 && !workingDirectory.isEmpty()) {
            process.setWorkingDirectory(workingDirectory);
        }
        process.start(command.first(), command.mid(1));
        process.waitForFinished(-1);
        // The program took the file; one that never started did not.
        ElevationHandover::Remove(handover);
        return ExitCodeOf(process);
    }
};

std::unique_ptr<IElevation>& Installed()
{
    static std::unique_ptr<IElevation> installed;
    return installed;
}

}  // namespace

IElevation& Elevation()
{
    static SystemElevation system;
    return Installed() ? *Installed() : system;
}

void SetElevation(std::unique_ptr<IElevation> elevation)
{
    Installed() = std::move(elevation);
}

QList<QString> ElevationCommand(const QString& program, const QList<QString>& arguments,
                                const QString& workingDirectory, const QList<QString>& environment,
                                bool graphicalSession)
{
    // env(1) sets the folder and the variables; every piece is one argument,
    // so nothing is ever read by a shell.
    QList<QString> viaEnv{"/usr/bin/env"};
    if (!workingDirectory.isEmpty()) {
        viaEnv.append("--chdir=" + workingDirectory);
    }
    viaEnv += environment;
    if (program.contains('=')) {
        // env would read the path as a variable; a constant script runs it
        // from its positional arguments instead.
        viaEnv += QList<QString>{"/bin/sh", "-c", "exec \"$0\" \"$@\""};
    }
    viaEnv.append(program);
    viaEnv += arguments;
    // pkexec ends with 126 when the request is dismissed and 127 when the
    // user is not authorised: both reach the caller as a failure.
    if (graphicalSession) {
        return QList<QString>{"pkexec"} + viaEnv;
    }
    // Without a graphical agent only rights that need no password can be used.
    return QList<QString>{"sudo", "-n", "--"} + viaEnv;
}

}  // namespace ZolvaInstaller::Core::Platform
