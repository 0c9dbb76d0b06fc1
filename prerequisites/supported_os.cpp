#include "prerequisites/supported_os.h"

#include "core/core_constants.h"
#include "core/version.h"
#include "metavariables/meta_variables_manager.h"
#include "prerequisites/prerequisite_texts_p.h"

#include <QStringList>

namespace ZolvaInstaller::PreRequisiteManager {

using Core::Log;
using DataModel::OperatingSystemDefinition;
using DataModel::PreRequisiteSequence;
using DataModel::PreRequisiteType;

namespace {

struct RunningSystem {
    QString type;
    QString family;
    Core::Version version;
};

bool Matches(const RunningSystem& system, const OperatingSystemDefinition& definition)
{
    return system.type.toLower() == definition.GetOperatingSystemTypeString().toLower() &&
           system.family.contains(definition.GetOperatingSystemString(), Qt::CaseInsensitive) &&
           definition.GetVersion().MatchRange(system.version);
}

// Logs the definitions of one list and says whether the system matches one.
bool MatchesAny(const RunningSystem& system, const QList<OperatingSystemDefinition>& definitions,
                const QString& listName, const QString& matchLine)
{
    for (const OperatingSystemDefinition& definition : definitions) {
        Log::LogInfo(QString("Analyzing %1 operating system definition.").arg(listName));
        Log::LogInfo(
            QString("Operating %1 system type: '%2'.").arg(listName, definition.GetOperatingSystemTypeString()));
        Log::LogInfo(QString("Operating %1 system family: '%2'.").arg(listName, definition.GetOperatingSystemString()));
        Log::LogInfo(
            QString("Operating %1 system version range: '%2'.").arg(listName, definition.GetVersion().ToString()));
        if (Matches(system, definition)) {
            Log::LogInfo(matchLine);
            return true;
        }
    }
    return false;
}

} // namespace

PreRequisiteSupportedOS::PreRequisiteSupportedOS(const PreRequisiteMessages& messages,
                                                 const DataModel::SupportedOperatingSystem& rule)
    : IPreRequisite(messages), rule(rule)
{
    installModes = {Core::InstallMode::Install, Core::InstallMode::Modify};
    sequences = {PreRequisiteSequence::afterLoading, PreRequisiteSequence::installCondition};
}

bool PreRequisiteSupportedOS::NeedToExecute(Core::InstallMode mode, PreRequisiteSequence sequence) const
{
    return IsAdmitted(mode, sequence) &&
           (!rule.GetSupportedOperatingSystems().isEmpty() || !rule.GetUnSupportedOperatingSystems().isEmpty());
}

QString PreRequisiteSupportedOS::ComposePreRequisiteId(PreRequisiteSequence sequence) const
{
    QStringList parts;
    for (const OperatingSystemDefinition& definition : rule.GetSupportedOperatingSystems()) {
        parts.append("Supported." + definition.ToString());
    }
    for (const OperatingSystemDefinition& definition : rule.GetUnSupportedOperatingSystems()) {
        parts.append("UnSupported." + definition.ToString());
    }
    parts.removeDuplicates();
    parts.sort(Qt::CaseSensitive);
    if (!rule.GetSupportedOperatingSystems().isEmpty()) {
        const bool warning =
            rule.GetType() == PreRequisiteType::warning && sequence != PreRequisiteSequence::installCondition;
        parts.prepend(warning ? "warning" : "critical");
    }
    return parts.join('.');
}

QString PreRequisiteSupportedOS::GetDescription(PreRequisiteType failureType,
                                                MetaVariables::MetaVariablesManager& metaVariables, bool console) const
{
    switch (failureType) {
    case PreRequisiteType::warning:
        return UserText(console ? Texts::NotTestedOSDescriptionConsole : Texts::NotTestedOSDescription, metaVariables);
    case PreRequisiteType::critical:
        return UserText(console ? Texts::NotSupportedOSDescriptionConsole : Texts::NotSupportedOSDescription,
                        metaVariables);
    case PreRequisiteType::criticalRetry:
    case PreRequisiteType::warningRetry:
        break;
    }
    return QString();
}

QSet<QString> PreRequisiteSupportedOS::GetPreRequisiteIds(Core::InstallMode mode, PreRequisiteSequence sequence) const
{
    return NeedToExecute(mode, sequence) ? QSet<QString>{ComposePreRequisiteId(sequence)} : QSet<QString>{};
}

ExecutedPrerequisites PreRequisiteSupportedOS::Execute(MetaVariables::MetaVariablesManager& metaVariables,
                                                       Core::InstallMode mode, PreRequisiteSequence sequence,
                                                       const QSet<QString>& knownIds)
{
    ExecutedPrerequisites results;
    const QString id = ComposePreRequisiteId(sequence);
    if (!NeedToExecute(mode, sequence) || knownIds.contains(id)) {
        return results;
    }
    Log::LogInfo("PreRequisite for supported operation system begin [PreRequisiteSupportedOS]");
    const QString type = metaVariables.GetValue(Core::operatingSystemTypeVariableName, false).toString();
    const QString family = metaVariables.GetValue(Core::operatingSystemFamilyVariableName, false).toString();
    const QString version = metaVariables.GetValue(Core::operatingSystemVersionVariableName, false).toString();
    Log::LogInfo(
        QString("Detected Operating System: type '%1', family '%2', version '%3'.").arg(type, family, version));
    // A version text that is no version throws here: no entry, no end line.
    const RunningSystem system{type, family, Core::Version(version)};

    const bool notUnsupported = !MatchesAny(system, rule.GetUnSupportedOperatingSystems(), "un-supported",
                                            "Current operating system is un-supported.");
    bool supported = false;
    if (notUnsupported) {
        Log::LogInfo("Current operating system is not un-supported. Check for supported list.");
        supported = MatchesAny(system, rule.GetSupportedOperatingSystems(), "supported",
                               "Current operating system is supported.");
    }
    const bool console = IsConsoleMode(metaVariables);

    if (notUnsupported && supported) {
        results.insert(id, PreRequisiteResult());
        LogToBoth(Log::info, "All checks for preRequisite for supported operation system are passed");
    } else {
        const PreRequisiteType failureType = notUnsupported && sequence != PreRequisiteSequence::installCondition
                                                 ? rule.GetType()
                                                 : PreRequisiteType::critical;
        const bool critical = failureType == PreRequisiteType::critical;
        const QString title = UserText(critical ? Texts::NotSupportedOSTitle : Texts::NotTestedOSTitle, metaVariables);
        const QString description = GetDescription(failureType, metaVariables, console);
        LogTitleAndDescription(title, description);
        results.insert(id, PreRequisiteResult(DataModel::PreRequisiteId(id, failureType), title, description));
        if (critical) {
            LogToBoth(Log::error, title);
            LogToBoth(Log::info, "Checks for preRequisite for supported operation system are failed");
        } else {
            LogToBoth(Log::warning, title);
            LogToBoth(Log::info, "Checks for preRequisite for supported operation system are passed with warning");
        }
    }
    Log::LogInfo("PreRequisite for supported operation system end [PreRequisiteSupportedOS]");
    return results;
}

} // namespace ZolvaInstaller::PreRequisiteManager
