// The prerequisite checks the facade starts at three points of a run and the
// failed results it keeps for the user interface: critical, warning and
// warning-retry, plus the after-loading results of components that wait for
// one of their components to be selected.
#include "installclient/facade/installer.h"

#include "core/core_exception.h"
#include "core/io/file_queries.h"
#include "core/io/join_path.h"
#include "core/log/log.h"
#include "core/utils/instance_locations.h"
#include "datamodel/documents/installer_manifest.h"
#include "datamodel/prerequisites/prerequisites.h"
#include "installclient/engine/component_graph.h"
#include "installclient/engine/filters/prerequisites_filter.h"
#include "installclient/engine/filters/size_filter.h"
#include "installclient/engine/component_data.h"
#include "installclient/package/package.h"
#include "installclient/package/payload_copies_ahead.h"
#include "installclient/package/product.h"
#include "installclient/stowkeeper.h"
#include "metavariables/meta_variables_manager.h"

#include <QFileInfo>
#include <QScopeGuard>

#include <algorithm>

namespace ZolvaInstaller::InstallClient {

using Core::Log;
using DataModel::PreRequisiteSequence;
using DataModel::PreRequisiteType;
using PreRequisiteManager::ExecutedPrerequisites;
using PreRequisiteManager::PreRequisiteResult;

namespace {

// A check that passed: nothing to show, never kept.
bool IsPassResult(const PreRequisiteResult& result)
{
    // All four parts have to be empty. A result with nothing but a title, or nothing but a
    // component node, still counts as a failure and is kept.
    return result.GetId().GetId().isEmpty() && result.GetTitle().isEmpty() && result.GetDescription().isEmpty() &&
           result.GetComponentNodes().isEmpty();
}

// One matching node is enough. Null nodes are passed over, and a result that names no nodes
// concerns nobody, so the answer is false.
bool ConcernsNode(const PreRequisiteResult& result, const ObjectIndex& index)
{
    // Held in a local so that both iterators below come from the same list.
    const QList<PreRequisiteResult::ComponentNode*> nodes = result.GetComponentNodes();
    return std::any_of(nodes.cbegin(), nodes.cend(), [&index](const PreRequisiteResult::ComponentNode* node) {
        return node && node->GetIndex() == index;
    });
}

// Only the state 1 counts as selected here; a node in any other state does not make its result
// relevant.
bool ConcernsSelectedNode(const PreRequisiteResult& result)
{
    const QList<PreRequisiteResult::ComponentNode*> nodes = result.GetComponentNodes();
    return std::any_of(nodes.cbegin(), nodes.cend(),
                       [](const PreRequisiteResult::ComponentNode* node) { return node && node->selectionState == 1; });
}

// Keeps the order of arrival: the first of several equal results stays where it is and the later
// ones are dropped.
void AppendOnce(QList<PreRequisiteResult>& list, const PreRequisiteResult& result)
{
    if (!list.contains(result)) {
        list.append(result);
    }
}

// qint64 and int64_t may be different types of the same width, depending on the platform, and then
// a QHash of one does not convert to a QHash of the other. Hence the copy entry by entry.
QHash<QString, int64_t> ToSignalSizes(const QHash<QString, qint64>& sizes)
{
    QHash<QString, int64_t> converted;
    for (auto size = sizes.cbegin(); size != sizes.cend(); ++size) {
        converted.insert(size.key(), size.value());
    }
    return converted;
}

// Folders every run writes besides what the size filter counts, each under
// its own entry so that its volume is checked as well: the temporary folder
// (scratch data of the back end when its own folder cannot be used, the
// installer's temporary files) and the cache database's folder (the
// database, its journal and the back end's scratch folder beside it).
// `databaseFile` is the database's path with its meta-variables resolved
// ("[UserHome]/..."), empty when it cannot be: taken as written, it would be
// measured relative to the folder the installer was started from.
void AddRunFolderReserves(QHash<QString, int64_t>& sizes, const QString& databaseFile)
{
    const QString temporary = Core::IO::GetTempLocation();
    if (!temporary.isEmpty()) {
        // operator[] starts a missing folder at 0, and += keeps what is already counted: a folder
        // holding 500 bytes ends with 500 plus the reserve. If the database lies in the same
        // folder, both reserves add up.
        sizes[temporary] += SizeFilter::temporaryFolderReserve;
    }
    if (!databaseFile.isEmpty()) {
        // absolutePath drops the file name, so "/data/cache/x.db" is entered under "/data/cache".
        sizes[QFileInfo(databaseFile).absolutePath()] += SizeFilter::databaseFolderReserve;
    }
}

} // namespace

// The after-loading case answers at once from the lists as they stand, while the other two go
// through a worker request and answer later.
void Installer::CheckPrerequisites(PreRequisiteSequence sequence)
{
    switch (sequence) {
    case PreRequisiteSequence::afterLoading:
        CheckPrerequisitesAfterLoading();
        return;
    case PreRequisiteSequence::afterComponentSelection:
        CheckPrerequisitesAfterComponentSelection();
        return;
    case PreRequisiteSequence::beforeInstall:
        CheckPrerequisitesBeforeInstall();
        return;
    default:
        break;
    }
    // Any other sequence, installCondition for instance, ends here with a log entry and no signal,
    // so a caller must not wait for PrerequisitesChecked.
    Log::LogError(
        QString("Checking prerequisites for sequence %1 is not implemented").arg(DataModel::ValueOf(sequence)));
}

void Installer::CheckPrerequisitesAfterLoading()
{
    // The default filters have put these results into the lists already.
    emit PrerequisitesChecked(PreRequisiteSequence::afterLoading);
}

// A call during a run is dropped for good, whereas a call that SkipWorkerRequest holds back leaves
// its bit in skippedRequests and is repeated by SendSkippedRequests.
void Installer::CheckPrerequisitesAfterComponentSelection()
{
    if (RefusedDuringRun("CheckPrerequisitesAfterComponentSelection")) {
        return;
    }
    if (SkipWorkerRequest("CheckPrerequisitesAfterComponentSelection")) {
        // A bit, not a counter: three skipped calls lead to one repeated check, which reads the
        // graph and the install mode as they are by then.
        skippedRequests |= skippedAfterSelectionCheck;
        return;
    }
    ComponentGraph* graph = RequireActiveGraph();
    const DataModel::PreRequisites common =
        installerManifest ? installerManifest->GetPreRequisites() : DataModel::PreRequisites();
    // The lambda refers to locals of this method. That works because SendWorkerRequest calls it
    // before returning and does not store it.
    SendWorkerRequest(
        [&] { emit PreRequisitesCheckAfterComponentSelection(metaVariables.get(), graph, installMode, common); });
}

// The order matters: the size filter is made ready, failing install conditions take their
// components out, the sizes are counted, the reserves are added, and only then does the request go
// to the workers.
void Installer::CheckPrerequisitesBeforeInstall()
{
    if (RefusedDuringRun("CheckPrerequisitesBeforeInstall")) {
        return;
    }
    if (SkipWorkerRequest("CheckPrerequisitesBeforeInstall")) {
        skippedRequests |= skippedBeforeInstallCheck;
        return;
    }
    ComponentGraph* graph = RequireActiveGraph();
    // Must come before the count below, which uses sizeFilter without testing it for null.
    PrepareSizeFilter();
    QHash<QString, int64_t> directorySizes;
    {
        // One hold covers both the condition filter and the count, so the sizes belong to exactly
        // the selection that the filter left. The block ends before any signal is emitted.
        const auto hold = LockGraph(graph);
        // Components whose install conditions fail are disabled before their
        // sizes are counted; removing and downloading install nothing.
        if (installMode == Core::InstallMode::Install || installMode == Core::InstallMode::Modify ||
            installMode == Core::InstallMode::Repair) {
            PreRequisitesFilter(graph, metaVariables.get(), installMode, PreRequisiteSequence::installCondition,
                                DataModel::PreRequisites(), nullptr)
                .Execute();
        }
        directorySizes = ToSignalSizes(sizeFilter->GetInstallationDirectoriesSizes());
    }
    // Without a stowkeeper an unresolved path is not reported as an error. In both cases an empty
    // path is passed on and the database reserve is left out.
    bool databaseResolved = false;
    const QString databaseFile = BackEndDatabaseFile(databaseResolved);
    if (stowkeeperHandle && !databaseResolved) {
        Log::LogError(QString("Fail to resolve cache database path '%1'").arg(databaseFile));
    }
    AddRunFolderReserves(directorySizes, databaseResolved ? databaseFile : QString());
    // A signal during the count: its sizes are partial, and the checks
    // (a test file of the whole size among them) are not run for a run
    // that ends anyway.
    if (PayloadCopiesAhead& ahead = PayloadCopiesAhead::OfThisRun(); ahead.CalledOff()) {
        Log::LogWarning("<Installer> The checks before the installation are called off: the run ends before its "
                        "installation.");
        ahead.Discard();
        // Emitted directly, not through ProcessPreRequisitesCalledOff, because no worker request
        // has been marked yet and there is none to release.
        emit PrerequisitesCalledOff(PreRequisiteSequence::beforeInstall);
        return;
    }
    const DataModel::PreRequisites common =
        installerManifest ? installerManifest->GetPreRequisites() : DataModel::PreRequisites();
    SendWorkerRequest(
        [&] { emit PreRequisitesCheckBeforeInstall(metaVariables.get(), graph, installMode, directorySizes, common); });
}

// Marks the request before emitting, so that a slot running within the emit already finds it
// marked. If emitRequest throws, the guard takes the mark back and the exception goes on to the
// caller. After a normal return the mark stays until ProcessPreRequisitesResults or
// ProcessPreRequisitesCalledOff releases it.
void Installer::SendWorkerRequest(const std::function<void()>& emitRequest)
{
    MarkWorkerRequestSent();
    auto release = qScopeGuard([this] { ReleaseWorkerRequest(); });
    emitRequest();
    release.dismiss();
}

void Installer::SendSkippedRequests()
{
    // Emptied before the loop, so that a bit set again during the loop survives for the next call.
    // With both checks pending, the first may occupy the workers; the second then sets its bit
    // anew and waits for another round.
    const unsigned skipped = std::exchange(skippedRequests, 0u);
    // A request that finds the workers busy again is remembered again.
    const struct {
        unsigned kind;
        void (IInstaller::*request)();
        const char* name;
    } requests[] = {
        {skippedAfterSelectionCheck, &IInstaller::CheckPrerequisitesAfterComponentSelection,
         "CheckPrerequisitesAfterComponentSelection"},
        {skippedBeforeInstallCheck, &IInstaller::CheckPrerequisitesBeforeInstall, "CheckPrerequisitesBeforeInstall"},
        {skippedIDEUpdate, &IInstaller::UpdateIDEIntegrationAfterComponentSelection,
         "UpdateIDEIntegrationAfterComponentSelection"},
    };
    for (const auto& entry : requests) {
        if ((skipped & entry.kind) == 0) {
            continue;
        }
        Log::LogInfo(QString("Send skipped %1").arg(QLatin1String(entry.name)));
        // Called from the event loop: nothing may leave.
        try {
            (this->*entry.request)();
        } catch (const Core::CoreException& exception) {
            // Caught for each entry separately, so one failing request does not keep the later
            // ones from being sent. The failed one is not repeated by itself, since its bit was
            // cleared above.
            Log::LogError(
                QString("Exception occured during %1: '%2'").arg(QLatin1String(entry.name), exception.GetReason()));
        } catch (const std::exception& exception) {
            Log::LogError(QString("Exception occured during %1: '%2'")
                              .arg(QLatin1String(entry.name), QString::fromUtf8(exception.what())));
        }
    }
}

// Builds the size filter on the first call and afterwards only adjusts its download folder and
// install mode. The two cache paths are therefore resolved only while there is no filter.
void Installer::PrepareSizeFilter()
{
    ComponentGraph* graph = RequireActiveGraph();
    Package* package = activeProduct->GetPackage();
    QString installerCachePath;
    QString unifiedPackagesCachePath;
    if (!sizeFilter && stowkeeperHandle && stowkeeperHandle->GetManifest()) {
        bool resolved = false;
        unifiedPackagesCachePath =
            metaVariables->ResolveAllNames(stowkeeperHandle->GetUnifiedPackagesCachePath(), resolved);
        if (!resolved) {
            Log::LogError(QString("Fail to resolve unified packages cache path '%1'").arg(unifiedPackagesCachePath));
            // A path with unresolved variables is not a real folder, so the filter gets an empty
            // one instead and the preparation continues.
            unifiedPackagesCachePath.clear();
        }
    }
    if (!sizeFilter && installerManifest) {
        bool resolved = false;
        const QString cacheDir = currentInstance ? currentInstance->GetInstallerCacheDir() : QString();
        installerCachePath =
            Core::IO::JoinPath(metaVariables->ResolveAllNames(cacheDir, resolved), installerManifest->GetId(),
                               package ? package->GetObjectId() : QString());
        // Without a current instance the cache folder is empty and the joined path would consist
        // of the two ids alone, so it is rejected even if resolving reported success.
        if (!resolved || !currentInstance) {
            Log::LogError(QString("Fail to resolve installer cache path '%1'").arg(installerCachePath));
            installerCachePath.clear();
        }
    }
    // A download writes to the folder chosen for it; every other mode counts its downloads against
    // the download cache.
    const QString location =
        installMode == Core::InstallMode::Download ? GetDownloadLocation() : GetDownloadCacheLocation();
    if (sizeFilter) {
        if (sizeFilter->GetDownloadFolder() != location) {
            sizeFilter->SetDownloadFolder(location);
        }
        if (sizeFilter->GetInstallMode() != installMode) {
            sizeFilter->SetInstallMode(installMode);
        }
        // An existing filter keeps the graph, package data and cache paths it was built with;
        // nothing here replaces them.
        return;
    }
    sizeFilter = std::make_unique<SizeFilter>(graph, installMode, installerCachePath, unifiedPackagesCachePath,
                                              location, package ? package->GetLocation() : QString(),
                                              package ? package->GetLoadedContentManifests() : QList<QString>(),
                                              package ? package->GetManifest() : nullptr);
}

void Installer::ProcessPreRequisitesResults(const ExecutedPrerequisites& prerequisitesResults,
                                            PreRequisiteSequence preRequisiteSequence)
{
    // Released first because the processing ends in PrerequisitesChecked, and a listener may ask
    // for the next check from within that signal.
    ReleaseWorkerRequest();
    ProcessPreRequisitesResultsSync(prerequisitesResults, preRequisiteSequence);
}

// Ends the request without touching the result lists: they still hold what the last completed
// check put there.
void Installer::ProcessPreRequisitesCalledOff(PreRequisiteSequence preRequisiteSequence)
{
    ReleaseWorkerRequest();
    emit PrerequisitesCalledOff(preRequisiteSequence);
}

// Sorts the results of one sequence into the three lists and then announces them. The default
// filters call it directly, as their results come from no worker request and there is nothing to
// release.
void Installer::ProcessPreRequisitesResultsSync(const ExecutedPrerequisites& results, PreRequisiteSequence sequence)
{
    Log::LogInfo("ProcessPreRequisitesResults");
    if (sequence == PreRequisiteSequence::beforeInstall) {
        // Records that the check has taken place, not that it passed; critical results set it as
        // well.
        beforeInstallChecked = true;
    }
    // The lists hold one sequence at a time, so results of the previous one must go before the new
    // ones are sorted in.
    warningPrerequisites.clear();
    warningRetryPrerequisites.clear();
    criticalPrerequisites.clear();

    QList<PreRequisiteResult> entries = results.values();
    if (sequence == PreRequisiteSequence::afterComponentSelection) {
        // The workers' results are joined by the after-loading ones whose components are selected
        // by now. A result found in both is shown once, thanks to AppendOnce.
        entries.append(GetPostponedComponentsPrerequisites());
    } else if (sequence == PreRequisiteSequence::afterLoading) {
        // Only copies are set aside; the same entries still go through the sorting below.
        FillPostponedComponentsPrerequisites(entries);
    }
    for (const PreRequisiteResult& entry : entries) {
        if (IsPassResult(entry)) {
            continue;
        }
        switch (entry.GetId().GetType()) {
        case PreRequisiteType::warning:
            AppendOnce(warningPrerequisites, entry);
            break;
        case PreRequisiteType::warningRetry:
            AppendOnce(warningRetryPrerequisites, entry);
            break;
        // A type that is neither of the two warnings is treated as critical, so an unexpected one
        // is not played down.
        default:
            AppendOnce(criticalPrerequisites, entry);
            break;
        }
    }
    emit PrerequisitesChecked(sequence);
}

// Sets aside the failed results that do not concern the product node itself. With no active
// product there is nothing to compare with, and every failed result is kept.
void Installer::FillPostponedComponentsPrerequisites(const QList<PreRequisiteResult>& results)
{
    postponedComponentsPrerequisites.clear();
    const ObjectIndex product = activeProduct ? ObjectIndex(activeProduct->GetIndex()) : ObjectIndex();
    for (const PreRequisiteResult& result : results) {
        if (IsPassResult(result) || (activeProduct && ConcernsNode(result, product))) {
            continue;
        }
        AppendOnce(postponedComponentsPrerequisites, result);
    }
}

// The selection state is read through the node pointers at the time of the call, so the same
// stored list can give another answer after the user changes the selection. A result naming two
// nodes with the states 0 and 1 is returned. The nodes must still exist, so the list must not be
// used after their graph is gone.
QList<PreRequisiteResult> Installer::GetPostponedComponentsPrerequisites() const
{
    QList<PreRequisiteResult> selected;
    std::copy_if(postponedComponentsPrerequisites.cbegin(), postponedComponentsPrerequisites.cend(),
                 std::back_inserter(selected), ConcernsSelectedNode);
    return selected;
}

// The cases have to match those in ProcessPreRequisitesResultsSync: a type sorted into the
// critical list there must be looked up in it here.
const QList<PreRequisiteResult>& Installer::PrerequisitesOfType(PreRequisiteType type) const
{
    switch (type) {
    case PreRequisiteType::warning:
        return warningPrerequisites;
    case PreRequisiteType::warningRetry:
        return warningRetryPrerequisites;
    default:
        return criticalPrerequisites;
    }
}

// A reference to the member itself: the next processed sequence changes its content, so a caller
// that needs the results longer has to copy them.
const QList<PreRequisiteResult>& Installer::GetCriticalPrerequisites() const
{
    return criticalPrerequisites;
}

const QList<PreRequisiteResult>& Installer::GetWarningPrerequisites() const
{
    return warningPrerequisites;
}

const QList<PreRequisiteResult>& Installer::GetWarningRetryPrerequisites() const
{
    return warningRetryPrerequisites;
}

// Returns a copy with only those results that name the product's own node; without an active
// product it is empty.
QList<PreRequisiteResult> Installer::GetPrerequisitesForActiveProduct(PreRequisiteType type) const
{
    QList<PreRequisiteResult> concerning;
    if (!activeProduct) {
        return concerning;
    }
    const ObjectIndex product(activeProduct->GetIndex());
    const QList<PreRequisiteResult>& list = PrerequisitesOfType(type);
    std::copy_if(list.cbegin(), list.cend(), std::back_inserter(concerning),
                 [&product](const PreRequisiteResult& result) { return ConcernsNode(result, product); });
    return concerning;
}

// After loading, only the product's own failures count. A failure of an unselected component is
// held back until the check after the selection, from which point the whole list is returned.
QList<PreRequisiteResult> Installer::GetPrerequisitesForSequence(PreRequisiteSequence sequence,
                                                                 PreRequisiteType type) const
{
    if (sequence == PreRequisiteSequence::afterLoading) {
        return GetPrerequisitesForActiveProduct(type);
    }
    return PrerequisitesOfType(type);
}

} // namespace ZolvaInstaller::InstallClient
