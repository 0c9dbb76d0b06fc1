#pragma once

#include "datamodel/actions/condition.h"
#include "datamodel/actions/custom_action.h"
#include "datamodel/actions/execute_parameters.h"
#include "datamodel/actions/exit_codes.h"
#include "datamodel/actions/installation_condition.h"
#include "datamodel/coexistence/coexistence.h"
#include "datamodel/dependencies/dependency.h"
#include "datamodel/directories/download_directory.h"
#include "datamodel/directories/installation_directory.h"
#include "datamodel/directories/installation_size.h"
#include "datamodel/display/display.h"
#include "datamodel/ide/ide_integration.h"
#include "datamodel/indexed_list.h"
#include "datamodel/manifest.h"
#include "datamodel/package/arp.h"
#include "datamodel/payload/msi_info.h"
#include "datamodel/payload/payload.h"
#include "datamodel/prerequisites/prerequisites_base.h"
#include "datamodel/searchers/searcher.h"
#include "datamodel/shortcuts/shortcut.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace ZolvaInstaller::DataModel {

// One installable component or product: what it provides and depends on,
// its payload files, sizes and directories, how it is shown, detected,
// installed, repaired and removed, and how it integrates with the machine.
// Held by pointer and deleted through its own type or PreRequisitesBase.
//
// Adders that refuse duplicates log one warning and keep the first entry.
class UnifiedPackageManifest : public Manifest, public PreRequisitesBase {
public:
    UnifiedPackageManifest();
    ~UnifiedPackageManifest() override;

    // Refuses a second provide with the same id, an equal version and the
    // same language.
    void PushBackProvide(const Manifest& provide);
    // Refuses a second dependency with the same id and an equal range.
    void PushBackDependency(const Dependency& dependency);
    // Refuses a second payload with the same file name.
    void PushBackPayload(const Payload& payload);
    void SetInstallationDirectorySize(const qint64& size) { installationDirectorySize = size; }
    // Appends; equal entries add up.
    void PushBackAdditionalDirectorySize(const InstallationSize& size) { additionalDirectorySizes.append(size); }
    void SetInstallationDirectory(const InstallationDirectory& directory) { installationDirectory = directory; }
    void SetInstallationSubDirectory(const QString& folder) { installationSubDirectory = folder; }
    void SetDownloadDirectory(const DownloadDirectory& directory) { downloadDirectory = directory; }
    void SetDisplay(const Display& display) { this->display = display; }
    void SetCoexistence(const Coexistence& coexistence) { this->coexistence = coexistence; }
    // Appends; equal definitions are all kept.
    void PushBackSearcher(const Searcher& searcher) { searchers.append(searcher); }
    void SetDetectionCondition(const DetectionCondition& condition) { detectionCondition = condition; }
    void SetInstallationCondition(const InstallationCondition& condition) { installationCondition = condition; }
    // Refuses a second action with the same id.
    void PushBackCustomAction(const CustomAction& action);
    // A permanent package is never removed, nor are its children.
    void SetPermanent(const bool& permanent) { this->permanent = permanent; }
    void SetInstallParameters(const ExecuteParameters& parameters) { installParameters = parameters; }
    void SetRepairParameters(const ExecuteParameters& parameters) { repairParameters = parameters; }
    void SetRemoveParameters(const ExecuteParameters& parameters) { removeParameters = parameters; }
    void SetExitCodes(const ExitCodes& codes) { exitCodes = codes; }
    // The install and remove properties keep the first value of a name; the
    // remove-upgrade properties take the last one, silently.
    void PushBackMsiInstallProperty(const QString& name, const QString& value);
    void PushBackMsiRemoveProperty(const QString& name, const QString& value);
    void PushBackMsiRemoveUpgradeProperty(const QString& name, const QString& value)
    {
        msiRemoveUpgradeProperties.insert(name, value);
    }
    void SetMsiInfo(const MsiInfo& info) { msiInfo = info; }
    void SetARP(const ARP& arp) { this->arp = arp; }
    // Letters, digits, ".", "_" and "-"; throws Core::LogicErrorException
    // "Incorrect productTag format: " plus the tag. Refuses a repeated tag.
    void PushBackProductTag(const QString& tag);
    void SetIDEIntegration(const IDEIntegration& integration) { ideIntegration = integration; }
    void SetVisible(const bool& visible) { this->visible = visible; }
    // A group node of the component tree.
    void SetGroup(const bool& group) { this->group = group; }
    // A failing completion of a modify or repair session of this product then
    // ends as success with failure.
    void SetIgnoreCompleteSessionErrors(const bool& ignore) { ignoreCompleteSessionErrors = ignore; }
    // Appends; equal shortcuts are all kept.
    void PushBackShortcut(const Shortcut& shortcut) { shortcuts.append(shortcut); }
    // At most one package of a group is selected.
    void SetMutuallyExclusiveGroup(const QString& group) { mutuallyExclusiveGroup = group; }

