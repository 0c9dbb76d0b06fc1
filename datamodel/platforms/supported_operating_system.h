#pragma once

#include "datamodel/datamodel_enums.h"
#include "datamodel/platforms/operating_system_definition.h"

#include <QList>

namespace ZolvaInstaller::DataModel {

// The operating systems a package supports and refuses, and how severe a
// failed check of them is.
class SupportedOperatingSystem {
public:
    // Stores critical for critical and critical-retry, warning otherwise.
    void SetType(const PreRequisiteType& type);
    // Append unless the list holds the same system with an equal range (a
    // warning is logged then). The two lists are independent.
    void PushBackSupportedOperatingSystem(const OperatingSystemDefinition& definition);
    void PushBackUnSupportedOperatingSystem(const OperatingSystemDefinition& definition);

    PreRequisiteType GetType() const { return type; }
    QList<OperatingSystemDefinition> GetSupportedOperatingSystems() const { return supported.Items(); }
    QList<OperatingSystemDefinition> GetUnSupportedOperatingSystems() const { return unsupported.Items(); }

private:
    PreRequisiteType type = PreRequisiteType::warning;
    OperatingSystemDefinitionList supported;
    OperatingSystemDefinitionList unsupported;
};

} // namespace ZolvaInstaller::DataModel
