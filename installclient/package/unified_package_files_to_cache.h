#pragma once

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
};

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
