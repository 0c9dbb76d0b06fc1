#pragma once

#include "datamodel/datamodel_enums.h"
#include "datamodel/platforms/operating_system_definition.h"
#include "datamodel/searchers/deb_searcher.h"
#include "datamodel/searchers/rpm_searcher.h"

#include <QList>

namespace ZolvaInstaller::DataModel {

// A Debian or RPM package of the Linux distribution that the product needs,
// and the distributions the need applies to.
class NativeDependency : public DebSearcher, public RpmSearcher {
public:
    ~NativeDependency() override = default;

    // Stores required or recommended: optional is stored as recommended, and
    // a value outside the three leaves the type as it was.
    void SetType(const DependencyType& type);
    // Appends unless the same system with an equal range is listed (logged as
    // a warning then).
    void PushBackSupportedOperatingSystem(const OperatingSystemDefinition& definition);

    DependencyType GetType() const { return type; }
    QList<OperatingSystemDefinition> GetSupportedOperatingSystems() const { return supportedOperatingSystems.Items(); }

private:
    DependencyType type = DependencyType::recommended;
    OperatingSystemDefinitionList supportedOperatingSystems;
};

} // namespace ZolvaInstaller::DataModel
