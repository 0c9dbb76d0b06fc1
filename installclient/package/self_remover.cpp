/*
 * Builds the command line of a second installer process that is to delete the given locations, and
 * starts that process from a program file checked beforehand. The caller fills in locations,
 * databases, executable name and checksums, then calls Run, which tests these inputs, copies the
 * installer if another working directory is wanted, gathers the arguments, opens the executable
 * against its checksums and launches it. The locations are not deleted here; they only travel as
 * properties. Run logs its failures and returns nothing, so its caller cannot react to them.
 */
#include "installclient/package/self_remover.h"

#include "core/io/deferred_release.h"
#include "core/io/file_operations.h"
#include "core/log/log.h"
#include "core/utils/verified_program.h"
#include "installclient/package/contained_path.h"
#include "installclient/package/removal_refusal.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

namespace ZolvaInstaller::InstallClient {

using Core::Log;

namespace {

const QString kWorkingDirectoryKey = QStringLiteral("workingDirectory");

// Gives paths one spelling for comparison, "/opt/app/" and "/opt/app" alike. Links are not
// resolved, and a relative path is taken from the current directory.
QString CleanAbsolute(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// An empty log path must stay empty: absolutePath() would otherwise give the current directory,
// which would then be handed on as the log folder.
QString FolderOfLog(const QString& mainLogPath)
{
    return mainLogPath.isEmpty() ? QString() : QFileInfo(mainLogPath).absolutePath();
}

// One hook for the whole process, shared by all SelfRemover objects. As a local static it is made
// on the first call, whatever the order in which other statics are set up.
std::function<void(const QString&)>& CheckedHook()
{
    static std::function<void(const QString&)> hook;
    return hook;
}

// Starts the checked file detached, as `program` (its path is the first
// argument, as the installer finds its bundle by it), with the standard
// streams of this process. Empty when it came to run, else why not.
QString StartChecked(const Core::Utils::VerifiedProgram& checked, const QString& program, const QStringList& arguments,
                     const QString& folder)
{
    QProcess copy;
    copy.setProgram(program);
    copy.setArguments(arguments);
    copy.setWorkingDirectory(folder);
    copy.setProcessChannelMode(QProcess::ForwardedChannels);
    copy.setInputChannelMode(QProcess::ForwardedInputChannel);
    // Has to live until the end of the function, since the outcome is read from it after the
    // start.
    const std::unique_ptr<Core::Utils::VerifiedProgram::Launch> launch =
        checked.RunIn(copy, Core::Utils::VerifiedProgram::Separation::Detached);
    // The copy takes along what the run kept of the archives it removed:
    // their blocks are freed when it ends, after the run.
    const bool made = Core::IO::DeferredRelease::StartTakingKept([&copy] {
        copy.start();
        return copy.waitForStarted(-1);
    });
    if (!made) {
        return copy.errorString();
    }
    // Known once the copy runs the checked file or gave up; the process
    // started here only hands it on and ends.
    const QString failure = launch->Failure();
    // The wait also matters because QProcess kills a process that is still running when the object
    // is destroyed. A reason given by the launch is preferred to the bare exit code.
    if (!copy.waitForFinished(-1) || copy.exitStatus() != QProcess::NormalExit || copy.exitCode() != 0) {
        return failure.isEmpty() ? QString("the starting process ended with code %1").arg(copy.exitCode()) : failure;
    }
    return failure;
}

}  // namespace

const QString SelfRemover::databaseToCheckKey = QStringLiteral("checkDataBaseLocation");
const QString SelfRemover::otherDataBaseToCheckKey = QStringLiteral("checkOtherDataBaseLocation");

bool SelfRemover::IsDataBaseToCheck(const QString& key)
{
    // The prefix test accepts the numbered forms, such as "checkOtherDataBaseLocation2".
    return key == databaseToCheckKey || key.startsWith(otherDataBaseToCheckKey);
}

SelfRemover::SelfRemover(const QString& effectiveUserHome, const QString& mainLogPath)
    : effectiveUserHome(effectiveUserHome), logFolder(FolderOfLog(mainLogPath))
{
    builder.SetSelfRemove();
    if (!logFolder.isEmpty()) {
        builder.SetLogDir(logFolder);
    }
}

SelfRemover::SelfRemover(const QString& effectiveUserHome)
    : SelfRemover(effectiveUserHome, Log::GetLogFilePath(false))
{
}

bool SelfRemover::AppendLocationToRemove(const QString& key, const QString& path)
{
    if (const QString refusal = LocationRemovalRefusal(path, effectiveUserHome); !refusal.isEmpty()) {
        Log::LogError(QString("<SelfRemove> Refusing '%1': '%2' for removal: %3.").arg(key, path, refusal));
        return false;
    }
    Log::LogInfo(QString("<SelfRemove> Add '%1': '%2' for removal.").arg(key, path));
    locationsToRemove.insert(key, path);
    return true;
}

QStringList SelfRemover::GetArguments() const
{
    // Works on a copy of the builder, so that calling this twice does not add the properties
    // twice.
    Core::CommandLine::InstallerCommandLineBuilder arguments = builder;
    for (auto location = locationsToRemove.cbegin(); location != locationsToRemove.cend(); ++location) {
        arguments.AppendProperty(location.key(), location.value());
    }
    if (!databaseToCheck.isEmpty()) {
        arguments.AppendProperty(databaseToCheckKey, databaseToCheck);
    }
    // Counted from 1: two databases go out under checkOtherDataBaseLocation1 and
    // checkOtherDataBaseLocation2.
    for (qsizetype index = 0; index < otherDatabasesToCheck.size(); ++index) {
        arguments.AppendProperty(otherDataBaseToCheckKey + QString::number(index + 1), otherDatabasesToCheck.at(index));
    }
    return arguments.GetArguments(false);
}

QString SelfRemover::PrepareWorkingDirectory()
{
    const QString location = CleanAbsolute(installerLocation);
    const QString requested = CleanAbsolute(workingDirectory);
    if (requested == location) {
        return installerLocation;
    }
    // With the added slash "/opt/app-copy" is not taken to lie inside "/opt/app", as it would be
    // by a bare prefix test.
    if (requested.startsWith(location + "/")) {
        // The copy would land inside what it copies.
        Log::LogError(QString("<SelfRemove> Directory '%1' can't be created: it lies inside the installer location.")
                          .arg(workingDirectory));
        return QString();
    }
    // Supplies the parent and the name for the fresh folder: a request for "/tmp/work" leads to a
    // folder in "/tmp" named "work-" plus six random characters, whether or not "/tmp/work"
    // exists.
    const QFileInfo requestedInfo(requested);
    if (requestedInfo.exists()) {
        Log::LogWarning(QString("<SelfRemove> Directory '%1' already exists, a fresh folder beside it is used")
                            .arg(workingDirectory));
    }
    // A fresh folder of our own (mode 0700); nothing that exists is reused or
    // deleted.
    QTemporaryDir fresh(requestedInfo.absolutePath() + "/" + requestedInfo.fileName() + "-XXXXXX");
    if (!fresh.isValid()) {
        Log::LogError(QString("<SelfRemove> Directory '%1' can't be created.").arg(fresh.path()));
        return QString();
    }
    // QTemporaryDir would delete the folder when it goes out of scope at the return, before the
    // second instance could run from it.
    fresh.setAutoRemove(false);
    const QString copy = fresh.path();
    if (!Core::IO::CopyDirectoryRecursively(installerLocation, copy)) {
        Log::LogError(
            QString("<SelfRemove> Failed to copy installer files from '%1' to '%2'.").arg(installerLocation, copy));
        return QString();
    }
    // The second instance deletes its own copy too.
    AppendLocationToRemove(kWorkingDirectoryKey, copy);
    return copy;
}

void SelfRemover::Run()
{
    // With nothing to remove no second instance is needed; this is a normal outcome and is not
    // logged.
    if (locationsToRemove.isEmpty()) {
        return;
    }
    if (installerLocation.isEmpty()) {
        Log::LogError("<SelfRemove> installer location is empty.");
        return;
    }
    if (installerExecutableFileName.isEmpty()) {
        Log::LogError("<SelfRemove> installer executable file name is empty.");
        return;
    }
    if (workingDirectory.isEmpty()) {
        Log::LogError("<SelfRemove> working directory is empty.");
        return;
    }
    // Tested before anything is copied, so a bad name leaves no copy behind. The join with the
    // start folder further down is dereferenced without a test of its own and relies on this one.
    if (!JoinInsideFolder(installerLocation, installerExecutableFileName)) {
        Log::LogError(QString("<SelfRemove> installer executable file name '%1' does not name a file inside the "
                              "installer location.")
                          .arg(installerExecutableFileName));
        return;
    }
    if (installerExecutableCheckSums.isEmpty()) {
        Log::LogError("<SelfRemove> No checksum is known for the installer executable, self-remove process will be "
                      "skipped.");
        return;
    }
    const QString startFolder = PrepareWorkingDirectory();
    if (startFolder.isEmpty()) {
        return;
    }
    const QString program = *JoinInsideFolder(startFolder, installerExecutableFileName);
    // Gathered only after PrepareWorkingDirectory, which may add the copy to the locations; taken
    // earlier, the arguments would not tell the second instance to delete it.
    const QStringList arguments = GetArguments();
    // The installer location may be another user's folder: whoever may
    // change it could put another program at the name once it was checked.
    const std::shared_ptr<const Core::Utils::VerifiedProgram> checked =
        Core::Utils::VerifiedProgram::Open(program, installerExecutableCheckSums);
    if (!checked) {
        Log::LogError("<SelfRemove> Failed to validate integrity of installer executable, self-remove process will be "
                      "skipped.");
        return;
    }
    if (CheckedHook()) {
        CheckedHook()(program);
    }
    const QString failure = StartChecked(*checked, program, arguments, startFolder);
    if (failure.isEmpty()) {
        Log::LogInfo(QString("<SelfRemove> Started installer from path '%1', with arguments: '%2'")
                         .arg(program, arguments.join(' ')));
    } else {
        Log::LogError(QString("<SelfRemove> Failed to start installer from path '%1', with arguments: '%2': %3")
                          .arg(program, arguments.join(' '), failure));
    }
}

// An empty function tests false in Run, which then skips the call.
void SelfRemover::SetCheckedHook(std::function<void(const QString&)> hook)
{
    CheckedHook() = std::move(hook);
}

}  // namespace ZolvaInstaller::InstallClient
