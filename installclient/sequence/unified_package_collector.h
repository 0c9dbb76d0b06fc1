#pragma once

#include "downloadmanager/download_fwd.h"
#include "installclient/enumerations.h"
#include "installclient/sequence/i_unified_package_collector.h"
#include "installclient/sequence/payload_collector.h"
#include "installclient/sequence/payload_data.h"
#include "installclient/sequence/unified_package_integrity_status.h"

#include <QList>
#include <QMultiHash>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <vector>

namespace ZolvaInstaller::InstallClient {

struct PackageAssemblyData;

// Collects the files of every package of a sequence into the packages'
// cache folders at once: the manifest and its signature (when they lie
// elsewhere) and the payloads. A file that several packages need is
// collected and verified once. Each package is reported as soon as its files
// are all correct, or whenever one of them fails; collection ends with one
// Finished(Success) when every file has its result.
//
// The collector lives in the thread that creates it, and its payload
// collector with it. Stop and Resume may be called from any thread; their
// work and their signals happen in the collector's thread, and Stop in that
// thread reports Finished(Cancel) before it returns.
class UnifiedPackageCollector final : public IUnifiedPackageCollector {
    Q_OBJECT

public:
    // The manager is not owned and must outlive the collector.
    explicit UnifiedPackageCollector(Core::DownloadManager::IDownloadManager* manager);
    ~UnifiedPackageCollector() override;

    UnifiedPackageCollector(const UnifiedPackageCollector&) = delete;
    UnifiedPackageCollector& operator=(const UnifiedPackageCollector&) = delete;

    // Lists the files and starts collection; called once. Packages that
    // need no file, or name a payload outside their folder, are reported
    // once the list is made, and a sequence without files finishes then.
    void Start(const QList<PackageAssemblyData>& packages) override;
    // Ends collection for good; always reports Finished(Cancel).
    void Stop() override;
    // Goes on after a connection error or a failed download.
    void Resume() override;
    // When stopped or paused, logs `text` and returns true.
    bool IsCancelled(const QString& text) const;

public slots:
    // One file's result, applied to every package that needs the file.
    void FileChecked(const QString& path, bool ok);

private:
    class UnifiedPackageFiles;

    // Adds one file of a package: a destination already listed is not
    // collected twice, but the package still requires it.
    void AppendForProcessing(UnifiedPackageFiles& package, const PayloadData& entry);
    void AppendLocalFileForProcessing(UnifiedPackageFiles& package, const PackageAssemblyData& data,
                                      const QString& name);
    void ProcessPayloadsSection(UnifiedPackageFiles& package, const PackageAssemblyData& data);
    void ConnectPayloadCollector();
    // Reports the packages whose state is settled by the list alone, and
    // the end of a sequence without files; run after Start has returned.
    void ReportListedPackages();
    void Report(const UnifiedPackageFiles& package);
    void PayloadCollectorDone(ExecutionStatus status);
    void ResumeHere();

    PayloadCollector payloadCollector;
    std::vector<std::unique_ptr<UnifiedPackageFiles>> packageFiles;
    QMultiHash<QString, UnifiedPackageFiles*> packagesByFile;
    QList<PayloadData> payloads;
    int totalFiles = 0;
    int processedFiles = 0;
    // Set by Stop, never cleared.
    std::atomic<bool> stopped{false};
    // Set by a connection error or a failed download, cleared by Resume;
    // results that arrive meanwhile still count.
    std::atomic<bool> paused{false};
};

} // namespace ZolvaInstaller::InstallClient
