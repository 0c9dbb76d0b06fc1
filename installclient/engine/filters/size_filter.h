#pragma once

#include "core/core_enums.h"
#include "datamodel/datamodel_enums.h"
#include "datamodel/payload/check_sum.h"
#include "installclient/engine/component_graph.h"
#include "installclient/engine/filters/base_filter.h"
#include "installclient/package/payload_copies_ahead.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <vector>

namespace ZolvaInstaller::DataModel {
class PackageManifest;
class UnifiedPackageManifest;
} // namespace ZolvaInstaller::DataModel

namespace ZolvaInstaller::InstallClient {

// Works out the bytes a run needs: per node the payload bytes still to
// download and the bytes added to disk (alone and with the selected nodes
// below it, each counted once), the graph's two totals, and on request the
// bytes required per folder. A node's own sizes (and the file lookups behind
// them) are computed once for the life of the filter; a rerun after a
// selection change only adds up again. Changing the mode or the download
// folder through the setters forgets what was counted.
class SizeFilter final : public BaseFilter {
public:
    SizeFilter(ComponentGraph* graph, Core::InstallMode mode, const QString& installerCacheFolder,
               const QString& unifiedCacheFolder, const QString& downloadFolder, const QString& packageLocation,
               const QList<QString>& contentManifests, DataModel::PackageManifest* packageManifest);
    ~SizeFilter() override;

    void Execute() override;
    // Throws Core::CoreException (only when counting folders) for a folder
    // text that cannot be resolved through the node's variables.
    void Execute(ComponentGraph* target, bool countFolders);
    qint64 UpdateInstallerCacheSize(bool countFolders);
    // What a size stands for: one file, which takes whole blocks of its
    // folder's volume there (a small file one block), or a declared total
    // of files the manifest does not name.
    enum class Counted { oneFile, declaredTotal };
    void UpdateInstallationDirectoriesSizes(ComponentNode* node, const QString& folder, qint64 size, bool installation,
                                            bool countFolders, Counted counted);
    // Everything counted afresh with folder counting; the folder sizes.
    QHash<QString, qint64> GetInstallationDirectoriesSizes();

    // A new mode or download folder makes every node's own sizes count anew
    // (remove mode leaves out installation sizes; the download folder decides
    // what is still to download); a new mode also looks the bootstrapper up
    // again.
    void SetInstallMode(Core::InstallMode value);
    void SetDownloadFolder(const QString& folder);
    Core::InstallMode GetInstallMode() const { return mode; }
    QString GetDownloadFolder() const { return downloadFolder; }

    static constexpr qint64 logReservePerComponent = 2097152;
    // Room a run needs in the temporary folder besides the logs, and in the
    // cache database's folder.
    static constexpr qint64 temporaryFolderReserve = 2097152;
    static constexpr qint64 databaseFolderReserve = 2097152;

private:
    void ComputeOwnSizes(ComponentNode* node, bool countFolders);
    void AddManifestCopySizes(ComponentNode* node, const QString& folder, bool countFolders);
    // Adds to the node's installed size what an installation writes into
    // `folder` (not the installer cache), present there already or not.
    void AddInstalledSize(ComponentNode* node, const QString& folder, qint64 size) const;
    // Adds one size to the folder sizes as the node's state decides (or not
    // at all). Throws Core::CoreException for a folder that cannot be
    // resolved.
    void CountFolderSize(ComponentNode* node, const QString& folder, qint64 size, bool installation, Counted counted);
    // The block size of the volume `folder` (resolved) is or will be on;
    // looked up once a folder.
    qint64 BlockSizeOf(const QString& folder);
    // The folder text resolved through the node's variables. Throws
    // Core::CoreException for a text that cannot be resolved.
    QString ResolveFolder(ComponentNode* node, const QString& folder) const;
    // A zip, tgz or cup component whose manifest declares no installation
    // size still needs room for what it unpacks. Where its archive is at
    // hand (in the package, or kept from an earlier run) that is the files
    // its headers (and a cup's file list) name, each in whole blocks of its
    // folder's volume; an archive still to download counts its own bytes in
    // the installation folder. Counted for the folders only, the sizes shown
    // stay as declared. The walk notes each such archive; the count of all
    // of them follows it, reading the archives side by side.
    struct UndeclaredArchive {
        ComponentNode* node = nullptr;
        DataModel::ManifestType type{};
        QString objectId;
        QString name;    // the payload's file name
        QString archive; // where it is at hand; empty while still to download
        qint64 size = 0; // the payload's declared bytes
        QList<DataModel::CheckSum> checksums;
    };
    void CountUndeclaredInstallation(ComponentNode* node, const DataModel::UnifiedPackageManifest& manifest);
    // Whether the node's payloads at hand in the package are copied into
    // the download folder while the archives are counted (PayloadCopiesAhead):
    // for nodes the run installs.
    bool CopiesAhead(const ComponentNode* node) const;
    void CountUndeclaredArchives();
    void AddTotals(ComponentNode* node, ComponentGraph* target, qint64& logReserve) const;
    void UpdateBootstrapperSize();

    Core::InstallMode mode;
    QString installerCacheFolder;
    QString unifiedCacheFolder;
    QString downloadFolder;
    QString packageLocation;
    QSet<const ComponentNode*> countedNodes;
    QList<QString> contentManifests;
    DataModel::PackageManifest* packageManifest;
    QHash<QString, qint64> folderSizes;
    QHash<QString, qint64> blockSizes;
    std::vector<UndeclaredArchive> undeclaredArchives;
    std::vector<PayloadCopiesAhead::Request> copiesAhead;
    qint64 installerCacheSize = 0;
    qint64 bootstrapperSize = 0;
};

} // namespace ZolvaInstaller::InstallClient
