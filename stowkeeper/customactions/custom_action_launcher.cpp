#include "stowkeeper/customactions/custom_action_launcher.h"

#include "core/commandline/credential_mask.h"
#include "core/log/log.h"
#include "core/utils/checksum_verification.h"
#include "core/utils/opened_file.h"
#include "core/utils/process_launcher.h"
#include "core/utils/program_working_folder.h"
#include "stowkeeper/customactions/library_action_helper.h"
#include "stowkeeper/installunits/scratch_folder.h"
#include "stowkeeper/installunits/payload_program.h"
#include "stowkeeper/utils/standard_error_writer.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QTemporaryDir>

#include <optional>

namespace ZolvaInstaller::Core::Utils {

namespace {

using CommandLine::MaskedArgumentLine;

const QString integrityFailure =
    "Custom action failed to launch: can't validate integrity of files required for custom action execution!";

void Fail(const QString& text)
{
    StandardErrorWriter::Message(text, true);
}

// Only a payload the signed manifest lists with checksums may run: the open
// file must match every entry that lists it (`entries`), and every parameter
// that names a payload must match its own.
bool IsIntact(OpenedFile& file, const QString& fileName, const QList<DataModel::Payload>& entries,
              const QList<QString>& parameters, const QString& payloadFolder, const QList<DataModel::Payload>& payloads)
{
    if (entries.isEmpty()) {
        Log::LogError(
            QString("<CustomActionLauncher> The file '%1' is not a payload of the package.").arg(fileName));
        return false;
    }
    if (entries.first().GetCheckSums().isEmpty()) {
        Log::LogError(
            QString("<CustomActionLauncher> The manifest lists no checksum for the file '%1'.").arg(fileName));
        return false;
    }
    return InstallUnits::MatchesListings(file, entries) && ValidatePotentialPayload(payloadFolder, payloads, parameters);
}

// A copy of a verified library that only this process's user can reach,
// itself verified once written: what is loaded cannot be changed between the
// check and the load, by a rename or by a write into the original. The copy
// goes with the object; a loaded library stays mapped.
class PrivateLibraryCopy {
public:
    PrivateLibraryCopy(OpenedFile& original, const QList<DataModel::Payload>& listing)
        : folder(QDir(InstallUnits::ScratchFolder()).filePath("zolva-library-XXXXXX"))
    {
        const QString target = QDir(folder.path()).filePath(QFileInfo(original.Path()).fileName());
        if (!folder.isValid() || !original.CopyTo(target, QFileDevice::ReadOwner)) {
            return;
        }
        OpenedFile copy(target);
        if (InstallUnits::MatchesListings(copy, listing)) {
            path = target;
        }
    }

