#pragma once

#include "datamodel/datamodel_enums.h"
#include "datamodel/indexed_list.h"
#include "datamodel/platforms/supported_ide.h"
#include "datamodel/platforms/supported_operating_system.h"
#include "datamodel/prerequisites/blocking_process.h"
#include "datamodel/prerequisites/custom_prerequisite.h"
#include "datamodel/prerequisites/native_dependency.h"
#include "datamodel/prerequisites/prerequisite_message.h"

#include <QList>
#include <QMap>
#include <QMetaType>
#include <QString>

namespace ZolvaInstaller::DataModel {

// What the target machine must offer before a package may be installed,
// modified, repaired or removed, and the texts the checks show when it does
// not. Setters never validate; adders that refuse duplicates log one warning
// and keep the first entry.
class PreRequisites {
public:
    void SetSupportedOperatingSystem(const SupportedOperatingSystem& supported)
    {
        supportedOperatingSystem = supported;
    }
    // Append unless present.
    void PushBackSupportedHostArchitecture(HostArchitecture architecture);
    // Appends unless the same IDE with an equal range is present.
    void PushBackSupportedIDE(const SupportedIDE& ide);
    // Append unless present.
    void PushBackVisualStudioRunning(IDE ide);
    void PushBackBlockingProcess(BlockingProcess process) { blockingProcesses.append(std::move(process)); }
    void SetRequireAdminRights(const bool& required) { requireAdminRights = required; }
    void SetRequireTempFolder(const bool& required) { requireTempFolder = required; }
    // Appends unless a message with the same id is present.
    void PushBackMessage(PreRequisiteMessage message);
    // Appends unless the same id text is present.
    void PushBackDisableChildPreRequisite(const QString& id);
    void PushBackCustomPreRequisite(const CustomPreRequisite& check) { customPreRequisites.append(check); }
    void PushBackUnsupportedFileSystem(FileSystemType type) { unsupportedFileSystems.append(type); }
    void PushBackNativeDependency(const NativeDependency& dependency) { nativeDependencies.append(dependency); }

    SupportedOperatingSystem GetSupportedOperatingSystem() const { return supportedOperatingSystem; }
    QList<HostArchitecture> GetSupportedHostArchitectures() const { return supportedHostArchitectures; }
    QList<SupportedIDE> GetSupportedIDEs() const { return supportedIDEs.Items(); }
    QList<IDE> GetVisualStudioRunning() const { return visualStudioRunning; }
    QList<BlockingProcess> GetBlockingProcesses() const { return blockingProcesses; }
    bool GetRequireAdminRights() const { return requireAdminRights; }
    bool GetRequireTempFolder() const { return requireTempFolder; }
    QList<PreRequisiteMessage> GetMessages() const { return messages.Items(); }
    QList<QString> GetDisableChildPreRequisites() const { return disableChildPreRequisites.Items(); }
    QList<CustomPreRequisite> GetCustomPreRequisites() const { return customPreRequisites; }
    QList<FileSystemType> GetUnsupportedFileSystems() const { return unsupportedFileSystems; }
    QList<NativeDependency> GetNativeDependencies() const { return nativeDependencies; }
    // The messages keyed by their ids.
    QMap<QString, PreRequisiteMessage> GetMessagesMap() const;

private:
    SupportedOperatingSystem supportedOperatingSystem;
    QList<HostArchitecture> supportedHostArchitectures; // at most one entry per value
    SupportedIDEList supportedIDEs;
    QList<IDE> visualStudioRunning; // at most one entry per value
    QList<BlockingProcess> blockingProcesses;
    bool requireAdminRights = false;
    bool requireTempFolder = false;
    IndexedList<PreRequisiteMessage, ListKey::Id> messages;
    IndexedList<QString, ListKey::Value> disableChildPreRequisites;
    QList<CustomPreRequisite> customPreRequisites;
    QList<FileSystemType> unsupportedFileSystems;
    QList<NativeDependency> nativeDependencies;
};

} // namespace ZolvaInstaller::DataModel

Q_DECLARE_METATYPE(ZolvaInstaller::DataModel::PreRequisites)
