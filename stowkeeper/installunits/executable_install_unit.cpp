/*
 * Runs a program as an install unit and turns its outcome into a normal return or an exception.
 * Install, Repair and Uninstall all take the same path: they ignore their parameter map and run
 * the program with the state stored at that moment, so setters must be called before the operation
 * they are meant for. A run checks that the file exists, opens it, verifies it, makes it
 * executable if needed, launches it and then judges the exit code.
 */
#include "stowkeeper/installunits/executable_install_unit.h"

#include "core/commandline/credential_mask.h"
#include "core/core_exception.h"
#include "core/io/io_exception.h"
#include "core/log/log.h"
#include "core/utils/checksum_verification.h"
#include "core/utils/process_launcher.h"
#include "stowkeeper/installunits/payload_program.h"

#include <QFileInfo>

namespace ZolvaInstaller::InstallUnits {

using Core::Log;

class ExecutableInstallUnit::ExecutableUnitImpl {
public:
    ExecutableUnitImpl(const QString& payloadFolder, const QString& program, const QList<DataModel::Payload>& payloads,
                       const QList<QString>& parameters, const DataModel::ExitCodes& exitCodes)
        : payloadFolder(payloadFolder), program(program), parameters(parameters), exitCodes(exitCodes),
          payloads(payloads)
    {
    }

    void ProcessExecutable() const;

    // The folder and the payload list have no setter, so a program set later is still checked
    // against the package given at construction. The folder is also handed to the launcher.
    QString payloadFolder;
    QString program;
    QList<QString> parameters;
    DataModel::ExitCodes exitCodes;
    QList<DataModel::Payload> payloads;
    int waitLimitMs = defaultWaitLimitMs;

private:
    // Throws unless the program may run; true when it is a payload of the
    // package, verified as `opened`.
    bool CheckIntegrity(Core::Utils::OpenedFile& opened) const;
};

bool ExecutableInstallUnit::ExecutableUnitImpl::CheckIntegrity(Core::Utils::OpenedFile& opened) const
{
    // A program in the payload folder came with the package: only a listed
    // payload, whose checksums say it is the one the package names, may run.
    // It is checked open, and started from that open file.
    const QList<DataModel::Payload> listings = ListingsOf(payloadFolder, payloads, program);
    // A program outside the payload folder may be unlisted and passes this test; one inside it may
    // not.
    if (IsInPayloadFolder(payloadFolder, program) && listings.isEmpty()) {
        throw Core::DataIntegrityViolationException(
            QString("Failed to validate integrity of executable file %1, it is not a payload of the package.")
                .arg(program));
    }
    // The arguments are checked against the payloads too, so a failing argument stops the run as
    // well. The message names the program in either case.
    if (!MatchesListings(opened, listings) ||
        !Core::Utils::ValidatePotentialPayload(payloadFolder, payloads, parameters)) {
        throw Core::DataIntegrityViolationException(
            QString("Failed to validate integrity of executable file %1, checksum is incorrect or file is missing.")
                .arg(program));
    }
    // False is not a failure, since those have thrown by now. It tells the caller that the program
    // is not a listed payload.
    return !listings.isEmpty();
}

void ExecutableInstallUnit::ExecutableUnitImpl::ProcessExecutable() const
{
    // Testing this first gives a missing program its own exception type instead of an integrity
    // error.
    const QFileInfo info(program);
    if (!info.exists()) {
        throw Core::IO::FileNotFoundException("Executable file doesn't exist, it is required for "
                                              "installation/reinstallation/uninstallation process.",
                                              program);
    }
    // Must stay in scope until the launch returns, because a verified program is started through
    // it.
    Core::Utils::OpenedFile opened(program);
    const bool verified = CheckIntegrity(opened);

    ExecutePermissionGrant permission(opened, verified);
    if (permission.IsNeeded()) {
        Log::LogWarning(
            QString("<ProcessExecutable> The file '%1' is not executable, attempt to set the required permissions")
                .arg(program));
        if (!permission.Grant()) {
            throw Core::IO::IOException(
                QString("<ProcessExecutable> failed to launch: failed to set the executable permissions for the file "
                        "'%1'!")
                    .arg(program));
        }
    }

    // Arguments can carry credentials, so only the masked form may reach the log.
    Log::LogInfo(QString("Process executable file %1, with parameters: %2")
                     .arg(program, Core::CommandLine::MaskedArgumentLine(parameters)));
    QString output;
    int exitCode = 0;
    // A verified program starts from the opened file, so replacing the file at its path after the
    // check does not change what runs. An unlisted one starts from its plain path.
    const bool failed =
        Core::Utils::LaunchProcess(verified ? opened.ProcessPath() : program, parameters, payloadFolder, output,
                                   exitCode, waitLimitMs, nullptr, program);
    const QString code = QString::number(exitCode);
    if (failed) {
        throw Core::CoreException(
            QString("Execution of file %1 failed with exit code %2, output: \n%3").arg(program, code, output));
    }
    // Tested before success, so a code that counts as both, say 7, throws the reboot exception and
    // never reaches the normal return.
    if (exitCodes.IsItRebootRequiredExitCode(exitCode)) {
        throw Core::RebootRequiredException(
            QString("Execution of file %1 completed with reboot required exit code %2, output: \n%3")
                .arg(program, code, output));
    }
    // The only normal return. Zero gets no special treatment here; the package's exit codes
    // decide.
    if (exitCodes.IsItSuccessExitCode(exitCode)) {
        Log::LogInfo(
            QString("Executable file %1 completed with exit code %2, output: \n%3").arg(program, code, output));
        return;
    }
    throw Core::CoreException(QString("Execution of file %1 completed with unsuccessful exit code %2, output: \n%3")
                                  .arg(program, code, output));
}

ExecutableInstallUnit::ExecutableInstallUnit(const QString& payloadFolder, const QString& program,
                                             const QList<DataModel::Payload>& payloads,
                                             const QList<QString>& parameters, const DataModel::ExitCodes& exitCodes)
    : impl(std::make_unique<ExecutableUnitImpl>(payloadFolder, program, payloads, parameters, exitCodes))
{
}

ExecutableInstallUnit::~ExecutableInstallUnit() = default;

void ExecutableInstallUnit::Install(const QMap<QString, QString>&)
{
    impl->ProcessExecutable();
}

void ExecutableInstallUnit::Repair(const QMap<QString, QString>&)
{
    impl->ProcessExecutable();
}

void ExecutableInstallUnit::Uninstall(const QMap<QString, QString>&)
{
    impl->ProcessExecutable();
}

// Nothing is checked here; a missing or unlisted file shows up only when the next operation runs.
void ExecutableInstallUnit::SetExecutablePath(const QString& path)
{
    impl->program = path;
}

// Replaces the whole list rather than adding to it.
void ExecutableInstallUnit::SetExecutableParameters(const QList<QString>& parameters)
{
    impl->parameters = parameters;
}

void ExecutableInstallUnit::SetExecutableExitCodes(const DataModel::ExitCodes& exitCodes)
{
    impl->exitCodes = exitCodes;
}

// Applies to later launches; until it is called, the default limit holds.
void ExecutableInstallUnit::SetWaitLimit(int milliseconds)
{
    impl->waitLimitMs = milliseconds;
}

} // namespace ZolvaInstaller::InstallUnits
