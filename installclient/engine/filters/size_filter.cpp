/*
 * Works out what a run downloads and what disk space it takes: for a component alone, for a
 * component with all it covers, for the whole graph and, on request, by folder. Execute walks the
 * graph, takes a node's own sizes from its manifest and from the files already on disk, keeps them
 * for later runs through countedNodes, and adds them to the totals by selection and installed
 * state. GetInstallationDirectoriesSizes drops the kept results and repeats the walk with folder
 * counting on, which also measures archives that declare no size. A changed mode or download
 * folder drops kept sizes too.
 */
#include "installclient/engine/filters/size_filter.h"

#include "core/core_constants.h"
#include "core/core_exception.h"
#include "core/io/file_queries.h"
#include "core/io/join_path.h"
#include "core/log/log.h"
#include "core/utils/checksum_verification.h"
#include "core/utils/saturating_add.h"
#include "core/utils/signature_check.h"
#include "datamodel/documents/package_manifest.h"
#include "datamodel/manifest_reference.h"
#include "datamodel/package/unified_package_manifest.h"
#include "installclient/engine/filters/unpacked_files.h"
#include "installclient/engine/graph_walk.h"
#include "installclient/package/payload_copies_ahead.h"
#include "metavariables/meta_variables_manager.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <bit>
#include <exception>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ZolvaInstaller::InstallClient {

using Core::Log;

namespace {

// The file is there with exactly this size; what cannot be inspected is
// not there.
bool Present(const QString& path, qint64 size)
{
    ++ThreadWalkCounters().fileLookups;
    const QFileInfo file(path);
    // Only the length is compared, nothing is read: a copy cut short at 300 of 500 bytes counts as
    // missing, and its full 500 bytes are planned again.
    return file.isFile() && file.size() == size;
}

// The sizes of a package file and its signature.
SignedFileSize SourceSizes(const QString& path)
{
    ThreadWalkCounters().fileLookups += 2;
    return SignedFileSize(path);
}

// A node that covers nothing: no manifest, or disabled.
bool Excluded(const ComponentNode* node)
{
    return !node || node->IsDisabled() || !node->GetManifest();
}

// The nodes a node covers, as bits over the run's dense node indices, with
// their number and the sums of the selected ones' sizes. Only the 64-bit
// words that hold a bit are kept, so a node that covers few nodes costs
// little whatever its index.
struct Covered {
    void Add(const ComponentNode& member)
    {
        // The count takes in unselected members as well, because it serves to find the child with
        // the largest set; the sums below it take selected members only.
        ++count;
        if (member.IsSelected()) {
            selectedDownload += member.downloadSize;
            selectedInstallation += member.installationSizeOwn;
            selectedInstalled += member.installedSizeOwn;
        }
    }

    // The key is the node index divided by 64 and the value holds bit index % 64, so the node with
    // index 70 is bit 6 of word 1.
    std::unordered_map<qsizetype, quint64> words;
    qint64 count = 0;
    qint64 selectedDownload = 0;
    qint64 selectedInstallation = 0;
    qint64 selectedInstalled = 0;
};

} // namespace

SizeFilter::SizeFilter(ComponentGraph* graph, Core::InstallMode mode, const QString& installerCacheFolder,
                       const QString& unifiedCacheFolder, const QString& downloadFolder, const QString& packageLocation,
                       const QList<QString>& contentManifests, DataModel::PackageManifest* packageManifest)
    : BaseFilter(graph), mode(mode), installerCacheFolder(installerCacheFolder), unifiedCacheFolder(unifiedCacheFolder),
      downloadFolder(downloadFolder), packageLocation(packageLocation), contentManifests(contentManifests),
      packageManifest(packageManifest)
{
    stepName = "SizeFilter";
}

SizeFilter::~SizeFilter() = default;

void SizeFilter::Execute()
{
    // Without folder counting, folderSizes stays as the last GetInstallationDirectoriesSizes left
    // it.
    Execute(graph, false);
}

// Own sizes depend on the mode (declared installation sizes are left out for Remove), so a real
// change forces them to be computed again. Setting the same mode keeps them and spares the file
// lookups.
void SizeFilter::SetInstallMode(Core::InstallMode value)
{
    if (value != mode) {
        mode = value;
        bootstrapperSize = 0;
        countedNodes.clear();
    }
}

