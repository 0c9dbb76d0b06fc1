/*
 * Turns the result of a launch into the result of a package's custom action, for programs and for
 * library functions. Both Execute methods take the same path: a start line in the log, one launch
 * through CustomActionLauncher, then Outcome, which logs the ending and applies ignoreFailure. A
 * launch refused by the launcher's checks arrives here as a non-zero number, just like a failed
 * run.
 */
#include "core/log/log.h"
#include "stowkeeper/customactions/custom_action_launcher.h"
#include "stowkeeper/customactions/dynamic_custom_action.h"
#include "stowkeeper/customactions/executable_custom_action.h"

namespace ZolvaInstaller::StowkeeperCommon {

using Core::Log;
using Core::Utils::CustomActionLauncher;

void ICustomAction::LogStart(const char* kind) const
{
    Log::LogInfo(QString("<%1> The Custom Action '%2' is started").arg(QString::fromLatin1(kind), id));
}

// ignoreFailure changes the returned number but not the log: a launch that gave 1 is logged as
// incorrect either way, and yields 0 with the flag set, 1 without it.
int ICustomAction::Outcome(const char* kind, int launched) const
{
    if (launched == 0) {
        Log::LogWarning(QString("<%1> The Custom Action '%2' completed correctly").arg(QString::fromLatin1(kind), id));
        return 0;
    }
    Log::LogWarning(QString("<%1> The Custom Action '%2' completed incorrectly").arg(QString::fromLatin1(kind), id));
    return ignoreFailure ? 0 : launched;
}

// The wait limit starts at 2 * 60 * 60 * 1000 = 7,200,000 ms; SetWaitLimit changes it for later
// runs.
ExecutableCustomAction::ExecutableCustomAction(const QString& id, const QString& fileName,
                                               const QList<QString>& parameters, const QString& workingDirectory,
                                               bool ignoreFailure, const QString& payloadFolder,
                                               const QList<DataModel::Payload>& payloads)
    : ICustomAction(id, fileName, parameters, ignoreFailure, payloadFolder, payloads),
      workingDirectory(workingDirectory), waitLimitMs(CustomActionLauncher::defaultWaitLimitMs)
{
}

int ExecutableCustomAction::Execute()
{
    static constexpr char kind[] = "ExecutableCustomAction";
    LogStart(kind);
    QString output;
    return Outcome(kind, CustomActionLauncher::LaunchExecutable(fileName, parameters, workingDirectory, output,
                                                                payloadFolder, payloads, waitLimitMs));
}

DynamicCustomAction::DynamicCustomAction(const QString& id, const QString& fileName, const QString& function,
                                         const QList<QString>& parameters, bool ignoreFailure,
                                         const QString& payloadFolder, const QList<DataModel::Payload>& payloads)
    : ICustomAction(id, fileName, parameters, ignoreFailure, payloadFolder, payloads), function(function)
{
}

// The function's own return value decides: 7 or -1 comes back unchanged unless failures are
// ignored.
int DynamicCustomAction::Execute()
{
    static constexpr char kind[] = "DynamicCustomAction";
    LogStart(kind);
    return Outcome(kind,
                   CustomActionLauncher::LaunchDynamicLibrary(fileName, function, parameters, payloadFolder, payloads));
}

} // namespace ZolvaInstaller::StowkeeperCommon
