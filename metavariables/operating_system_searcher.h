#pragma once

#include "metavariables/i_searcher.h"

namespace ZolvaInstaller::Core::Utils {
class OperatingSystemInfo;
}

namespace ZolvaInstaller::MetaVariables {

// The operating system as OperatingSystemVersion, OperatingSystemType,
// OperatingSystemFamily and OperatingSystemFriendlyName. Any of the four
// names fills all four at once.
class OperatingSystemSearcher final : public ISearcher {
public:
    // Reads the process-wide information (built on its first use).
    explicit OperatingSystemSearcher(MetaVariablesManager* manager);
    // Reads `information`, which must outlive the searcher.
    OperatingSystemSearcher(MetaVariablesManager* manager, const Core::Utils::OperatingSystemInfo& information);

    QHash<QString, QVariant> Execute(const QString& name) override;

private:
    const Core::Utils::OperatingSystemInfo* information = nullptr;
};

} // namespace ZolvaInstaller::MetaVariables