void SizeFilter::SetDownloadFolder(const QString& folder)
{
    if (folder != downloadFolder) {
        downloadFolder = folder;
        // What is still to download or copy depends on the files found in the download folder, so
        // sizes computed for the old folder no longer hold.
        countedNodes.clear();
    }
}

void SizeFilter::Execute(ComponentGraph* target, bool countFolders)
{
    if (!target || !target->root) {
        return;
    }
    // Held until the method returns, as the walk, the folder counts and the closing totals all
    // read or write the graph.
    const auto hold = LockGraph(target);
    // Both lists are filled again by ComputeOwnSizes during this walk; entries left by a run that
    // ended early would otherwise be counted or copied a second time.
    undeclaredArchives.clear();
    copiesAhead.clear();
    target->downloadSize = 0;
    target->installationSize = 0;
    // The log gets a fixed share of ten components plus one for each component that is selected or
    // installed: with three of them the reserve is 13 times logReservePerComponent.
    qint64 logReserve = 10 * logReservePerComponent;

    // Post-order over the graph with an explicit stack; each node reached
    // is computed once per run and gets a dense index for its covered set.
    QHash<const ComponentNode*, int> indexOf; // -1: covers nothing
    // nodeAt, covered, finished and waitingParents run in parallel: enter appends one element to
    // each, so a node's index is valid in all four. nodeAt is the way back from a bit in a covered
    // set to its node.
    std::vector<ComponentNode*> nodeAt;
    std::vector<Covered> covered;
    std::vector<bool> finished;
    // How many parents of a node (through enabled edges) have not finished:
    // the last one to finish takes the node's set over or frees it. A parent
    // the walk never finishes (not reached, excluded) keeps it.
    std::vector<int> waitingParents;
    struct Frame {
        ComponentNode* node;
        qsizetype nextChild;
    };
    std::vector<Frame> stack;
    WalkCounters& counters = ThreadWalkCounters();

    // Gives a node its index before any child is looked at, so an edge leading back to it finds it
    // known and does not push it again. That is what ends the walk on a cycle.
    const auto enter = [&](ComponentNode* node) {
        ++counters.nodeVisits;
        if (indexOf.contains(node)) {
            return;
        }
        if (Excluded(node)) {
            // The -1 is remembered so that further parents skip the node at once and finish leaves
            // it out. Its children are not entered through it; they count only if another path
            // leads to them.
            indexOf.insert(node, -1);
            return;
        }
        indexOf.insert(node, int(nodeAt.size()));
        nodeAt.push_back(node);
        covered.emplace_back();
        finished.push_back(false);
        int parents = 0;
        for (const ComponentEdge& edge : node->parents) {
            if (edge.node && edge.data && edge.data->enabled && !edge.data->ignored) {
                ++parents;
            }
        }
        waitingParents.push_back(parents);
        // Without folder counting, a node's own sizes do not depend on its selection, so they
        // survive a changed selection and a repeated run costs no file lookups for nodes already
        // counted.
        if (!countedNodes.contains(node)) {
            ComputeOwnSizes(node, countFolders);
            countedNodes.insert(node);
        }
        // Runs for kept sizes too: the graph's totals start from zero each time and depend on the
        // present selection.
        AddTotals(node, target, logReserve);
        stack.push_back({node, 0});
    };
    // Adding up the children's sums would count a shared component once per path, so sets are
    // merged instead. Take a root with children A and B that both cover C. A finishes while B
    // still waits for C, so C's set is copied; B is the last parent and moves it. At the root, A's
    // set is the base, and B's set adds only B, because C's bit is already there.
    const auto finish = [&](ComponentNode* node) {
        const int index = indexOf.value(node);
        std::vector<int> children;
        int base = -1; // the child with the largest set is taken over whole
        for (const ComponentEdge& edge : node->children) {
            if (!edge.node || !edge.data || !edge.data->enabled || edge.data->ignored) {
                continue;
            }
            const int child = indexOf.value(edge.node, -1);
            if (child < 0) {
                continue; // covers nothing
            }
            // Lowered for unfinished children as well, before they are skipped, so that the number
            // stays that of the parents still to finish.
            --waitingParents[child];
            if (!finished[child]) {
                continue; // on the current path
            }
            children.push_back(child);
            // Starting from the largest set leaves the fewest bits to merge one by one.
            if (base < 0 || covered[child].count > covered[base].count) {
                base = child;
            }
        }
        Covered set;
        if (base >= 0) {
            // No other parent needs it: moved, not copied.
            set = waitingParents[base] <= 0 ? std::move(covered[base]) : covered[base];
        }
        for (const int child : children) {
            if (child == base) {
                continue;
            }
            for (const auto& [word, childBits] : covered[child].words) {
                quint64& bits = set.words[word];
                // Only members the set lacks are added, which keeps the sums free of duplicates:
                // with child bits 0110 and set bits 0011, added is 0100, and one node is looked up
                // and summed.
                quint64 added = childBits & ~bits;
                bits |= added;
                while (added) {
                    const ComponentNode* member = nodeAt[std::size_t(word) * 64 + std::countr_zero(added)];
                    // Clears the lowest set bit, the one countr_zero has just found, so the loop
                    // runs once per new member.
                    added &= added - 1;
                    set.Add(*member);
                }
            }
        }
        for (const int child : children) {
            if (waitingParents[child] <= 0) {
                covered[child] = Covered(); // its last parent is done with it
            }
        }
        // The node's own sizes count in its sums whether it is selected or
        // not; below it only selected nodes count.
        node->downloadSizeOwnPlusChildren = node->downloadSize + set.selectedDownload;
        node->installationSizeOwnPlusChildren = node->installationSizeOwn + set.selectedInstallation;
        node->installedSizeOwnPlusChildren = node->installedSizeOwn + set.selectedInstalled;
        // The node joins its own set after its sums were stored; doing so earlier would count a
        // selected node's sizes twice. Its parents then see it in the set and count its sizes if
        // it is selected.
        set.words[index / 64] |= quint64(1) << (index % 64);
        set.Add(*node);
        covered[index] = std::move(set);
        finished[index] = true;
        Log::LogInfo(QString("<SizeFilter> Component %1: downloadSize '%2', downloadSizeOwnPlusChildren '%3', "
                             "installationSizeOwn '%4', installationSizeOwnPlusChildren '%5'")
                         .arg(node->GetManifest()->GetObjectId())
                         .arg(node->downloadSize)
                         .arg(node->downloadSizeOwnPlusChildren)
                         .arg(node->installationSizeOwn)
                         .arg(node->installationSizeOwnPlusChildren));
    };

    // An excluded root leaves the stack empty, and the walk adds nothing to the totals.
    enter(target->root);
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.nextChild < frame.node->children.size()) {
            // The position is advanced before enter is called, because enter may push to the stack
            // and move its frames, after which `frame` must not be used. `edge` belongs to the
            // node's own list and is not touched by that.
            const ComponentEdge& edge = frame.node->children[frame.nextChild++];
            if (edge.node && edge.data && edge.data->enabled && !edge.data->ignored) {
                enter(edge.node);
            }
            continue;
        }
        // The node is copied out first, as pop_back ends the life of the frame that `frame` refers
        // to.
        ComponentNode* done = frame.node;
        stack.pop_back();
        finish(done);
    }

    if (countFolders) {
        // Has to follow the walk, which collects the archives and the payload copies this call
        // works on.
        CountUndeclaredArchives();
    }

    ComponentNode* root = target->root;
    if (root->IsSelected() || root->IsInstalled()) {
        // The installer cache belongs to the package as a whole and not to a component, so its
        // size joins the total here, once, and not in AddTotals.
        target->installationSize += UpdateInstallerCacheSize(countFolders);
        if (mode == Core::InstallMode::Download) {
            UpdateBootstrapperSize();
            target->downloadSize += bootstrapperSize;
        }
        // So is the download folder itself when the run makes it.
        if (countFolders && !downloadFolder.isEmpty() && root->metaVariables &&
            folderSizes.contains(ResolveFolder(root, downloadFolder)) &&
            !QFileInfo(ResolveFolder(root, downloadFolder)).isDir()) {
            CountFolderSize(root, downloadFolder, 1, true, Counted::oneFile);
        }
        const QString logFile = Log::GetLogFilePath(false);
        const QString logFolder = logFile.isEmpty() ? QString() : QFileInfo(logFile).absolutePath();
        if (countFolders && !logFolder.isEmpty()) {
            folderSizes[logFolder] += logReserve;
        }
    }
    Log::LogInfo(QString("<SizeFilter> Graph: downloadSize '%1', installationSize '%2'")
                     .arg(target->downloadSize)
                     .arg(target->installationSize));
}

