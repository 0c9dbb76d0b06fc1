#pragma once

#include "datamodel/actions/condition.h"
#include "datamodel/datamodel_enums.h"
#include "datamodel/platforms/supported_ide.h"
#include "datamodel/platforms/supported_operating_system.h"

#include <QList>

namespace ZolvaInstaller::DataModel {

// When a package may be installed: its expression, the operating systems,
// host architectures and IDEs it supports, and whether it needs
// administrator rights.
class InstallationCondition : public Condition {
public:
    void SetSupportedOperatingSystem(const SupportedOperatingSystem& supported)
    {
        supportedOperatingSystem = supported;
    }
    // Appends unless present; a duplicate is logged as a warning and dropped.
    void PushBackSupportedHostArchitecture(const HostArchitecture& architecture);
    // Appends unless an entry for the same IDE with an equal range is present
    // (logged as a warning then).
    void PushBackSupportedIDE(const SupportedIDE& ide);
    void SetRequireAdminRights(const bool& required) { requireAdminRights = required; }

    SupportedOperatingSystem GetSupportedOperatingSystem() const { return supportedOperatingSystem; }
    QList<HostArchitecture> GetSupportedHostArchitectures() const { return supportedHostArchitectures; }
    QList<SupportedIDE> GetSupportedIDEs() const { return supportedIDEs.Items(); }
    bool GetRequireAdminRights() const { return requireAdminRights; }

private:
    SupportedOperatingSystem supportedOperatingSystem;
    QList<HostArchitecture> supportedHostArchitectures; // at most one entry per value
    SupportedIDEList supportedIDEs;
    bool requireAdminRights = false;
};

} // namespace ZolvaInstaller::DataModel
