/*
 * Stands between the installer and the pages: it passes installer signals on, turns some of them
 * into texts and percentages, and keeps the models and flags the pages read. The constructor first
 * connects the signals and then loads the current state through the initialize methods, several of
 * which are also slots, so a later change takes the same path as the first load. State is updated
 * before the matching signal goes out, because a page may read it back at once. Most slots that
 * query the installer do their work inside GuardedCall, so that a failing query stays within its
 * own step.
 */
#include "ui/data_presenter.h"

#include "core/log/log.h"
#include "core/utils/conversion.h"
#include "core/utils/platform_info.h"
#include "datamodel/display/display.h"
#include "installclient/facade/i_installer.h"
#include "installclient/installerstate/install_progress.h"
#include "installclient/package/component_ui_model.h"
#include "installclient/package/product_ui_model.h"
#include "installclient/proxy.h"
#include "metavariables/meta_variables_manager.h"
#include "ui/guarded_call.h"
#include "ui/prerequisites_controller.h"

#include <QFileInfo>

#include <algorithm>
#include <utility>

namespace ZolvaInstaller::InstallClient::UI {

using Core::InstallMode;
using Core::Log;
using Core::Utils::Conversion;
using Sequence = DataModel::PreRequisiteSequence;

namespace {

// A run that succeeded with some failures counts as a success here, so its product is still
// recorded as the latest one and its update information is kept.
bool IsSuccess(ExecutionStatus status)
{
    return status == ExecutionStatus::Success || status == ExecutionStatus::SuccessWithFail;
}

} // namespace

// A null installer is logged and leaves an object with no connections and no loaded data. That is
// why initializeInstalledProducts and onProxyChanged test the pointer again before they use it.
DataPresenter::DataPresenter(IInstaller* installer, QObject* parent)
    : QObject(parent), installer(installer), offlineMode(Core::Utils::IsInternetSuppressed()),
      currentProductComponents(installer), prerequisites(std::make_unique<PrerequisitesController>(installer))
{
    if (!installer) {
        Log::LogError("Cannot initialize data presenter: installer is null");
        return;
    }
    Log::LogInfo("Connecting to installer signals...");
    // Connected before the first load, so a change the installer signals during the loading is not
    // lost.
    ConnectInstaller();
    Log::LogInfo("Connected to installer signals. Initializing from installer data...");
    initializeFromInstaller();
}

// Defined here, where PrerequisitesController is a complete type, as its unique_ptr needs in order
// to delete it.
DataPresenter::~DataPresenter() = default;

// Qt calls the slots of one signal in the order they were connected, so where a signal has more
// than one slot below, moving a line changes what a page finds when it is told.
void DataPresenter::ConnectInstaller()
{
    IInstaller* source = installer;
    // Comes before the forwarding below, so the presenter has followed the new location by the
    // time the pages hear of it.
    connect(source, &IInstaller::InstallationLocationChanged, this, &DataPresenter::FollowLocationChange);
    connect(source, &IInstaller::InstallationLocationChanged, this, &DataPresenter::installationLocationChanged);
    connect(source, &IInstaller::InstallationLocationProcessed, this,
            [this](SetLocationStatus status, const QString& previous, const QString& requested,
                   const QString& restrictedSymbolsMessage) {
                emit installationLocationProcessed(status, previous, requested, restrictedSymbolsMessage);
            });
    connect(source, &IInstaller::DownloadLocationChanged, this, &DataPresenter::downloadLocationChanged);
    connect(source, &IInstaller::DownloadLocationProcessed, this, &DataPresenter::downloadLocationProcessed);
    connect(source, &IInstaller::eclipsePathChanged, this, &DataPresenter::eclipsePathChanged);
    connect(source, &IInstaller::eclipsePathProcessed, this, &DataPresenter::eclipsePathProcessed);
    connect(source, &IInstaller::xcodePathChanged, this, &DataPresenter::xcodePathChanged);
    connect(source, &IInstaller::eclipseSourceChanged, this, &DataPresenter::eclipseSourceChanged);
    connect(source, &IInstaller::xcodeSourceChanged, this, &DataPresenter::xcodeSourceChanged);
    connect(source, &IInstaller::selectedVisualStudioVersionsChanged, this,
            &DataPresenter::selectedVisualStudioVersionsChanged);
    connect(source, &IInstaller::selectedVisualStudioBuildToolsVersionsChanged, this,
            &DataPresenter::selectedVisualStudioBuildToolsVersionsChanged);
    connect(source, &IInstaller::DownloadProgress, this, &DataPresenter::onDownloadProgressChanged);
    connect(source, &IInstaller::FileIntegrityCheckProgress, this, &DataPresenter::onFileIntegrityCheckProgressChanged);
    // One change of the component sizes affects both totals, so it goes out as two signals.
    connect(source, &IInstaller::ComponentsSizeChanged, this, &DataPresenter::installationSizeChanged);
    connect(source, &IInstaller::ComponentsSizeChanged, this, &DataPresenter::downloadSizeChanged);
    connect(source, &IInstaller::PrerequisitesChecked, this, &DataPresenter::onPrerequisitesChecked);
    connect(source, &IInstaller::yopaConsentStatusChanged, this, &DataPresenter::yopaConsentStatusChanged);
    connect(source, &IInstaller::installedProductsChanged, this, &DataPresenter::initializeInstalledProducts);
    connect(source, &IInstaller::rollbackUnavailable, this, &DataPresenter::setRollbackUnavailable);
    connect(source, &IInstaller::installationCompleted, this, &DataPresenter::onInstallActionCompleted);
    connect(source, &IInstaller::currentProductChanged, this, &DataPresenter::initializeCurrentProduct);
    // The installer answers these from calls the presenter makes on the main
    // thread, so they run at once.
    connect(
        source, &IInstaller::connectionOk, this,
        [this] {
            // A successful check is announced first as such and then as leave to resume.
            emit connectionOk();
            emit canResumeInstallation();
        },
        Qt::DirectConnection);
    connect(source, &IInstaller::connectionFailed, this, [this] {
        // Takes the saved error mark and leaves -1 in its place, so one mark serves one failed
        // check and the next failure cannot reuse it.
        const qsizetype before = std::exchange(errorsBeforeCheck, -1);
        emit connectionFailed(UserErrorAfter(before));
    });
    connect(source, &IInstaller::PayloadDownloadFailed, this, &DataPresenter::fileDownloadFailed);
    connect(source, &IInstaller::DownloadRetryScheduled, this,
            [this](const QString& url, int attempt, int attempts, int delayMs) {
                // Milliseconds become whole seconds, rounded up: 1 gives 1, 1500 gives 2, 2000
                // stays 2, and a negative delay counts as 0. The error mark of the run is read but
                // not reset, since one run may schedule several retries.
                emit downloadRetryScheduled(url, UserErrorAfter(errorsBeforeRun), attempt, attempts,
                                            (std::max(delayMs, 0) + 999) / 1000);
            });
    // The byte count is dropped here; the slot works by address and sends the pages its own
    // signal.
    connect(source, &IInstaller::PayloadDownloaded, this,
            [this](const QString& url, qint64 /*bytes*/) { onPayloadDownloaded(url); });
    connect(source, &IInstaller::DownloadsStarted, this, &DataPresenter::onDownloadsStarted);
    connect(source, &IInstaller::RunWaitsOnStoppedProgram, this, &DataPresenter::runWaitsOnStoppedProgram);
    connect(source, &IInstaller::RunNoLongerWaitsOnStoppedProgram, this,
            &DataPresenter::runNoLongerWaitsOnStoppedProgram);
    connect(source, &IInstaller::installModeChanged, this, &DataPresenter::installModeChanged);
    connect(source, &IInstaller::LoadProductUnifiedPackagesComplete, this, &DataPresenter::onProductLoaded);
    // Without a proxy object only this one connection is left out; the rest are still made.
    Proxy* proxy = GuardedCall(owner, "GetProxy", [source] { return source->GetProxy(); });
    if (proxy) {
        connect(proxy, &Proxy::ProxyChanged, this, &DataPresenter::onProxyChanged);
    } else {
        Log::LogWarning("Proxy object is null. Cannot connect to its signals.");
    }
    // One attempt to deselect reaches the pages twice: first as the installer's raw signal, then
    // through the slot below, which replaces the indexes with component models and names.
    connect(source, &IInstaller::ComponentsDeselectionTried, this, &DataPresenter::componentsDeselectionTried);
    connect(source, &IInstaller::ComponentsDeselectionTried, this, &DataPresenter::onComponentsDeselectionWarning);
    connect(source, &IInstaller::ComponentsSelectionChanged, &currentProductComponents,
            &ComponentsModel::OnSelectionChanged);
    connect(source, &IInstaller::ComponentsSizeChanged, &currentProductComponents, &ComponentsModel::OnSizesChanged);
    // Listens to the model and not to the installer, so the pages hear of selections and sizes
    // once the model itself has reported them.
    connect(&currentProductComponents, &ComponentsModel::dataChanged, this, &DataPresenter::onComponentsDataChanged);
    connect(source, &IInstaller::ReadyToStartInstallation, &selectedComponents,
            &ComponentsSelectionFilterModel::LoadOperationsList);
    connect(source, &IInstaller::installOperationStarted, this, &DataPresenter::onInstallOperationStarted);
    connect(source, &IInstaller::StatisticsSendingStarted, this, &DataPresenter::onStatisticsSent);
    connect(source, &IInstaller::CheckForProductUpdateInProgressChanged, this,
            &DataPresenter::productUpdatesCheckStatusChanged);
    connect(source, &IInstaller::CheckOfProductUpdateFinished, this, &DataPresenter::onProductUpdatesChecked);
    connect(source, &IInstaller::eclipsePathChanged, this, &DataPresenter::clearEclipsePathError);
    connect(
        source, &IInstaller::eclipsePathRejected, this,
        [this](const QString& error) {
            // Stored before the signals, so a page that asks for the error while handling them
            // gets the new text. The connection is direct, so the text is also in place when the
            // installer's emit returns.
            customEclipseError = error;
            emit eclipsePathRejected();
            emit ideSelectionChanged();
        },
        Qt::DirectConnection);
    connect(source, &IInstaller::xcodePathChanged, this, &DataPresenter::clearXcodePathError);
    connect(
        source, &IInstaller::xcodePathRejected, this,
        [this](const QString& error) {
            // Same order as for Eclipse: the error first, then the signals.
            customXcodeError = error;
            emit xcodePathRejected();
            emit ideSelectionChanged();
        },
        Qt::DirectConnection);
    connect(
        source, &IInstaller::eclipseSourceChanged, this,
        [this] {
            // Choosing another source drops the error of a rejected path. The test is for null and
            // not for empty, so a stored text without characters still counts as an error. The
            // selection signal goes out in either case.
            if (!customEclipseError.isNull()) {
                customEclipseError = QString();
            }
            emit ideSelectionChanged();
        },
        Qt::DirectConnection);
    connect(
        source, &IInstaller::xcodeSourceChanged, this,
        [this] {
            if (!customXcodeError.isNull()) {
                customXcodeError = QString();
            }
            emit ideSelectionChanged();
        },
        Qt::DirectConnection);
}

// Sets the flag before it signals and stays silent when nothing changes, so repeated calls do not
// make the pages refresh. The two setters below keep the same rule.
void DataPresenter::SetInstallActionInProgress(const bool& value)
{
    if (installActionInProgress != value) {
        installActionInProgress = value;
        emit installActionInProgressChanged();
    }
}

void DataPresenter::SetRollbackAvailable(bool value)
{
    if (rollbackAvailable != value) {
        rollbackAvailable = value;
        emit rollbackAvailableChanged();
    }
}

void DataPresenter::SetRunActive(bool value)
{
    if (runActive != value) {
        runActive = value;
        emit runActiveChanged();
    }
}

// Each step on its own, so that one failing query leaves the others done.
void DataPresenter::initializeFromInstaller()
{
    initializeCurrentProduct();
    // The filter gets its source while that is still empty and then sees the products arrive as a
    // reset.
    installedProducts.setSourceModel(&installedProductsSource);
    initializeInstalledProducts();
    initializePrerequisites();
    // Called directly to read the first settings; afterwards it runs on the proxy's own signal.
    onProxyChanged();
    wizardSteps.setSourceModel(&wizardStepsSource);
    Log::LogInfo("Data presenter is initialized successfully.");
}

// The guarded entry, used at start and as the slot for a changed product. onProductLoaded calls
// ReplaceCurrentProduct directly because it is already inside a guard.
void DataPresenter::initializeCurrentProduct()
{
    GuardedCall(owner, "initializeCurrentProduct", [this] { ReplaceCurrentProduct(); });
}

// The old view model lives until the pages have heard of the new one.
void DataPresenter::ReplaceCurrentProduct()
{
    // Held in a local, so the old model is destroyed when this method returns, after the signal
    // below has been handled by its direct listeners.
    std::unique_ptr<ProductUIModel> previous = std::move(currentProduct);
    currentProduct = installer->GetActiveProductModel();
    // The component rows are exchanged before the signal, so a page that reacts to it finds rows
    // that belong to the new product.
    initializeComponentModels();
    emit currentProductChanged();
}

void DataPresenter::initializeComponentModels()
{
    // Both filters are attached before the reset, so they follow it like any other change of their
    // source.
    selectedComponents.setSourceModel(&currentProductComponents);
    currentProductTopLevelComponents.setSourceModel(&currentProductComponents);
    // Having no active product is a normal state and gives an empty component list.
    currentProductComponents.Reset(currentProduct ? currentProduct->GetComponents() : ComponentsModel::Components());
}

void DataPresenter::initializeInstalledProducts()
{
    if (!installer) {
        return;
    }
    GuardedCall(owner, "initializeInstalledProducts", [this] {
        // The signal follows only when the reset has gone through; if it throws, the pages are not
        // told of new products.
        installedProductsSource.Reset(installer);
        emit installedProductsChanged();
    });
}

void DataPresenter::onInstallActionCompleted(ExecutionStatus status)
{
    GuardedCall(owner, "onInstallActionCompleted", [this, status] {
        Log::LogInfo("Install action completed with status {}", int(status));
        // The flags are lowered and the payload tally is emptied before the final signal, so a
        // page that reacts to the end of the run no longer sees it as active.
        SetInstallActionInProgress(false);
        SetRunActive(false);
        payloads.Clear();
        const InstallMode mode = installer->GetInstallMode();
        // Only a fresh install makes a product the most recent one; a modify, repair or removal
        // leaves the earlier value alone.
        if (IsSuccess(status) && mode == InstallMode::Install && currentProduct) {
            mostRecentlyInstalledProduct = currentProduct->GetIndex();
            installedProducts.UpdateMostRecentProduct(mostRecentlyInstalledProduct);
        }
        // The pointer may be null and stays owned by the presenter. It is valid until the current
        // product is next replaced, so a receiver should not keep it.
        emit installActionCompleted(currentProduct.get(), mode, status);
    });
}

void DataPresenter::onProductLoaded(bool productLoadingResult)
{
    GuardedCall(owner, "onProductLoaded", [this, productLoadingResult] {
        const InstallMode mode = installer->GetInstallMode();
        if (!productLoadingResult) {
            // A failed load is reported as a failed action, with the product that was current
            // before, since nothing has been replaced yet.
            emit installActionCompleted(currentProduct.get(), mode, ExecutionStatus::Fail);
            return;
        }
        // The order is fixed: first the new product, then the page sequence for the mode, then the
        // checks, whose results are shown on those pages.
        ReplaceCurrentProduct();
        ConfigurePageSequenceFromDashboard(mode);
        switch (mode) {
        case InstallMode::Install:
        case InstallMode::Modify:
            // Only the first checklist runs here, because the user still has components to choose.
            StartChecklist({Sequence::afterLoading});
            break;
        case InstallMode::Repair:
        case InstallMode::Remove:
            // Repair and removal have no page for choosing components, so the checks that would
            // follow it are run together with the first.
            StartChecklist({Sequence::afterLoading, Sequence::afterComponentSelection, Sequence::beforeInstall});
            break;
        case InstallMode::Download:
            // A download starts no checklist here and is reported as passed at once, so the pages
            // can go on.
            emit prerequisitesCheckSucceeded(true, false);
            break;
        default:
            break;
        }
    });
}

void DataPresenter::onProxyChanged()
{
    if (!installer) {
        return;
    }
    GuardedCall(owner, "onProxyChanged", [this] {
        const Proxy* proxy = installer->GetProxy();
        // The values read last time stay in place when there is no proxy object, and no signal is
        // sent.
        if (!proxy) {
            Log::LogError("Cannot update proxy - proxy object is empty");
            return;
        }
        // All three values are taken over before the one signal, which stands for a change in any
        // of them.
        proxyMode = proxy->GetConfiguration();
        proxyServer = proxy->GetHost();
        proxyPort = proxy->GetPort();
        emit proxyModeChanged();
    });
}

void DataPresenter::onComponentsDeselectionWarning(const Index& clicked, const QList<Index>& requiredParents,
                                                   const QList<Index>& recommendedAndOptionalParents)
{
    // Indexes the component model does not know are passed over, so the list of names may be
    // shorter than the list of indexes.
    const auto namesOf = [this](const QList<Index>& indexes) {
        QStringList names;
        for (const Index& index : indexes) {
            if (const ComponentUIModel* component = currentProductComponents.FindByInstallerIndex(index)) {
                names.append(component->GetName());
            }
        }
        return names;
    };
    // The clicked component comes first, followed by those that require it. Parents that only
    // recommend it or have it as an option are named in the signal but are not put up for removal.
    QList<ComponentUIModel*> toRemove{currentProductComponents.FindByInstallerIndex(clicked)};
    for (const Index& index : requiredParents) {
        toRemove.append(currentProductComponents.FindByInstallerIndex(index));
    }
    emit notifyAboutDependencies(toRemove, namesOf(requiredParents), namesOf(recommendedAndOptionalParents));
}

void DataPresenter::onComponentsDataChanged(const QModelIndex& /*topLeft*/, const QModelIndex& /*bottomRight*/,
                                            const QList<int>& roles)
{
    if (roles.contains(ComponentsModel::IsSelectedRole)) {
        emit componentsSelectionChanged();
    }
    // A change of selection alone ends here and spares the query to the installer below.
    if (!roles.contains(ComponentsModel::InstalledSizeRole) && !roles.contains(ComponentsModel::DownloadSizeRole)) {
        return;
    }
    GuardedCall(owner, "onComponentsDataChanged", [this] {
        // Fetched once for all components. The changed range is not used: each row is looked up in
        // this map, whichever row reported the change.
        const QMap<Index, std::pair<qint64, qint64>> sizes = installer->FetchComponentInclusiveSizes();
        for (int row = 0; row < currentProductComponents.rowCount(); ++row) {
            const std::shared_ptr<ComponentUIModel> component = currentProductComponents.GetComponent(row);
            if (!component) {
                continue;
            }
            const auto found = sizes.constFind(component->GetIndex());
            // A component the installer gave no sizes for keeps the ones it had.
            if (found != sizes.cend()) {
                component->UpdateSize(found->first, found->second);
            }
        }
        emit componentsSizesChanged();
    });
}

void DataPresenter::onInstallOperationStarted(std::shared_ptr<IInstallProgressInfo> progressInfo, bool disableRollback)
{
    GuardedCall(owner, "onInstallOperationStarted", [&] {
        SetInstallActionInProgress(true);
        // Without progress information the operation counts as 0 percent with no message.
        const double percentage = progressInfo ? double(progressInfo->GetProgress()) : 0.0;
        const QString message = progressInfo ? progressInfo->GetMessage() : QString();
        emit installationProgressChanged(percentage);
        // An operation with nothing to tell leaves the caption of the last
        // one that had.
        if (!message.isEmpty()) {
            emit installOperationMessageChanged(message);
        }
        // Unlike the caption signal above, this one carries the message even when it is empty.
        emit installProgressChanged(message, percentage);
        // Moves the list on before the index signal, so a page that reads the index gets the
        // operation that has just started.
        selectedComponents.IncrementOperation();
        emit currentOperationIndexChanged();
        // An operation that forbids rollback takes it away only during a removal; in the other
        // modes the flag is lowered by the installer's own rollbackUnavailable signal.
        if (disableRollback && rollbackAvailable && installer->GetInstallMode() == InstallMode::Remove) {
            SetRollbackAvailable(false);
        }
    });
}

void DataPresenter::onDownloadProgressChanged(qulonglong current, qulonglong total, qulonglong speed)
{
    // Kept so that onPayloadDownloaded can draw the bar again without waiting for the next report.
    downloadedBytes = current;
    downloadTotalBytes = total;
    const PayloadTally::Bar bar = payloads.Shown(current, total);
    const QString currentText = Conversion::SizeToString(double(current));
    // An empty total: the bytes so far are all the bar can tell.
    const QString totalText = bar.totalKnown ? Conversion::SizeToString(double(total)) : QString();
    // No speed is shown once all bytes are there. The same holds for 0 of 0, which is how
    // onDownloadsStarted clears the bar.
    const QString speedText = current == total ? QString() : Conversion::SizeToString(double(speed));
    emit downloadProgressChanged(currentText, totalText, speedText, bar.percentage);
}

void DataPresenter::onDownloadsStarted(const QStringList& urls)
{
    // Has to come before the redraw below, since the tally takes part in working out the bar.
    payloads.Started(urls);
    // The bar tells the downloads from now on, not the check of the files
    // that were there before them.
    onDownloadProgressChanged(0, 0, 0);
}

// Redraws the bar only when the last missing payload arrives. With two addresses outstanding the
// first arrival just updates the tally; the second ends the waiting and repeats the last byte
// counts with a speed of 0.
void DataPresenter::onPayloadDownloaded(const QString& url)
{
    const bool wasMissing = payloads.Missing();
    payloads.Arrived(url);
    if (wasMissing && !payloads.Missing()) {
        onDownloadProgressChanged(downloadedBytes, downloadTotalBytes, 0);
    }
    emit payloadDownloaded(url);
}

void DataPresenter::onFileIntegrityCheckProgressChanged(const QString& filePath, int progress)
{
    // Only the file name is passed on: for /tmp/a/setup.bin the page gets setup.bin.
    emit integrityCheckProgressChanged(QFileInfo(filePath).fileName(), progress);
}

void DataPresenter::onStatisticsSent()
{
    // Raised once and not lowered in this slot, so a second start of the sending changes nothing.
    statisticsSendingStarted = true;
}

void DataPresenter::onProductUpdatesChecked(ExecutionStatus status, const QMap<Index, DataModel::Display>& updatesInfo)
{
    GuardedCall(owner, "onProductUpdatesChecked", [&] {
        Log::LogInfo("Products update check returned {}", int(status));
        // A failed check clears what an earlier one had found, so the products do not go on
        // offering updates that could not be confirmed.
        installedProductsSource.SetUpdatesInfo(IsSuccess(status) ? updatesInfo : QMap<Index, DataModel::Display>());
        // Both signals follow a failed check too, so a page that waits for the end is released in
        // either case.
        emit productUpdatesCheckStatusChanged();
        emit productUpdatesCheckFinished();
    });
}

void DataPresenter::setRollbackUnavailable()
{
    // Through the setter, so the pages are not told again if a removal has already lowered the
    // flag.
    SetRollbackAvailable(false);
}

} // namespace ZolvaInstaller::InstallClient::UI