// Downloads count for a selected node even if it is installed, but installation space counts only
// for one not yet installed. An installed node that is deselected gives its space back: a new
// component of 300 bytes and a deselected installed one of 100 leave a total of 200, which can
// also turn negative.
void SizeFilter::AddTotals(ComponentNode* node, ComponentGraph* target, qint64& logReserve) const
{
    if (node->IsSelected()) {
        logReserve += logReservePerComponent;
        target->downloadSize += node->downloadSize;
        if (!node->IsInstalled()) {
            target->installationSize += node->installationSizeOwn;
        }
    } else if (node->IsInstalled()) {
        logReserve += logReservePerComponent;
        target->installationSize -= node->installationSizeOwn;
    }
}

void SizeFilter::UpdateBootstrapperSize()
{
    // A size found once is kept until the mode changes; without a package manifest it stays 0.
    if (bootstrapperSize != 0 || !packageManifest) {
        return;
    }
    for (const std::shared_ptr<DataModel::ManifestReference>& include : packageManifest->GetIncludes()) {
        if (include && include->GetType() == DataModel::ManifestType::bootstrapper &&
            !include->GetPayloads().isEmpty()) {
            // Takes the first payload of a bootstrapper include. The loop goes on, so among
            // several such includes the last one decides.
            bootstrapperSize = include->GetPayloads().first().GetSize();
        }
    }
}

