#pragma once

#include "installclient/engine/filters/base_filter_action.h"

#include <QString>

namespace ZolvaInstaller::DataModel {
class PackageManifest;
}

namespace ZolvaInstaller::InstallClient {

// The default filters of a product in download mode: reset, searchers
// without database, default selection and the download sizes (into
// `downloadFolder`, with the bootstrapper of `packageManifest`), holding the
// graph's lock for the run. Failures pass on as for the other modes.
class DownloadFilterAction final : public BaseFilterAction {
public:
    DownloadFilterAction(ComponentGraph* graph, const QString& unifiedPackagesCacheFolder,
                         const QString& downloadFolder, DataModel::PackageManifest* packageManifest);
    void Execute() override;

private:
    QString unifiedPackagesCacheFolder;
    QString downloadFolder;
    DataModel::PackageManifest* packageManifest;
};

} // namespace ZolvaInstaller::InstallClient
