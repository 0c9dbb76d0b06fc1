/*
 * Holds the data of one graph node and answers manifest questions by forwarding them to the node's
 * manifest source. Construction takes over the source, layers the node's own variables on the
 * package's and points the payload variable at the manifest's folder. Without a source, the
 * accessors give null or an empty value, while GetIndex and GetObjectId throw because they have to
 * read from a manifest.
 */
#include "installclient/engine/component_data.h"

#include "core/core_constants.h"
#include "core/core_exception.h"
#include "core/log/log.h"
#include "core/utils/signature_check.h"
#include "datamodel/package/unified_package_manifest.h"
#include "metavariables/meta_variables_manager.h"

#include <QFileInfo>

namespace ZolvaInstaller::InstallClient {

namespace {

// A directory or a missing path gives 0, the same as an empty file, so a caller cannot tell these
// cases apart.
quint64 FileSizeOrZero(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() ? quint64(info.size()) : 0;
}

// Keeps first-seen order and does not sort: adding 2.0, 1.0, 2.0 leaves 2.0, 1.0.
void AppendUnlessListed(QList<Core::Version>& versions, const Core::Version& version)
{
    if (!versions.contains(version)) {
        versions.append(version);
    }
}

} // namespace

SignedFileSize::SignedFileSize(const QString& manifestPath)
    : manifestSize(FileSizeOrZero(manifestPath)),
      signatureSize(FileSizeOrZero(Core::Utils::Signature::GetFileName(manifestPath)))
{
}

ComponentData::ComponentData(std::unique_ptr<IComponentManifestSource> source,
                             std::shared_ptr<MetaVariables::MetaVariablesManager> packageVariables,
                             SignedFileSize sizes)
    : metaVariables(std::make_shared<MetaVariables::MetaVariablesManager>(std::move(packageVariables))),
      source(std::move(source)), sizes(sizes)
{
    // In this body `source` names the parameter, which has been moved from; GetManifestDir() reads
    // the member instead.
    const QString payloadFolder = GetManifestDir();
    metaVariables->SetVariable(Core::payloadVariableName, payloadFolder);
    Core::Log::LogInfo(QString("Creating component data for the package with payloads in '%1'").arg(payloadFolder));
}

ComponentData::~ComponentData() = default;

void ComponentData::SetFileReceiver(IFileReceiver* receiver)
{
    if (source) {
        source->SetFileReceiver(receiver);
    }
}

DataModel::UnifiedPackageManifest* ComponentData::GetManifest() const
{
    return source ? source->GetManifest() : nullptr;
}

DataModel::UnifiedPackageManifest* ComponentData::GetOfflineManifest() const
{
    return source ? source->GetOfflineManifest() : nullptr;
}

ObjectIndex ComponentData::GetIndex() const
{
    const DataModel::UnifiedPackageManifest* manifest = GetManifest();
    // A failed load throws inside GetManifest already; this covers a missing source or one that
    // returns null.
    if (!manifest) {
        throw Core::CoreException("Cannot load manifest.");
    }
    return {manifest->GetId(), manifest->GetVersion(), manifest->GetLanguage()};
}

QString ComponentData::GetObjectId() const
{
    const DataModel::UnifiedPackageManifest* manifest = GetManifest();
    if (!manifest) {
        throw Core::CoreException("Cannot load manifest.");
    }
    return manifest->GetObjectId();
}

QString ComponentData::GetManifestFilePath() const
{
    return source ? source->GetFilePath() : QString();
}

QList<DataModel::CheckSum> ComponentData::GetManifestCheckSums() const
{
    return source ? source->GetListedCheckSums() : QList<DataModel::CheckSum>();
}

QString ComponentData::GetManifestDir() const
{
    return source ? source->GetDirectory() : QString();
}

QString ComponentData::GetPayloadDirPath() const
{
    return metaVariables ? metaVariables->GetValue(Core::payloadVariableName).toString() : QString();
}

void ComponentData::SetDisableState(DisableState state, const QString& brief, const QString& full)
{
    // The test sees `installationState` only at the time of the call. Setting a node to installed
    // afterwards does not clear an earlier disable state, so the installation state has to be
    // known first.
    if (IsInstalled() || state == DisableState::notDisabled) {
        disableState = DisableState::notDisabled;
        disabledReasonBrief.clear();
        disabledReasonFull.clear();
        return;
    }
    disableState = state;
    disabledReasonBrief = brief;
    disabledReasonFull = full;
}

void ComponentData::PushBackLowerInstalledVersion(const Core::Version& version)
{
    AppendUnlessListed(lowerInstalledVersions, version);
}

void ComponentData::PushBackHigherInstalledVersion(const Core::Version& version)
{
    AppendUnlessListed(higherInstalledVersions, version);
}

} // namespace ZolvaInstaller::InstallClient