// Fills three sums from zero. downloadSize is what must still be fetched, installationSizeOwn what
// the run must still put on disk, and installedSizeOwn what the component holds afterwards,
// whatever is there already. The node must have a manifest, which enter ensures through Excluded.
// With countFolders set, the amounts are booked on their folders too.
void SizeFilter::ComputeOwnSizes(ComponentNode* node, bool countFolders)
{
    node->downloadSize = 0;
    node->installationSizeOwn = 0;
    node->installedSizeOwn = 0;
    const DataModel::UnifiedPackageManifest* manifest = node->GetManifest();
    // A removal puts nothing into the installation folders, so the declared sizes are left out;
    // the manifest and payload copies below are looked at in all modes.
    if (mode != Core::InstallMode::Remove) {
        UpdateInstallationDirectoriesSizes(node, QString("[%1]").arg(Core::installDirVariableName),
                                           manifest->GetInstallationDirectorySize(), true, countFolders,
                                           Counted::declaredTotal);
        AddInstalledSize(node, QString("[%1]").arg(Core::installDirVariableName),
                         manifest->GetInstallationDirectorySize());
        for (const DataModel::InstallationSize& additional : manifest->GetAdditionalDirectorySizes()) {
            UpdateInstallationDirectoriesSizes(node, additional.GetLocation(), additional.GetSize(), true, countFolders,
                                               Counted::declaredTotal);
            AddInstalledSize(node, additional.GetLocation(), additional.GetSize());
        }
        if (countFolders) {
            CountUndeclaredInstallation(node, *manifest);
        }
    }
    for (const QString& folder : {unifiedCacheFolder, downloadFolder}) {
        if (!folder.isEmpty()) {
            // Either folder may be unset, and a copy is then neither made nor counted there.
            AddManifestCopySizes(node, folder, countFolders);
        }
    }
    const QString objectId = manifest->GetObjectId();
    // The package's folder in the download folder is made with a record of
    // what the run puts there (Core::IO::CacheFolderRecord): one small file
    // more on that volume.
    if (countFolders && !downloadFolder.isEmpty() && node->IsSelected() && !node->IsInstalled() &&
        !QFileInfo(Core::IO::JoinPath(ResolveFolder(node, downloadFolder), objectId)).isDir()) {
        CountFolderSize(node, downloadFolder, 1, true, Counted::oneFile);
    }
    // A payload can count for two folders. With 500 bytes to be cached, both folders set, neither
    // of them the installer cache, and no copy in either, a payload in the package adds 1000 to
    // installationSizeOwn; one that is not adds 500 there and 500 to downloadSize.
    // installedSizeOwn grows by 1000 in both cases.
    for (const DataModel::Payload& payload : manifest->GetPayloads()) {
        const qint64 size = payload.GetSize();
        const QString name = payload.GetFileName();
        const bool inPackage = Present(Core::IO::JoinPath(node->GetPayloadDirPath(), name), size);
        const bool inUnifiedCache =
            !unifiedCacheFolder.isEmpty() && Present(Core::IO::JoinPath(unifiedCacheFolder, objectId, name), size);
        const bool inDownloadFolder =
            !downloadFolder.isEmpty() && Present(Core::IO::JoinPath(downloadFolder, objectId, name), size);
        if (payload.GetCache() && !unifiedCacheFolder.isEmpty() && !inUnifiedCache) {
            UpdateInstallationDirectoriesSizes(node, unifiedCacheFolder, size, true, countFolders, Counted::oneFile);
        }
        if (payload.GetCache()) {
            AddInstalledSize(node, unifiedCacheFolder, size);
        }
        // Once the run is over the payload lies in the download folder,
        // whether it was copied from the package, downloaded or kept there
        // from before: what is recorded does not depend on where it was.
        AddInstalledSize(node, downloadFolder, size);
        if (!inDownloadFolder) {
            // A payload in the package is copied there, not downloaded.
            UpdateInstallationDirectoriesSizes(node, downloadFolder, size, inPackage, countFolders, Counted::oneFile);
            if (inPackage && countFolders && CopiesAhead(node)) {
                // The copy is only noted here; CountUndeclaredArchives starts it once the walk is
                // over.
                copiesAhead.push_back({Core::IO::JoinPath(node->GetPayloadDirPath(), name),
                                       Core::IO::JoinPath(downloadFolder, objectId, name), size});
            }
        }
    }
}