    QList<Manifest> GetProvides() const { return provides.Items(); }
    QList<Dependency> GetDependencies() const { return dependencies.Items(); }
    QList<Payload> GetPayloads() const { return payloads.Items(); }
    qint64 GetInstallationDirectorySize() const { return installationDirectorySize; }
    QList<InstallationSize> GetAdditionalDirectorySizes() const { return additionalDirectorySizes; }
    InstallationDirectory GetInstallationDirectory() const { return installationDirectory; }
    QString GetInstallationSubDirectory() const { return installationSubDirectory; }
    DownloadDirectory GetDownloadDirectory() const { return downloadDirectory; }
    Display GetDisplay() const { return display; }
    Coexistence GetCoexistence() const { return coexistence; }
    QList<Searcher> GetSearchers() const { return searchers; }
    DetectionCondition GetDetectionCondition() const { return detectionCondition; }
    InstallationCondition GetInstallationCondition() const { return installationCondition; }
    QList<CustomAction> GetCustomActions() const { return customActions.Items(); }
    bool GetPermanent() const { return permanent; }
    ExecuteParameters GetInstallParameters() const { return installParameters; }
    ExecuteParameters GetRepairParameters() const { return repairParameters; }
    ExecuteParameters GetRemoveParameters() const { return removeParameters; }
    ExitCodes GetExitCodes() const { return exitCodes; }
    QMap<QString, QString> GetMsiInstallProperties() const { return msiInstallProperties; }
    QMap<QString, QString> GetMsiRemoveProperties() const { return msiRemoveProperties; }
    QMap<QString, QString> GetMsiRemoveUpgradeProperties() const { return msiRemoveUpgradeProperties; }
    MsiInfo GetMsiInfo() const { return msiInfo; }
    ARP GetARP() const { return arp; }
    QStringList GetProductTags() const { return productTags.Items(); }
    IDEIntegration GetIDEIntegration() const { return ideIntegration; }
    bool IsVisible() const { return visible; }
    bool GetGroup() const { return group; }
    bool GetIgnoreCompleteSessionErrors() const { return ignoreCompleteSessionErrors; }
    QList<Shortcut> GetShortcuts() const { return shortcuts; }
    QString GetMutuallyExclusiveGroup() const { return mutuallyExclusiveGroup; }

private:
    IndexedList<Manifest, ListKey::WithVersion<ListKey::Id, ListKey::Language>> provides;
    IndexedList<Dependency, ListKey::WithVersion<ListKey::Id>> dependencies;
    IndexedList<Payload, ListKey::FileName> payloads;
    qint64 installationDirectorySize = 0;
    QList<InstallationSize> additionalDirectorySizes;
    InstallationDirectory installationDirectory;
    QString installationSubDirectory;
    DownloadDirectory downloadDirectory;
    Display display;
    Coexistence coexistence{false};
    QList<Searcher> searchers;
    DetectionCondition detectionCondition;
    InstallationCondition installationCondition;
    IndexedList<CustomAction, ListKey::Id> customActions;
    bool permanent = false;
    bool visible = false;
    bool group = false;
    bool ignoreCompleteSessionErrors = true;
    ExecuteParameters installParameters;
    ExecuteParameters repairParameters;
    ExecuteParameters removeParameters;
    ExitCodes exitCodes;
    QMap<QString, QString> msiInstallProperties;
    QMap<QString, QString> msiRemoveProperties;
    QMap<QString, QString> msiRemoveUpgradeProperties;
    MsiInfo msiInfo;
    ARP arp;
    IndexedList<QString, ListKey::Value> productTags;
    IDEIntegration ideIntegration;
    QList<Shortcut> shortcuts;
    QString mutuallyExclusiveGroup;
};

// Adds the package's space needs to `space`, per location: the installation
// directory size under "[InstallDir]" and each additional size under its
// location text (equal locations add up); what `space` holds already stays
// and is added to. Returns the package's total need. A negative size counts
// as 0, with a warning, so that it cannot hide another size's need.
qint64 GetInstallationPathSpace(const UnifiedPackageManifest& manifest, QHash<QString, qint64>& space);

} // namespace ZolvaInstaller::DataModel
