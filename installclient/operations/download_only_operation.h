#pragma once

#include "installclient/operations/unified_package_operation_base.h"

namespace ZolvaInstaller::InstallClient::Operations {

// Marks one component of a download-only run as downloaded. The package
// collector fetches and verifies the component's files; the executor lets
// this operation run only once they are complete and correct, so it starts
// nothing and finishes with Success inside Run. Nothing to undo: the
// downloaded files stay.
class DownloadOnlyOperation : public UnifiedPackageOperationBase {
    Q_OBJECT

public:
    explicit DownloadOnlyOperation(const QString& id);

    bool OnlyDownloads() const override { return true; }

protected:
    void Run() override;
};

} // namespace ZolvaInstaller::InstallClient::Operations