// Collects archives for which the manifest gives no size at all, neither for the installation
// folder nor for additional ones; a declared size of any kind is taken at its word. It reads no
// archive itself, so that all of them can be read in parallel later.
void SizeFilter::CountUndeclaredInstallation(ComponentNode* node, const DataModel::UnifiedPackageManifest& manifest)
{
    const DataModel::ManifestType type = manifest.GetType();
    // Only what is added: space freed by a removal is not guessed.
    if (!node->IsSelected() || node->IsInstalled() || manifest.GetInstallationDirectorySize() > 0 ||
        !manifest.GetAdditionalDirectorySizes().isEmpty() ||
        (type != DataModel::ManifestType::zip && type != DataModel::ManifestType::tgz &&
         type != DataModel::ManifestType::cup)) {
        return;
    }
    const QString objectId = manifest.GetObjectId();
    for (const DataModel::Payload& payload : manifest.GetPayloads()) {
        UndeclaredArchive undeclared{node,
                                     type,
                                     objectId,
                                     payload.GetFileName(),
                                     {},
                                     std::max<qint64>(payload.GetSize(), 0),
                                     payload.GetCheckSums()};
        // The archive at hand before the run: in the package, or kept from
        // an earlier run.
        for (const QString& candidate :
             {Core::IO::JoinPath(node->GetPayloadDirPath(), undeclared.name),
              unifiedCacheFolder.isEmpty() ? QString()
                                           : Core::IO::JoinPath(unifiedCacheFolder, objectId, undeclared.name),
              downloadFolder.isEmpty() ? QString() : Core::IO::JoinPath(downloadFolder, objectId, undeclared.name)}) {
            // The first match wins, in the order package, unified cache, download folder. If none
            // fits, the path stays empty, which marks the archive as still to be downloaded.
            if (undeclared.archive.isEmpty() && !candidate.isEmpty() && Present(candidate, undeclared.size)) {
                undeclared.archive = candidate;
            }
        }
        undeclaredArchives.push_back(std::move(undeclared));
    }
}

