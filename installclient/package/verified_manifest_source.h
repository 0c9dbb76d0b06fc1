#pragma once

#include "installclient/engine/component_data.h"
#include "installclient/package/manifest_wrapper.h"

namespace ZolvaInstaller::InstallClient {

// A component's manifest as a package provides it: the verified holder,
// which fetches a missing manifest and signature through its file receiver
// and checks the listed checksums, or the detached signature when none is
// listed. Failures are the holder's core exceptions.
class VerifiedManifestSource final : public IComponentManifestSource {
public:
    explicit VerifiedManifestSource(const ManifestIntegrityData& integrity) : holder(integrity) {}

    DataModel::UnifiedPackageManifest* GetManifest() override { return holder.GetManifest(); }
    // The local copy verified by its signature alone; throws rather than
    // answering null.
    DataModel::UnifiedPackageManifest* GetOfflineManifest() override { return holder.GetOfflineManifest(); }
    QString GetFilePath() const override { return holder.GetFilePath(); }
    QString GetDirectory() const override { return holder.GetDirectory(); }
    void SetFileReceiver(IFileReceiver* receiver) override { holder.SetFileReceiver(receiver); }
    QList<DataModel::CheckSum> GetListedCheckSums() const override
    {
        return holder.GetIntegrityData().manifestCheckSums;
    }

    const ManifestIntegrityData& GetIntegrityData() const { return holder.GetIntegrityData(); }

private:
    ManifestWrapper<DataModel::UnifiedPackageManifest> holder;
};

} // namespace ZolvaInstaller::InstallClient
