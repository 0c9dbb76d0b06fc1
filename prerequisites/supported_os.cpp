/*
 * Judges the running system against the lists of unsupported and supported systems in a rule.
 * Execute reads type, family and version from the meta-variables, and MatchesAny runs them through
 * MatchOf, first for the unsupported list and then, unless that matched, for the supported one.
 * Matching has three outcomes, because a system whose version cannot be read may be impossible to
 * compare with a version range. Such an undecided match never counts as a pass. The id and the
 * failure type both depend on the sequence, with install conditions being the stricter case.
 */
#include "prerequisites/supported_os.h"

#include "core/core_constants.h"
#include "core/core_exception.h"
#include "core/version.h"
#include "metavariables/meta_variables_manager.h"
#include "prerequisites/prerequisite_texts_p.h"

#include <QStringList>

#include <optional>

namespace ZolvaInstaller::PreRequisiteManager {

using Core::Log;
using DataModel::OperatingSystemDefinition;
using DataModel::PreRequisiteSequence;
using DataModel::PreRequisiteType;

namespace {

// The running system; `version` is empty when its version could not be read.
struct RunningSystem {
    // Type and family are kept as the meta-variables give them; MatchOf ignores case when it
    // compares them.
    QString type;
    QString family;
    std::optional<Core::Version> version;
};

// How a definition stands to the running system.
enum class Match { No, Yes, Undecided };

// Type and family are compared first, so a definition for another system is a plain No even when
// the version is unknown.
Match MatchOf(const RunningSystem& system, const OperatingSystemDefinition& definition)
{
    // The type has to be equal, but the family only has to contain the definition's text: a family
    // "Windows 11 Pro" matches a definition "windows 11", not the other way round.
    if (system.type.toLower() != definition.GetOperatingSystemTypeString().toLower() ||
        !system.family.contains(definition.GetOperatingSystemString(), Qt::CaseInsensitive)) {
        return Match::No;
    }
    if (!system.version) {
        // Only a definition of every version can be decided.
        const Core::VersionRange range = definition.GetVersion();
        // The range covers every version when it has no upper limit and its lower end is either
        // open or admits 0.0.0. A range from 0.0.0 upwards gives Yes; one from 10.0.0 upwards does
        // not admit 0.0.0 and gives Undecided.
        const bool everyVersion =
            (range.GetMinimalVersion().IsMinimal() || range.MatchRange(Core::Version(0, 0, 0, QString(), QString()))) &&
            range.GetMaximalVersion().IsMaximal();
        return everyVersion ? Match::Yes : Match::Undecided;
    }
    return definition.GetVersion().MatchRange(*system.version) ? Match::Yes : Match::No;
}

// Logs the definitions of one list and tells whether the system matches one
// (Yes), else whether one names a version that cannot be compared (Undecided).
Match MatchesAny(const RunningSystem& system, const QList<OperatingSystemDefinition>& definitions,
                 const QString& listName, const QString& matchLine)
{
    Match found = Match::No;
    for (const OperatingSystemDefinition& definition : definitions) {
        Log::LogInfo(QString("Analyzing %1 operating system definition.").arg(listName));
        Log::LogInfo(
            QString("Operating %1 system type: '%2'.").arg(listName, definition.GetOperatingSystemTypeString()));
        Log::LogInfo(QString("Operating %1 system family: '%2'.").arg(listName, definition.GetOperatingSystemString()));
        Log::LogInfo(
            QString("Operating %1 system version range: '%2'.").arg(listName, definition.GetVersion().ToString()));
        const Match match = MatchOf(system, definition);
        if (match == Match::Yes) {
            Log::LogInfo(matchLine);
            // A definite match ends the search, so later definitions are neither compared nor
            // logged.
            return Match::Yes;
        }
        if (match == Match::Undecided) {
            Log::LogWarning("The definition names a version range, and the version of this system is unknown.");
            // Only remembered, because a later definition may still match for certain: Undecided
            // followed by Yes gives Yes, and Undecided followed by No stays Undecided.
            found = Match::Undecided;
        }
    }
    return found;
}

// The running version, or none when the text is no version.
std::optional<Core::Version> ParsedVersion(const QString& text)
{
    // A blank text counts as no version and gets no warning; text that Core::Version rejects with
    // a CoreException gets one below. Either way the check goes on without a version.
    if (text.trimmed().isEmpty()) {
        return std::nullopt;
    }
    try {
        return Core::Version(text);
    } catch (const Core::CoreException& error) {
        Log::LogWarning(QString("The version of the operating system cannot be read: %1").arg(error.GetReason()));
        return std::nullopt;
    }
}

} // namespace

PreRequisiteSupportedOS::PreRequisiteSupportedOS(const PreRequisiteMessages& messages,
                                                 const DataModel::SupportedOperatingSystem& rule)
    : IPreRequisite(messages), rule(rule)
{
    // The inherited type is not set here, unlike in the sibling checks, because Execute works out
    // the type of each failure from the rule and the sequence.
    installModes = {Core::InstallMode::Install, Core::InstallMode::Modify};
    sequences = {PreRequisiteSequence::afterLoading, PreRequisiteSequence::installCondition};
}

bool PreRequisiteSupportedOS::NeedToExecute(Core::InstallMode mode, PreRequisiteSequence sequence) const
{
    // One filled list is enough to run the check.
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
    // Removing repeats and sorting make the id independent of the order in the rule. A definition
    // that stands in both lists keeps two parts, since their prefixes differ.
    parts.removeDuplicates();
    parts.sort(Qt::CaseSensitive);
    if (!rule.GetSupportedOperatingSystems().isEmpty()) {
        // Added after the sort so that it stays in front. For a rule of type warning with one
        // supported definition X, the id is "warning.Supported.X" after loading and
        // "critical.Supported.X" for install conditions.
        const bool warning =
            rule.GetType() == PreRequisiteType::warning && sequence != PreRequisiteSequence::installCondition;
        parts.prepend(warning ? "warning" : "critical");
    }
    return parts.join('.');
}

QString PreRequisiteSupportedOS::GetDescription(PreRequisiteType failureType,
                                                MetaVariables::MetaVariablesManager& metaVariables, bool console) const
{
    // There is no default branch, so a compiler that checks switches can point out a new type that
    // is not handled here.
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
    // As the id can differ by sequence, a warning already known from after loading does not
    // suppress the stricter check for install conditions.
    if (!NeedToExecute(mode, sequence) || knownIds.contains(id)) {
        return results;
    }
    Log::LogInfo("PreRequisite for supported operation system begin [PreRequisiteSupportedOS]");
    const QString type = metaVariables.GetValue(Core::operatingSystemTypeVariableName, false).toString();
    const QString family = metaVariables.GetValue(Core::operatingSystemFamilyVariableName, false).toString();
    const QString version = metaVariables.GetValue(Core::operatingSystemVersionVariableName, false).toString();
    Log::LogInfo(
        QString("Detected Operating System: type '%1', family '%2', version '%3'.").arg(type, family, version));
    // Without a version only the type and the family are compared; a rule
    // that depends on the version cannot pass.
    const RunningSystem system{type, family, ParsedVersion(version)};

    // The unsupported list comes first because it wins: a system found in both lists is treated as
    // unsupported.
    const Match unsupported = MatchesAny(system, rule.GetUnSupportedOperatingSystems(), "un-supported",
                                         "Current operating system is un-supported.");
    // Undecided counts as not unsupported at this point, so the supported list is still searched,
    // but the condition for a pass further down excludes it.
    const bool notUnsupported = unsupported != Match::Yes;
    Match supported = Match::No;
    if (notUnsupported) {
        Log::LogInfo("Current operating system is not un-supported. Check for supported list.");
        supported = MatchesAny(system, rule.GetSupportedOperatingSystems(), "supported",
                               "Current operating system is supported.");
    }
    const bool console = IsConsoleMode(metaVariables);
    // True only if an unreadable version left a comparison open. When both lists give a plain No,
    // the usual description is used even without a version.
    const bool versionUnknown =
        notUnsupported && (unsupported == Match::Undecided || supported == Match::Undecided);

    // An undecided unsupported match blocks the pass even when the supported list says Yes,
    // because the system might be one of the unsupported versions.
    if (notUnsupported && supported == Match::Yes && unsupported != Match::Undecided) {
        results.insert(id, PreRequisiteResult());
        LogToBoth(Log::info, "All checks for preRequisite for supported operation system are passed");
    } else {
        // The rule's own type applies only to a system that is not known to be unsupported, and
        // not for install conditions. With a rule of type warning, a system in neither list gives
        // a warning after loading but a critical failure as an install condition; an unsupported
        // match is critical in both.
        const PreRequisiteType failureType = notUnsupported && sequence != PreRequisiteSequence::installCondition
                                                 ? rule.GetType()
                                                 : PreRequisiteType::critical;
        const bool critical = failureType == PreRequisiteType::critical;
        // Every type other than critical gets the "not tested" title.
        const QString title = UserText(critical ? Texts::NotSupportedOSTitle : Texts::NotTestedOSTitle, metaVariables);
        // The unknown version takes precedence over the description by type. The family is filled
        // in after UserText has produced the text, so it is not part of what UserText works on.
        const QString description = versionUnknown
                                        ? UserText(Texts::UnknownOSVersionDescription, metaVariables).arg(family)
                                        : GetDescription(failureType, metaVariables, console);
        LogTitleAndDescription(title, description);
        // The result is stored under the same id that was compared with knownIds, together with
        // the type chosen for this failure.
        results.insert(id, PreRequisiteResult(DataModel::PreRequisiteId(id, failureType), title, description));
        if (critical) {
            LogToBoth(Log::error, title);
            LogToBoth(Log::info, "Checks for preRequisite for supported operation system are failed");
        } else {
            // A failure that is not critical is stored as a failure too, but logged as a warning
            // and summed up as passed with warning.
            LogToBoth(Log::warning, title);
            LogToBoth(Log::info, "Checks for preRequisite for supported operation system are passed with warning");
        }
    }
    Log::LogInfo("PreRequisite for supported operation system end [PreRequisiteSupportedOS]");
    return results;
}

} // namespace ZolvaInstaller::PreRequisiteManager