void SizeFilter::CountUndeclaredArchives()
{
    const std::vector<UndeclaredArchive> archives = std::exchange(undeclaredArchives, {});
    const QString installationFolder = QString("[%1]").arg(Core::installDirVariableName);
    // The archives at hand are read side by side: inflating one large tgz
    // takes longer than everything else the check does. Meanwhile each is
    // checked against its checksum too, on a core of its own: the payload
    // check that follows the free disk space check finds the answer for the
    // unchanged file (VerifiedFiles) instead of hashing it while the first
    // back end waits. A file that fails here is checked and reported there.
    struct Read {
        UnpackedFiles unpacked;
        QString error;
        std::exception_ptr unexpected;
    };
    // Sized before any task starts and not resized after: each reading task writes to its own
    // element, so the tasks need no lock among themselves.
    std::vector<Read> reads(archives.size());
    {
        QThreadPool pool;
        // Keeps at least one thread, whatever idealThreadCount reports, so that the queued tasks
        // can run.
        pool.setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
        // The payloads the run copies from the package into the download
        // folder are copied meanwhile, without names until the check passed;
        // the check counts what they hold as placed.
        PayloadCopiesAhead& ahead = PayloadCopiesAhead::OfThisRun();
        ahead.Discard();
        for (const PayloadCopiesAhead::Request& request : std::exchange(copiesAhead, {})) {
            // The request is captured by value because the list it comes from is gone when the
            // loop ends, while the task may still be waiting for a thread.
            pool.start([&ahead, request] { ahead.Make(request); });
        }
        // A termination signal (or an abandoned run) calls off what the
        // count has not done yet: a task not started does nothing, a read or
        // a checksum check ends at its next block, and nothing after the
        // count is checked.
        const auto calledOff = [&ahead] { return ahead.CalledOff(); };
        for (std::size_t index = 0; index < archives.size(); ++index) {
            if (archives[index].archive.isEmpty()) {
                continue;
            }
            pool.start([&archive = archives[index], &read = reads[index], &installationFolder, &calledOff] {
                if (calledOff()) {
                    return;
                }
                // No exception may leave a pool task. An expected failure is kept as text and
                // leads to an estimate below; any other is carried over and thrown again on the
                // calling thread.
                try {
                    read.unpacked = ReadUnpackedFiles(archive.type, archive.archive, installationFolder, calledOff);
                } catch (const Core::CoreException& exception) {
                    read.error = exception.GetReason();
                } catch (...) {
                    read.unexpected = std::current_exception();
                }
            });
            if (!archives[index].checksums.isEmpty()) {
                pool.start([&archive = archives[index], &calledOff] {
                    if (!calledOff()) {
                        Core::Utils::VerifyFileChecksum(archive.archive, archive.checksums, calledOff);
                    }
                });
            }
        }
        // The tasks hold references to the archives, the reads and calledOff, so none may still
        // run when this block ends or the results are read.
        pool.waitForDone();
        if (calledOff()) {
            Log::LogInfo("<SizeFilter> The count of the archives is called off: the run ends before its "
                         "installation.");
            return;
        }
    }
    for (std::size_t index = 0; index < archives.size(); ++index) {
        const UndeclaredArchive& archive = archives[index];
        Read& read = reads[index];
        if (read.unexpected) {
            std::rethrow_exception(read.unexpected);
        }
        QString source = archive.archive;
        if (!source.isEmpty() && !read.error.isEmpty()) {
            // An archive that cannot be read is treated like one still to be downloaded: partial
            // results are dropped and the lower bound below applies.
            Log::LogWarning(QString("<SizeFilter> Cannot read what '%1' unpacks: %2").arg(source, read.error));
            read.unpacked = {};
            source.clear();
        }
        if (source.isEmpty()) {
            // Still to download: a zip or tgz archive unpacks all of itself
            // into the installation folder, which takes at least the
            // archive's own bytes there. Where a cup's files go its file
            // list tells, which is inside the archive.
            if (archive.type == DataModel::ManifestType::cup || archive.size == 0) {
                continue;
            }
            // Stands for a single file of the archive's size: an unread 700-byte zip is entered as
            // one file of 700 bytes in the installation folder.
            read.unpacked.sizesByFolder[installationFolder] = {archive.size};
        }
        for (auto folder = read.unpacked.sizesByFolder.cbegin(); folder != read.unpacked.sizesByFolder.cend();
             ++folder) {
            // Folder names may hold variables, so they are resolved with the variables of the
            // component the archive belongs to; the same name can mean different folders for two
            // components.
            const QString resolved = ResolveFolder(archive.node, folder.key());
            const qint64 blockSize = QStorageInfo(Core::IO::GetExistingDir(resolved)).blockSize();
            const qint64 least = BlocksTaken(folder.value(), blockSize);
            if (least <= 0) {
                continue;
            }
            Log::LogInfo(QString("<SizeFilter> Component %1 declares no installation size; at least %2 bytes "
                                 "(%3 files of '%4' in blocks of %5 bytes) are counted for '%6'")
                             .arg(archive.objectId)
                             .arg(least)
                             .arg(folder.value().size())
                             .arg(source.isEmpty() ? archive.name : source)
                             .arg(blockSize > 0 ? blockSize : 4096)
                             .arg(resolved));
            qint64& counted = folderSizes[resolved];
            counted = Core::Utils::SaturatingAdd(counted, least);
        }
    }
}

