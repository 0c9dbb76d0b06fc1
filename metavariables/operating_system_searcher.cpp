/*
 * Copies four texts of one system-information object into a result table and logs each of them.
 * The names and the texts are paired only by position, so the two lists have to keep the same
 * order. The object is chosen when a read runs Execute, not at construction: the one given to the
 * second constructor if there is one, else the process-wide one.
 */
#include "metavariables/operating_system_searcher.h"

#include "core/core_constants.h"
#include "core/log/log.h"
#include "core/utils/platform_info.h"

namespace ZolvaInstaller::MetaVariables {

namespace {

const QList<QString>& VariableNames()
{
    static const QList<QString> names{Core::operatingSystemVersionVariableName, Core::operatingSystemTypeVariableName,
                                      Core::operatingSystemFamilyVariableName,
                                      Core::operatingSystemFriendlyNameVariableName};
    return names;
}

} // namespace

OperatingSystemSearcher::OperatingSystemSearcher(MetaVariablesManager* manager)
    : ISearcher(manager, QStringLiteral("OperatingSystemSearcher"))
{
    AddSupportedVariables(VariableNames(), false);
}

OperatingSystemSearcher::OperatingSystemSearcher(MetaVariablesManager* manager,
                                                 const Core::Utils::OperatingSystemInfo& information)
    : OperatingSystemSearcher(manager)
{
    // Only the address is stored. The delegated constructor leaves this pointer null, which
    // Execute takes as the sign to use the process-wide object.
    this->information = &information;
}

QHash<QString, QVariant> OperatingSystemSearcher::Execute(const QString& name)
{
    using Core::Log;
    LogCalled(name);
    const Core::Utils::OperatingSystemInfo& system =
        information ? *information : Core::Utils::OperatingSystemInformation::Current();
    // Follows the order of VariableNames(): 0 version, 1 type, 2 family, 3 friendly name. The loop
    // below is bounded by the name list, so a name added there without a text here would read past
    // the end of this array.
    const QString texts[] = {system.GetVersion(), system.GetType(), system.GetFamily(), system.GetFriendlyName()};

    QHash<QString, QVariant> result;
    Log::Instance().Message(Log::info, false, "<MetaVariablesManager> -------OperatingSystemSearcher--------");
    for (qsizetype at = 0; at < VariableNames().size(); ++at) {
        result.insert(VariableNames().at(at), texts[at]);
        Log::Instance().Message(Log::info, false,
                                QString("<MetaVariablesManager> %1 '%2'").arg(VariableNames().at(at), texts[at]));
    }
    Log::Instance().Message(Log::info, false, "<MetaVariablesManager> --------------------------------------");
    return result;
}

} // namespace ZolvaInstaller::MetaVariables