    // Empty when no verified copy could be made.
    const QString& Path() const { return path; }
    // The private folder that holds it.
    QString Folder() const { return folder.path(); }

private:
    QTemporaryDir folder;
    QString path;
};

} // namespace

int CustomActionLauncher::LaunchExecutable(const QString& fileName, const QList<QString>& parameters,
                                           const QString& workingDirectory, QString& output,
                                           const QString& payloadFolder, const QList<DataModel::Payload>& payloads,
                                           int waitLimitMs)
{
    output.clear();
    const QString arguments = MaskedArgumentLine(parameters);
    Log::LogInfo(
        QString("<CustomActionLauncher> Running the application '%1' with parameters '%2'").arg(fileName, arguments));
    const QString program = QFileInfo(fileName).absoluteFilePath();
    if (!QFileInfo(program).isFile()) {
        Fail(QString("Custom action failed to launch: the file '%1' does not exist!").arg(fileName));
        output = "The file " + fileName + " does not exist!";
        return 1;
    }
    // The program is verified open and started from that open file: a file
    // put at its name after the check is never the one that runs.
    OpenedFile opened(program);
    if (!IsIntact(opened, fileName, InstallUnits::ListingsOf(payloadFolder, payloads, fileName), parameters, payloadFolder, payloads)) {
        Fail(integrityFailure);
        output = "Can't validate integrity of files required for custom action execution!";
        return 1;
    }

    InstallUnits::ExecutePermissionGrant permission(opened);
    if (permission.IsNeeded()) {
        Log::LogWarning(QString("<CustomActionLauncher> The file '%1' is not executable!").arg(fileName));
        Log::LogWarning(QString("<CustomActionLauncher> Attempt to set permission for file '%1'!").arg(fileName));
        if (!permission.Grant()) {
            Fail(QString("Custom action failed to launch: the attempt to set the permission for the file '%1' was "
                         "completed incorrectly!")
                     .arg(fileName));
            output = "The file " + fileName + " is not executable!";
            return 1;
        }
    }

    // Without a folder of the package's to work in, the program gets an
    // empty one of its own: the back end's working folder is the one the
    // user started the run from, where its relative writes do not belong.
    const bool given = !workingDirectory.isEmpty() && QFileInfo(workingDirectory).isDir();
    std::optional<ProgramWorkingFolder> ownFolder;
    if (!given) {
        ownFolder.emplace(fileName, InstallUnits::ScratchFolder());
    }
    const QString folder = given ? workingDirectory : ownFolder->Path();
    if (given) {
        Log::LogInfo(QString("<CustomActionLauncher> Set workingDirectory to '%1'").arg(workingDirectory));
    } else if (!workingDirectory.isEmpty()) {
        Log::LogWarning(QString("<CustomActionLauncher> The working folder '%1' of the application '%2' is missing "
                                "or not a folder; it runs in an empty folder of its own, '%3', removed after it.")
                            .arg(workingDirectory, fileName, folder));
    }
    int exitCode = 0;
    int endingSignal = 0;
    const bool failed =
        LaunchProcess(opened.ProcessPath(), parameters, folder, output, exitCode, waitLimitMs, &endingSignal, program);
    int result = 0;
    if (failed || exitCode != 0) {
        Fail(QString("During the execution of the application '%1' with arguments '%2' errors were received:\n%3")
                 .arg(fileName, arguments, output));
        // A program that ended by itself is told with its code; the output
        // of one that did not already says why.
        if (!failed) {
            Fail(QString("The application '%1' ended with code %2.").arg(fileName, QString::number(exitCode)));
        }
        result = 1;
    } else {
        Log::LogInfo(QString("Application output:\n%1").arg(output));
    }
    if (endingSignal != 0) {
        Log::LogInfo(QString("<CustomActionLauncher> The application '%1' was ended by signal %2")
                         .arg(fileName, QString::number(endingSignal)));
    } else {
        Log::LogInfo(QString("<CustomActionLauncher> The application '%1' completed with the code %2")
                         .arg(fileName, QString::number(exitCode)));
    }
    return result;
}

int CustomActionLauncher::LaunchDynamicLibrary(const QString& fileName, const QString& function,
                                               const QList<QString>& parameters, const QString& payloadFolder,
                                               const QList<DataModel::Payload>& payloads)
{
    const QString path = QFileInfo(fileName).absoluteFilePath();
    Log::LogInfo(QString("<CustomActionLauncher> The file '%1' and parameters '%2'")
                     .arg(fileName, MaskedArgumentLine(parameters)));
    if (!QFileInfo(path).isFile()) {
        Fail(QString("Custom action failed to launch: the file '%1' does not exist").arg(fileName));
        return 1;
    }
    if (!QLibrary::isLibrary(path)) {
        Fail(QString("Custom action failed to launch: the file '%1' is not a library").arg(fileName));
        return 1;
    }
    OpenedFile opened(path);
    const QList<DataModel::Payload> entries = InstallUnits::ListingsOf(payloadFolder, payloads, fileName);
    if (!IsIntact(opened, fileName, entries, parameters, payloadFolder, payloads)) {
        Fail(integrityFailure);
        return 1;
    }
    const PrivateLibraryCopy copy(opened, entries);
    if (copy.Path().isEmpty()) {
        Fail(integrityFailure);
        return 1;
    }
    // The library runs in a helper process: whatever it does (exit, abort,
    // crash) ends that process, and the step fails.
    using Outcome = LibraryActionHelper::Outcome;
    const Outcome outcome = LibraryActionHelper::Call(copy.Path(), function, parameters.join(' ').toUtf8(),
                                                      copy.Folder(), defaultWaitLimitMs);
    if (!outcome.output.isEmpty()) {
        Log::LogInfo(QString("<CustomActionLauncher> Library output:\n%1").arg(outcome.output));
    }
    switch (outcome.kind) {
    case Outcome::Kind::NotLoaded:
        Log::LogError(QString("<CustomActionLauncher> %1").arg(outcome.reason));
        Fail(QString("Custom action failed to launch: the library '%1' has not been loaded").arg(fileName));
        return 1;
    case Outcome::Kind::NoFunction:
        Fail(QString("Custom action failed to launch: the function '%1' has not been found").arg(function));
        return 1;
    case Outcome::Kind::EndedWithoutResult:
        Fail(QString("Custom action failed: the function '%1' of the library '%2' did not return: %3")
                 .arg(function, fileName, outcome.reason));
        return 1;
    case Outcome::Kind::Returned:
        break;
    }
    Log::LogInfo(QString("<CustomActionLauncher> The function '%1' returned value %2")
                     .arg(function, QString::number(outcome.value)));
    return outcome.value;
}

} // namespace ZolvaInstaller::Core::Utils
