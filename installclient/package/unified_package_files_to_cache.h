#pragma once

#include "datamodel/payload/check_sum.h"
#include "installclient/engine/component_graph.h"

#include <QDir>
#include <QList>
#include <QString>

namespace ZolvaInstaller::InstallClient {

// One file of a package's installer-cache copy.
struct CacheCopyEntry {
    QString source;
    QString target;
    // Manifests and signatures are compared by content, payloads by size.
    bool compareContent = true;
    // A file the package was read from: a copy without it is no package.
    bool required = false;
    // A manifest: its copy takes the target's name only once it passes
    // these checksums (when the package lists any) and the signature file
    // of the entry that follows it, copied with it: what the package's
    // folder holds by then may not be what was checked.
    bool manifest = false;
    QList<DataModel::CheckSum> checkSums = {};
    // The signature file of the manifest of the entry before it.
    bool signature = false;
};

// Appends a manifest checked so (see above) and, when it lies in the
// package, its signature file, as AppendCacheCopy does; true when the
// manifest is appended.
bool AppendManifestCacheCopy(QList<CacheCopyEntry>& list, const QDir& sourceFolder, const QDir& targetFolder,
                             const QString& inPackage, const QString& source,
                             const QList<DataModel::CheckSum>& checkSums, bool signatureRequired);

// Appends `source` to the list with its place below the target folder, when
// the source lies below the source folder; a file outside is skipped with a
// warning. True when appended.
bool AppendCacheCopy(QList<CacheCopyEntry>& list, const QDir& sourceFolder, const QDir& targetFolder,
                     const QString& source, bool compareContent, bool required = false);
// The same for a file whose place in the package is `inPackage` and whose
// bytes lie at `source` (a copy fetched for it elsewhere).
bool AppendCacheCopy(QList<CacheCopyEntry>& list, const QDir& sourceFolder, const QDir& targetFolder,
                     const QString& inPackage, const QString& source, bool compareContent, bool required);

// Collects the files of one node for the copy: its manifest and signature
// and the payloads its manifest marks for caching. Never throws: a manifest
// that cannot be read is skipped with a warning (what was appended stays).
struct UnifiedPackageFilesToCache {
    QList<CacheCopyEntry>* list;
    QDir sourceFolder;
    QDir targetFolder;

    void operator()(ComponentNode* node) const;
};

} // namespace ZolvaInstaller::InstallClient
