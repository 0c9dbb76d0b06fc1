/*
 * Works out both architecture values once, during construction, and answers later reads from that
 * table. The public constructors share one mapping, since the shorter one delegates with the
 * architecture Qt reports.
 */
#include "metavariables/host_architecture_searcher.h"

#include "core/core_constants.h"

#include <QSysInfo>

namespace ZolvaInstaller::MetaVariables {

HostArchitectureSearcher::HostArchitectureSearcher(MetaVariablesManager* manager)
    : HostArchitectureSearcher(manager, QSysInfo::currentCpuArchitecture())
{
}

HostArchitectureSearcher::HostArchitectureSearcher(MetaVariablesManager* manager, const QString& cpuArchitecture)
    : ISearcher(manager, QStringLiteral("HostArchitectureSearcher"))
{
    // Text that neither branch recognises is kept for both values: arm64 gives arm64 twice, while
    // x86_64 gets the constant and a separate display name.
    QString architecture = cpuArchitecture;
    QString displayName = cpuArchitecture;
    if (cpuArchitecture == QLatin1String("i386")) {
        architecture = Core::hostArchitecturex86;
        displayName = QStringLiteral("ZA-32");
    } else if (cpuArchitecture == QLatin1String("x86_64")) {
        architecture = Core::hostArchitecturex64;
        displayName = QStringLiteral("Zolva\u00AE 64");
    }
    values.insert(Core::hostArchitectureVariableName, architecture);
    values.insert(Core::hostArchitectureNameVariableName, displayName);
    AddSupportedVariables({Core::hostArchitectureVariableName, Core::hostArchitectureNameVariableName}, false);
}

QHash<QString, QVariant> HostArchitectureSearcher::Execute(const QString& name)
{
    LogCalled(name);
    // The fallback false is not null, so the manager would store it as a found value instead of
    // leaving the name unset.
    return {{name, values.value(name, QVariant(false))}};
}

} // namespace ZolvaInstaller::MetaVariables
