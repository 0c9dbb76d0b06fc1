#include "installclient/facade/installer.h"

#include "core/log/log.h"
#include "core/utils/bounded_process.h"
#include "datamodel/documents/installer_manifest.h"
#include "datamodel/prerequisites/prerequisites.h"
#include "downloadmanager/download_manager.h"
#include "installclient/engine/filters/prerequisites_filter.h"
#include "installclient/engine/filters/size_filter.h"
#include "installclient/engine/unified_objects_pool.h"
#include "installclient/installerstate/base_strategy.h"
#include "installclient/package/component_selector.h"
#include "installclient/package/file_receiver.h"
#include "installclient/package/ide_integration_setter.h"
#include "installclient/package/installation_directory_setter.h"
#include "installclient/package/package.h"
#include "installclient/package/prerequisites_checker.h"
#include "installclient/package/product.h"
#include "installclient/package/user_technical_dirs.h"
#include "installclient/proxy.h"
#include "installclient/stowkeeper.h"
#include "installclient/update/product_update_checker.h"
#include "metavariables/host_architecture_searcher.h"
#include "metavariables/meta_variables_manager.h"
#include "metavariables/operating_system_searcher.h"
#include "metavariables/standard_location_searcher.h"

#include <QMetaType>

namespace ZolvaInstaller::InstallClient {

using Core::Log;

Installer::Installer(const QString& installerManifestPath, QObject* parent)
    : IInstaller(parent), installerManifestPath(installerManifestPath)
{
    metaVariables = std::make_shared<MetaVariables::MetaVariablesManager>();
    metaVariables->AddSearcher(std::make_shared<MetaVariables::OperatingSystemSearcher>(metaVariables.get()));
    metaVariables->AddSearcher(std::make_shared<MetaVariables::HostArchitectureSearcher>(metaVariables.get()));
    metaVariables->AddSearcher(std::make_shared<MetaVariables::StandardLocationSearcher>(metaVariables.get()));

    packagesPool = std::make_unique<UnifiedObjectsPool<Package>>();
    productsPool = std::make_unique<ProductsPool>();
    downloadManager = std::make_unique<Core::DownloadManager::DownloadManager>();
    fileReceiver = std::make_unique<FileReceiver>(downloadManager.get());
    // The receiver fetches in the thread that loads the manifests; whoever
    // tells the user about waits hears of it in its own thread.
    connect(fileReceiver.get(), &IFileReceiver::DownloadStarted, this, &IInstaller::FileFetchStarted,
            Qt::DirectConnection);
    connect(fileReceiver.get(), &IFileReceiver::Downloaded, this, &IInstaller::FileFetchEnded, Qt::DirectConnection);
    connect(
        fileReceiver.get(), &IFileReceiver::DownloadError, this,
        [this](const QString& url) { emit FileFetchEnded(url); }, Qt::DirectConnection);
    userTechnicalDirs = std::make_unique<UserTechnicalDirs>();

    qRegisterMetaType<Index>("Index");
    qRegisterMetaType<QList<Index>>("QList<Index>");

    CreateWorkers();

    // The reactions to the end of a run come from the event loop, after the
    // code that reported the end has returned, and in this order. The first
    // two go through the virtual table.
    connect(this, &IInstaller::installationCompleted, this, &IInstaller::SendStatistics, Qt::QueuedConnection);
    connect(this, &IInstaller::installationCompleted, this, &IInstaller::CreateUserTechnicalDirectories,
            Qt::QueuedConnection);
    connect(this, &IInstaller::installationCompleted, this, &Installer::SaveYopaConsentStatusFile,
            Qt::QueuedConnection);
    connect(this, &IInstaller::currentProductChanged, this, &Installer::ResetSizeFilter);

    try {
        Initialize();
    } catch (...) {
        // The thread never ran, so the workers' deferred deletion never
        // comes; nothing runs on that thread, so they go here.
        for (QObject* worker :
             std::initializer_list<QObject*>{componentSelector, installationDirectorySetter, preRequisitesChecker,
                                             productUpdateChecker, ideIntegrationSetter}) {
            delete worker;
        }
        throw;
    }

    workerThread.start(QThread::InheritPriority);
}

Installer::~Installer()
{
    // A run left to itself would go on with the pools and the database
    // going from under it; it rolls back as on a cancel first.
    StopRunAndWait();
    // Nobody waits for the answer of a check's program (a prerequisite
    // checker, a search) any more: it is ended with what it started instead
    // of being waited for up to its time limit.
    for (const Core::Utils::EndedProgram& program : Core::Utils::EndBoundedRuns()) {
        Log::LogWarning(QString("<Installer> The program '%1' (process %2) is ended: the run does not wait for it.")
                            .arg(program.program, QString::number(program.pid)));
    }
    // A graph load works on the pools and the product.
    WaitForProductLoad();
    // Waits for whatever a worker is running; the workers are deleted on
    // their thread as it finishes. Only then go the objects they point into.
    workerThread.quit();
    workerThread.wait();
    // A location made for a run that never started (a refused install, a
    // window closed before installing) or whose runs all failed or were
    // cancelled, and rolled back, leaves no empty folder behind. A folder
    // something stayed in is kept.
    if (!installationRunStarted || !installationRunSucceeded) {
        locationFolders.RemoveEmpty();
        ForgetNoteOfGoneLocation();
    }
    Core::Utils::AllowBoundedRuns();
}

void Installer::CreateWorkers()
{
    // Each worker lives on the worker thread and is deleted there when the
    // thread finishes.
    const auto toWorkerThread = [this](QObject* worker) {
        worker->moveToThread(&workerThread);
        connect(&workerThread, &QThread::finished, worker, &QObject::deleteLater);
    };

    componentSelector = new ComponentSelector();
    // A component the user selects whose install condition does not hold is
    // disabled at once, with why, as one the product selected would have
    // been when it loaded (the check before the run would drop it silently).
    componentSelector->SetAfterSelection([this](ComponentGraph& graph) {
        const Core::InstallMode mode = installMode;
        if (mode == Core::InstallMode::Install || mode == Core::InstallMode::Modify) {
            PreRequisitesFilter(&graph, metaVariables.get(), mode, DataModel::PreRequisiteSequence::installCondition,
                                DataModel::PreRequisites(), nullptr)
                .Execute();
        }
    });
    toWorkerThread(componentSelector);
    connect(this, &IInstaller::RequestComponentSelection, componentSelector, &ComponentSelector::Select);
    connect(this, &IInstaller::RequestAllComponentsSelection, componentSelector, &ComponentSelector::SelectAll);
    connect(this, &IInstaller::RequestComponentDeselection, componentSelector, &ComponentSelector::Deselect);
    connect(this, &IInstaller::TryComponentDeselection, componentSelector, &ComponentSelector::TryToDeselect);
    connect(componentSelector, &ComponentSelector::ComponentsSelectionChanged, this,
            &IInstaller::ComponentsSelectionChanged);
    connect(componentSelector, &ComponentSelector::ComponentsSelectionChanged, this, &Installer::UpdateComponentsSize);
    connect(componentSelector, &ComponentSelector::ComponentsDeselectionTried, this,
            &IInstaller::ComponentsDeselectionTried);
    connect(componentSelector, &ComponentSelector::ComponentsDeselectionTried, this, &Installer::UpdateComponentsSize);

    installationDirectorySetter = new InstallationDirectorySetter();
    toWorkerThread(installationDirectorySetter);
    connect(this, &IInstaller::InitializeDirectorySetter, installationDirectorySetter,
            &InstallationDirectorySetter::Initialize);
    connect(this, &IInstaller::InstallationDirectorySetRequested, installationDirectorySetter,
            &InstallationDirectorySetter::SetInstallationDirectory);
    connect(installationDirectorySetter, &InstallationDirectorySetter::SetInstallationDirectoryFinished, this,
            &Installer::ProcessSetInstallationLocationResult);

    preRequisitesChecker = new PreRequisitesChecker();
    toWorkerThread(preRequisitesChecker);
    CreateProductUpdateChecker(toWorkerThread);

    connect(this, &IInstaller::PreRequisitesCheckAfterComponentSelection, preRequisitesChecker,
            &PreRequisitesChecker::PreRequisitesCheckAfterComponentSelection);
    connect(this, &IInstaller::PreRequisitesCheckBeforeInstall, preRequisitesChecker,
            [checker = preRequisitesChecker](MetaVariables::MetaVariablesManager* variables, ComponentGraph* graph,
                                             Core::InstallMode mode, const QHash<QString, int64_t>& sizes,
                                             const DataModel::PreRequisites& common) {
                QHash<QString, qint64> directorySizes;
                for (auto size = sizes.cbegin(); size != sizes.cend(); ++size) {
                    directorySizes.insert(size.key(), size.value());
                }
                checker->PreRequisitesCheckBeforeInstall(variables, graph, mode, directorySizes, common);
            });
    connect(preRequisitesChecker, &PreRequisitesChecker::PreRequisitesCheckFinished, this,
            &Installer::ProcessPreRequisitesResults);
    connect(preRequisitesChecker, &PreRequisitesChecker::PreRequisitesCheckCalledOff, this,
            &Installer::ProcessPreRequisitesCalledOff);

    ideIntegrationSetter = new IDEIntegrationSetter();
    toWorkerThread(ideIntegrationSetter);
    connect(this, &IInstaller::SetIDEIntegrationAfterComponentSelection, ideIntegrationSetter,
            &IDEIntegrationSetter::SetIDEIntegrationAfterComponentSelection);
    connect(ideIntegrationSetter, &IDEIntegrationSetter::SetIDEIntegrationFinished, this,
            &Installer::ProcessUpdateIDEIntegrationResults);
}

bool Installer::SkipWorkerRequest(const char* requester) const
{
    if (workerRequestPending.load()) {
        Log::LogWarning(QString("Skip %1").arg(QLatin1String(requester)));
        return true;
    }
    return false;
}

void Installer::MarkWorkerRequestSent()
{
    workerRequestPending.exchange(true);
}

void Installer::ReleaseWorkerRequest()
{
    workerRequestPending.exchange(false);
    if (skippedRequests != 0) {
        QMetaObject::invokeMethod(this, &Installer::SendSkippedRequests, Qt::QueuedConnection);
    }
}

} // namespace ZolvaInstaller::InstallClient
