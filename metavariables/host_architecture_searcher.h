#pragma once

#include "metavariables/i_searcher.h"

namespace ZolvaInstaller::MetaVariables {

// The processor architecture as HostArchitecture ("x64", "x86" or the
// architecture's own name) and HostArchitectureName (its display name).
class HostArchitectureSearcher final : public ISearcher {
public:
    // The architecture of the running machine.
    explicit HostArchitectureSearcher(MetaVariablesManager* manager);
    // The values for a machine that reports `cpuArchitecture` (Qt's
    // QSysInfo::currentCpuArchitecture text, such as "x86_64" or "arm64").
    HostArchitectureSearcher(MetaVariablesManager* manager, const QString& cpuArchitecture);

    // The requested name with its value; false for a name it does not know.
    QHash<QString, QVariant> Execute(const QString& name) override;

private:
    QHash<QString, QVariant> values;
};

} // namespace ZolvaInstaller::MetaVariables
