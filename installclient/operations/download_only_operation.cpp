/*
 * Finishes with Success as soon as it runs and only logs which component was downloaded; the base
 * class gets a fixed description with no back-end command in it.
 */
#include "installclient/operations/download_only_operation.h"

#include "core/log/log.h"
#include "datamodel/package/unified_package_manifest.h"

namespace ZolvaInstaller::InstallClient::Operations {

using Core::Log;

namespace {

// Only the texts apply: the operation never starts the back end.
const PackageOperationKind downloadOnlyKind{
    "", "DownloadOnlyOperation", "", false, "", "", "Downloading", "Download %1", false, false, false};

} // namespace

DownloadOnlyOperation::DownloadOnlyOperation(const QString& id) : UnifiedPackageOperationBase(id, downloadOnlyKind) {}

void DownloadOnlyOperation::Run()
{
    // Without a manifest the object id names the component, so the line is logged either way.
    Log::LogInfo(QString("Downloaded '%1'.").arg(componentManifest ? componentManifest->GetId() : GetObjectId()));
    emit Finished(OperationCompletionStatus::Success);
}

} // namespace ZolvaInstaller::InstallClient::Operations