// The conditions match those under which a payload is newly placed: a selected component that is
// not installed, in a mode that installs. Otherwise the size is still counted, but nothing is
// copied early.
bool SizeFilter::CopiesAhead(const ComponentNode* node) const
{
    return !downloadFolder.isEmpty() && node->IsSelected() && !node->IsInstalled() &&
           (mode == Core::InstallMode::Install || mode == Core::InstallMode::Modify);
}

// Manifest and signature are looked up separately, so one missing file is counted alone. With 2000
// and 300 bytes and only the signature missing, installedSizeOwn grows by 2300 and
// installationSizeOwn by 300. For the installer cache, installedSizeOwn stays unchanged and the
// 300 go to installerCacheSize.
void SizeFilter::AddManifestCopySizes(ComponentNode* node, const QString& folder, bool countFolders)
{
    const QString copy = Core::IO::JoinPath(folder, node->GetManifest()->GetObjectId(), Core::manifestFileName);
    const SignedFileSize sizes = node->GetManifestSize();
    AddInstalledSize(node, folder, qint64(sizes.manifestSize + sizes.signatureSize));
    if (!Present(copy, qint64(sizes.manifestSize))) {
        UpdateInstallationDirectoriesSizes(node, folder, qint64(sizes.manifestSize), true, countFolders,
                                           Counted::oneFile);
    }
    if (!Present(Core::Utils::Signature::GetFileName(copy), qint64(sizes.signatureSize))) {
        UpdateInstallationDirectoriesSizes(node, folder, qint64(sizes.signatureSize), true, countFolders,
                                           Counted::oneFile);
    }
}

void SizeFilter::AddInstalledSize(ComponentNode* node, const QString& folder, qint64 size) const
{
    // The installer cache has a sum of its own, so its files are not charged to a component as
    // well. The names are compared as given, before variables are resolved.
    if (!folder.isEmpty() && folder != installerCacheFolder) {
        node->installedSizeOwn += size;
    }
}

// Books one amount: on installerCacheSize for installation into the installer cache, otherwise on
// the node, as installation or download. An unset folder or a size of 0 changes nothing and
// creates no folder entry.
void SizeFilter::UpdateInstallationDirectoriesSizes(ComponentNode* node, const QString& folder, qint64 size,
                                                    bool installation, bool countFolders, Counted counted)
{
    if (folder.isEmpty() || size == 0) {
        return;
    }
    const bool forInstallerCache = folder == installerCacheFolder;
    if (installation && forInstallerCache) {
        installerCacheSize += size;
    } else if (node) {
        (installation ? node->installationSizeOwn : node->downloadSize) += size;
    }
    if (countFolders) {
        CountFolderSize(node, folder, size, installation, counted);
    }
}

// Decides by the node's state what an amount means for its folder. A selected node adds it, except
// for installation space it already has; an installed, deselected one takes its installation space
// away; any other node changes nothing. The installer cache skips these tests and is added
// whatever the selection.
void SizeFilter::CountFolderSize(ComponentNode* node, const QString& folder, qint64 size, bool installation,
                                 Counted what)
{
    const bool forInstallerCache = folder == installerCacheFolder;
    qint64 counted = size;
    if (!forInstallerCache) {
        if (!node) {
            return;
        }
        if (node->IsSelected()) {
            if (installation && node->IsInstalled()) {
                return;
            }
        } else if (node->IsInstalled() && installation) {
            counted = -size; // the space is freed
        } else {
            return;
        }
    }
    const QString resolved = ResolveFolder(node, folder);
    if (what == Counted::oneFile) {
        // BlocksTaken gets the plain size and the sign is put back afterwards, so a freed file
        // takes away as much as placing it would add. A declared total is booked as it stands,
        // since it may cover many files.
        const qint64 blocks = BlocksTaken({size}, BlockSizeOf(resolved));
        counted = counted < 0 ? -blocks : blocks;
    }
    qint64& sum = folderSizes[resolved];
    sum = Core::Utils::SaturatingAdd(sum, counted);
}

// Expects a resolved folder name, which is also the key under which the answer is kept, so the
// volume is asked once per folder and not once per file.
qint64 SizeFilter::BlockSizeOf(const QString& folder)
{
    const auto known = blockSizes.constFind(folder);
    if (known != blockSizes.constEnd()) {
        return *known;
    }
    const qint64 blockSize = QStorageInfo(Core::IO::GetExistingDir(folder)).blockSize();
    blockSizes.insert(folder, blockSize);
    return blockSize;
}

