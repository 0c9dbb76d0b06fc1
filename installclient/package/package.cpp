/*
 * Turns a package folder into registered component nodes and builds product graphs over them.
 * LoadContent has to run first: it walks the included content manifests, and Register puts each
 * listed entry into the shared node pool and notes which manifest listed it. CreateProductGraph
 * then finds the root in that pool, builds its dependencies, pairs mutually exclusive nodes and,
 * with a file receiver, has the pre-download files received. The last two steps go over the whole
 * pool and skip nodes marked unreached.
 */
#include "installclient/package/package.h"

#include "core/core_constants.h"
#include "core/core_exception.h"
#include "core/log/log.h"
#include "core/utils/payload_integrity.h"
#include "datamodel/documents/content_manifest.h"
#include "datamodel/documents/package_manifest.h"
#include "datamodel/package/unified_package_manifest.h"
#include "datamodel/prerequisites/custom_prerequisite.h"
#include "installclient/engine/dependency_builder.h"
#include "installclient/engine/graph_state.h"
#include "installclient/package/contained_path.h"
#include "installclient/package/i_file_receiver.h"
#include "installclient/package/taken_along_file.h"
#include "metavariables/meta_variables_manager.h"

#include <QDir>
#include <QFileInfo>
#include <QMultiMap>
#include <QSet>
#include <QStringList>

#include <list>

