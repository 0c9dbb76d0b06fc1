#pragma once

#include "installclient/installerstate/base_strategy.h"

namespace ZolvaInstaller::InstallClient::InstallerState {

// Downloads the bootstrapper and the selected components' payloads into a
// new folder R below the chosen location and leaves in R/"packages" what an
// installation from there needs: the package's manifests and a download
// configuration manifest. Every run ends with one ExecutionCompleted.
class DownloadOnlyStrategy final : public BaseStrategy {
    Q_OBJECT
public:
    DownloadOnlyStrategy(std::unique_ptr<ISequenceCreator> sequenceCreator,
                         std::shared_ptr<ISequenceExecutorFactory> executors);

    // Picks R: "<location>/<package object id>", or the first free
    // "… (n)" beside it, and announces it.
    void SetDownloadLocation(const QString& location) override;
    QString GetResultLocation() const { return resultLocation; }
    QString GetPackagesLocation() const;

    void Execute() override;
    void Stop() override { RequestStop(true); }
    void Resume() override { RequestResume(true); }

private:
    void Run();
    void DownloadCompleted(ExecutionStatus status);
    // The manifests into R/"packages"; false (after the error line) when a
    // step fails.
    bool WritePackageData();

    std::shared_ptr<ISequenceExecutorFactory> executors;
    QString downloadLocation;
    QString resultLocation;
};

} // namespace ZolvaInstaller::InstallClient::InstallerState