QString SizeFilter::ResolveFolder(ComponentNode* node, const QString& folder) const
{
    if (!node || !node->metaVariables) {
        // Sizes are keyed by real paths, so a name that cannot be resolved ends the count. The
        // exception passes through the graph walk to the caller, whereas the pool traversal in
        // UpdateInstallerCacheSize catches it.
        throw Core::CoreException("Can't resolve installation path, because metavariables manager is nullptr.");
    }
    bool ok = false;
    const QString resolved = node->metaVariables->ResolveAllNames(folder, ok);
    if (!ok) {
        throw Core::CoreException(QString("Can't resolve installation path: %1").arg(folder));
    }
    return resolved;
}

qint64 SizeFilter::UpdateInstallerCacheSize(bool countFolders)
{
    // A sum other than 0 is reused, so later runs do not add the same files again.
    // GetInstallationDirectoriesSizes sets it to 0 to have the files counted once more, this time
    // with their folder.
    if (!graph || installerCacheSize != 0 || installerCacheFolder.isEmpty()) {
        return installerCacheSize;
    }
    const auto addCopy = [&](ComponentNode* node, const QString& source, const QString& copy) {
        const SignedFileSize sizes = SourceSizes(source);
        if (!Present(copy, qint64(sizes.manifestSize))) {
            UpdateInstallationDirectoriesSizes(node, installerCacheFolder, qint64(sizes.manifestSize), true,
                                               countFolders, Counted::oneFile);
        }
        if (!Present(Core::Utils::Signature::GetFileName(copy), qint64(sizes.signatureSize))) {
            UpdateInstallationDirectoriesSizes(node, installerCacheFolder, qint64(sizes.signatureSize), true,
                                               countFolders, Counted::oneFile);
        }
    };
    if (!packageLocation.isEmpty()) {
        addCopy(graph->root, Core::IO::JoinPath(packageLocation, Core::packageManifestFileName),
                Core::IO::JoinPath(installerCacheFolder, Core::packageManifestFileName));
        const QDir package(packageLocation);
        for (const QString& contentManifest : contentManifests) {
            // Content manifests keep their place relative to the package: /pkg/a/b.json from a
            // package in /pkg is looked for as a/b.json below the installer cache.
            addCopy(graph->root, contentManifest,
                    Core::IO::JoinPath(installerCacheFolder, package.relativeFilePath(contentManifest)));
        }
    }
    if (graph->pool) {
        // Goes through the pool and not along the edges, without asking for selection, because the
        // installer cache takes copies for unselected components too. Nodes without an offline
        // manifest are passed over.
        graph->pool->Traverse([&](ComponentNode* node) {
            // Caught inside the callback, so one node that cannot be counted is logged and the
            // traversal goes on with the next.
            try {
                const DataModel::UnifiedPackageManifest* manifest = node ? node->GetOfflineManifest() : nullptr;
                if (!manifest) {
                    return;
                }
                AddManifestCopySizes(node, installerCacheFolder, countFolders);
                for (const DataModel::Payload& payload : manifest->GetPayloads()) {
                    const QString copy =
                        Core::IO::JoinPath(installerCacheFolder, manifest->GetObjectId(), payload.GetFileName());
                    if (payload.GetCache() && !Present(copy, payload.GetSize())) {
                        UpdateInstallationDirectoriesSizes(node, installerCacheFolder, payload.GetSize(), true,
                                                           countFolders, Counted::oneFile);
                    }
                }
            } catch (const Core::CoreException& exception) {
                Log::LogInfo(QString("Skipping node for SizeFilter. Reason: %1").arg(exception.GetReason()));
            }
        });
    }
    return installerCacheSize;
}

// The three resets belong together. Folder amounts are booked only while own sizes are computed,
// so a node left in countedNodes would be missing from the result, and old folder sums would be
// added to. A sum in the result can be negative where a deselected component frees more than is
// placed.
QHash<QString, qint64> SizeFilter::GetInstallationDirectoriesSizes()
{
    installerCacheSize = 0;
    countedNodes.clear();
    folderSizes.clear();
    Execute(graph, true);
    return folderSizes;
}

} // namespace ZolvaInstaller::InstallClient