namespace ZolvaInstaller::InstallClient {

using Core::Log;

namespace {

// Every failure of a loading level goes to the user-interface list before it
// is thrown on; a nested failure is listed by each level it passes.
template <class Step>
void RecordingFailures(Step&& step)
{
    try {
        step();
    } catch (const Core::CoreException& exception) {
        Log::LogUserInterfaceError(exception.GetReason());
        // Rethrown as it is, so a MalformedPackageException keeps its type. If the package
        // manifest includes A and A includes B, a failure in B is listed three times: by B's walk,
        // by A's and by LoadContent.
        throw;
    }
}

ManifestIntegrityData LocalOnly(const QString& path)
{
    ManifestIntegrityData integrity;
    integrity.manifestPath = path;
    return integrity;
}

void AppendOnce(QList<ComponentNode*>& nodes, ComponentNode* node)
{
    if (!nodes.contains(node)) {
        nodes.append(node);
    }
}

// The component's payloads other than its "preDownload" ones that its
// custom checks name in the package folder, as their program or as a
// parameter ("[Payload]/settings.ini"): checks that run from a folder the
// pre-download payloads were fetched into find them there too, taken along.
QList<DataModel::Payload> OtherPayloadsItsChecksName(const DataModel::UnifiedPackageManifest& manifest,
                                                     const QString& packageFolder)
{
    const QString payloadName = QString("[%1]").arg(Core::payloadVariableName);
    const QList<DataModel::Payload> payloads = manifest.GetPayloads();
    QList<DataModel::Payload> named;
    QSet<QString> seen;
    for (const DataModel::CustomPreRequisite& check : manifest.GetPreRequisites().GetCustomPreRequisites()) {
        QStringList texts = check.GetParameters();
        texts.prepend(check.GetFileName());
        // A copy, because the placeholder is replaced in it. With the folder /p,
        // "[Payload]/settings.ini" becomes "/p/settings.ini", which is then looked up among the
        // listed payloads; a text without the placeholder is passed over.
        for (QString text : std::as_const(texts)) {
            if (!text.contains(payloadName, Qt::CaseInsensitive)) {
                continue;
            }
            text.replace(payloadName, packageFolder, Qt::CaseInsensitive);
            const DataModel::Payload* payload = Core::Utils::ListedPayloadAt(packageFolder, payloads, text);
            if (payload && !payload->GetPreDownload() && !seen.contains(payload->GetFileName())) {
                seen.insert(payload->GetFileName());
                named.append(*payload);
            }
        }
    }
    return named;
}

} // namespace

Package::Package(const QString& packageManifestPath,
                 const std::shared_ptr<MetaVariables::MetaVariablesManager>& parentVariables)
    : packageVariables(std::make_shared<MetaVariables::MetaVariablesManager>(parentVariables)),
      packageManifest(std::make_unique<ManifestWrapper<DataModel::PackageManifest>>(LocalOnly(packageManifestPath))),
      nodePool(std::make_unique<NodePool>())
{
}

Package::Package(const QString& packageManifestPath, const QString& stateManifestPath,
                 const std::shared_ptr<MetaVariables::MetaVariablesManager>& parentVariables)
    : Package(packageManifestPath, parentVariables)
{
    SetStateManifest(stateManifestPath);
}

Package::~Package() = default;

void Package::LoadContent()
{
    Log::LogInfo(QString("Content recursive loading. Processing manifest: '%1'.").arg(packageManifest->GetFilePath()));
    RecordingFailures([this] {
        // Read inside the recorded step, so that a package manifest that cannot be loaded also
        // reaches the user-interface list.
        const QList<ContentInclude> includes =
            ContentIncludesOf(packageManifest->GetManifest()->GetIncludes(), GetLocation());
        QStringList chain;
        for (const ContentInclude& include : includes) {
            WalkContent(include, chain);
        }
    });
}

void Package::WalkContent(const ContentInclude& include, QStringList& chain)
{
    Log::LogInfo(QString("Content recursive loading. Processing manifest: '%1'.").arg(include.path));
    RecordingFailures([&] {
        const QString identity = FileIdentity(include.path);
        // Only the open chain is searched, so a manifest that two others include is no cycle and
        // is simply walked twice. With a chain of a, b, c and c including b, open is 1 and the
        // message ends in "b -> c -> b". Without this check such a cycle would recurse without
        // end.
        if (const qsizetype open = chain.indexOf(identity); open >= 0) {
            QStringList names;
            for (const QString& path : chain.mid(open)) {
                names.append(QFileInfo(path).fileName());
            }
            names.append(QFileInfo(identity).fileName());
            throw Core::CoreException(QString("Content Manifest JSON includes itself: %1.").arg(names.join(" -> ")));
        }
        auto known = verifiedContent.constFind(identity);
        if (known == verifiedContent.constEnd() || !known->StillMatches(include)) {
            // Taken before the read: if the file changes while it is being loaded, the stored
            // state no longer matches and the next walk reads it again.
            const FileState before = FileState::Of(include.path);
            // The holder lives only for this block; what is needed later is kept in the record. No
            // signature url or checksums are given, so FetchFiles asks the receiver for the
            // manifest alone.
            ManifestWrapper<DataModel::ContentManifest> holder(
                {include.path, include.url, include.checkSums, {}, {}, qint64(include.size), 0});
            holder.SetFileReceiver(fileReceiver);
            ContentRecord record = ContentRecordOf(*holder.GetManifest(), include.path);
            // Asked after GetManifest, which may have moved the path to a fetched copy.
            record.source = holder.GetFilePath();
            record.checkSums = include.checkSums;
            known = verifiedContent.insert(identity, {std::move(record), before, include.checkSums});
        }
        // A copy: walking the includes adds records, which may move this one.
        const ContentRecord record = known->record;
        chain.append(identity);
        for (const ContentInclude& child : record.includes) {
            WalkContent(child, chain);
        }
        chain.removeLast();
        // Comes after the children, so when an included manifest and its parent list the same
        // entry, the parent's registration is the one that remains.
        Register(record);
    });
}

void Package::Register(const ContentRecord& record)
{
    Log::LogInfo(QString("<LoadContent>: Processing packages of content manifest '%1' ").arg(record.objectId));
    for (const ContentEntry& entry : record.entries) {
        Log::LogInfo(QString("<LoadContent>: Unified packages search path is '%1'.").arg(record.folder));
        Log::LogInfo(QString("<LoadContent>: Append component '%1' with manifest path '%2'.")
                         .arg(entry.objectId, entry.integrity.manifestPath));
        ComponentNode* node = nodePool->NewIndexed(entry.index, entry.integrity, packageVariables, entry.sizes);
        // Done for each listing, also when the entry already has a node, so a second LoadContent
        // hands a changed receiver to nodes made earlier.
        node->SetFileReceiver(fileReceiver);
        registrations.insert(node, {record.path, record.source, record.checkSums, entry.index.language});
    }
}

std::unique_ptr<ComponentGraph> Package::CreateProductGraph(const QString& id, const Core::Version& version,
                                                            const QString& language)
{
    // A walk over the id and version, not FindObject: an unknown product
    // leaves no log line.
    ComponentNode* root = nullptr;
    nodePool->Traverse(id, version, [&](ComponentNode* node) {
        // Compares the language the entry was listed with, as kept by Register. A node without a
        // registration yields an empty language, and if several nodes match, the last one visited
        // becomes the root.
        if (registrations.value(node).language == language) {
            root = node;
        }
    });
    if (!root) {
        return nullptr;
    }
    Log::LogInfo(QString("Create product graph id '%1', version '%2', language '%3'.")
                     .arg(id, version.ToString(), language));
    emit ProductDataLoadingStarted();
    auto graph = std::make_unique<ComponentGraph>(root, nodePool.get());
    // Has to precede the pairing and the receiving, which go by the unreached marks. An exception
    // here destroys the graph on its way out.
    BuildDependenciesFrom(*graph, root);
    DumpGraphAsDot(graph.get(), QString());
    PairMutuallyExclusivePeers();
    if (fileReceiver && !ReceivePreDownloadFiles()) {
        return nullptr;
    }
    return graph;
}

void Package::PairMutuallyExclusivePeers()
{
    QMultiMap<QString, ComponentNode*> groups;
    nodePool->Traverse([&](ComponentNode* node) {
        if (node->unreached) {
            return;
        }
        const QString group = node->GetManifest()->GetMutuallyExclusiveGroup();
        if (group.isEmpty()) {
            return;
        }
        // Each node is paired in both directions with those of its group seen before it: for a, b,
        // c in one group, b pairs with a, then c with both, three pairs in all. The node is
        // inserted only afterwards, or it would be paired with itself.
        for (auto peer = groups.constFind(group); peer != groups.constEnd() && peer.key() == group; ++peer) {
            // The nodes outlive a single graph, so a later build can meet the same pairs again;
            // AppendOnce keeps them from piling up.
            AppendOnce((*peer)->mutuallyExclusiveNodes, node);
            AppendOnce(node->mutuallyExclusiveNodes, *peer);
        }
        groups.insert(group, node);
    });
}

// Collects the files of all reached nodes and receives them in one call at the end, so a file name
// that leaves its folder throws before that call. Copies already taken along stay where they are.
bool Package::ReceivePreDownloadFiles()
{
    std::list<FileReceiveInfo> files;
    bool folderRefused = false;
    RecordingFailures([&] {
        nodePool->Traverse([&](ComponentNode* node) {
            if (node->unreached) {
                return;
            }
            const QString packageFolder = node->GetManifestDir();
            QList<DataModel::Payload> listed;
            bool lacking = false;
            for (const DataModel::Payload& payload : node->GetManifest()->GetPayloads()) {
                if (!payload.GetPreDownload()) {
                    continue;
                }
                const std::optional<QString> path = JoinInsideFolder(packageFolder, payload.GetFileName());
                if (!path) {
                    throw Core::MalformedPackageException(
                        QString("<CreateProductGraph>: The pre-download file name '%1' of '%2' leaves its folder.")
                            .arg(payload.GetFileName(), node->GetObjectId()));
                }
                // Once one file is lacking, the rest are no longer checked on disk, but their
                // names still pass through the test above.
                lacking = lacking || !IsPresentAndAccepted(*path, payload.GetCheckSums());
                listed.append(payload);
            }
            // What the package lacks is fetched where the receiver says, the
            // package's own copies taken along, so that they lie together.
            const QString folder = lacking ? fileReceiver->FetchFolderFor(packageFolder) : packageFolder;
            if (folder.isEmpty()) {
                // Only this node is given up. The other nodes' files are still received below, but
                // the result is false and CreateProductGraph returns null.
                folderRefused = true;
                return;
            }
            // Set on each build, so a folder from an earlier one is cleared once the package holds
            // all these files itself.
            node->preDownloadFolder = folder == packageFolder ? QString() : folder;
            for (const DataModel::Payload& payload : listed) {
                const QString path = *JoinInsideFolder(folder, payload.GetFileName());
                if (folder != packageFolder) {
                    // QFile::copy makes no folders, so a name such as "bin/tool" needs its folder
                    // first.
                    QDir().mkpath(QFileInfo(path).absolutePath());
                    TakeAlong(*JoinInsideFolder(packageFolder, payload.GetFileName()), path, payload.GetCheckSums());
                }
                // Listed whether present or not. With a present and b missing, a is copied to the
                // fetch folder and both entries point there.
                files.push_back({path, payload.GetUrl(), payload.GetCheckSums(), payload.GetSize()});
            }
            // These are only copied, not added to the files to receive; one that is missing or
            // fails its check is left out without an error.
            if (folder != packageFolder) {
                for (const DataModel::Payload& payload :
                     OtherPayloadsItsChecksName(*node->GetManifest(), packageFolder)) {
                    const std::optional<QString> path = JoinInsideFolder(folder, payload.GetFileName());
                    if (path) {
                        QDir().mkpath(QFileInfo(*path).absolutePath());
                        TakeAlong(*JoinInsideFolder(packageFolder, payload.GetFileName()), *path,
                                  payload.GetCheckSums());
                    }
                }
            }
        });
    });
    Log::LogInfo("Dump for pre-download files:");
    for (const FileReceiveInfo& file : files) {
        Log::LogInfo(QString("'%1' -> '%2'").arg(file.url, file.localPath));
    }
    // ReceiveFiles stands first so that it runs even after a folder was refused.
    return fileReceiver->ReceiveFiles(files) && !folderRefused;
}

DataModel::PackageManifest* Package::GetManifest() const
{
    return packageManifest->GetManifest();
}

ObjectIndex Package::GetIndex() const
{
    const DataModel::PackageManifest* manifest = GetManifest();
    return {manifest->GetId(), manifest->GetVersion(), manifest->GetLanguage()};
}

QString Package::GetObjectId() const
{
    return GetManifest()->GetObjectId();
}

QList<std::shared_ptr<DataModel::UnifiedPackageManifest>> Package::GetPackages() const
{
    return GetManifest()->GetPackages();
}

QString Package::GetLocation() const
{
    // Known from the path alone, so this loads nothing and cannot fail on an unreadable manifest.
    return packageManifest->GetDirectory();
}

QStringList Package::GetLoadedContentManifests() const
{
    QStringList paths;
    QSet<QString> seen;
    // The map is ordered by node address, so the paths do not come in load order. A manifest
    // without entries, or whose entries were each listed again by a later one, does not appear.
    for (const Registration& registration : registrations) {
        if (!seen.contains(registration.contentManifest)) {
            seen.insert(registration.contentManifest);
            paths.append(registration.contentManifest);
        }
    }
    return paths;
}

QString Package::GetContentManifestPath(ComponentNode* node) const
{
    return registrations.value(node).contentManifest;
}

QString Package::GetContentManifestSource(const QString& path) const
{
    for (const Registration& registration : registrations) {
        if (registration.contentManifest == path) {
            return registration.contentManifestSource;
        }
    }
    return path;
}

QList<DataModel::CheckSum> Package::GetContentManifestCheckSums(const QString& path) const
{
    for (const Registration& registration : registrations) {
        if (registration.contentManifest == path) {
            return registration.contentManifestCheckSums;
        }
    }
    // An empty list stands for an unknown path as well as for a manifest listed without checksums;
    // the caller cannot tell them apart from the result.
    return {};
}

} // namespace ZolvaInstaller::InstallClient
