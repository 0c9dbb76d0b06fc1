/*
 * Loads a content manifest and, recursively, the content manifests it includes, into one flat list
 * with the root first. A private loader carries the state of one run: the result, the chain of
 * files still being loaded, which reveals cycles, and the set of finished files, which prevents
 * loading a file twice.
 */
#include "manifestloader/content_manifest_tree.h"

#include "datamodel/documents/content_manifest.h"
#include "manifestloader/content_manifest_converters.h"
#include "manifestloader/manifest_schema_exception.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QStringList>

namespace ZolvaInstaller {

namespace {

using DataModel::ContentManifest;

// The file's identity: links resolved, so that two names of one file are
// one manifest.
QString Identity(const QString& path)
{
    // Qt returns an empty canonical path for a file that does not exist. The cleaned absolute path
    // then stands in, so the missing file is reported by the load itself and not here.
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

class TreeLoading {
public:
    QList<std::shared_ptr<ContentManifest>> loaded;

    void Load(const QString& path, const QList<DataModel::CheckSum>& checksums)
    {
        const QString identity = Identity(path);
        // Checked before anything is read, or a cycle would recurse without end. With root.json,
        // a.json and b.json open and b.json including a.json, `open` is 1, the chain is cut to
        // a.json, b.json, and a.json is appended: "a.json -> b.json -> a.json".
        if (const qsizetype open = openIdentities.indexOf(identity); open >= 0) {
            QStringList chain = openNames.mid(open);
            chain.append(QFileInfo(path).fileName());
            throw ManifestSchemaException(
                QString("Content Manifest JSON includes itself: %1.").arg(chain.join(" -> ")));
        }
        // Two branches may share an include: if a.json and b.json both name c.json, the second
        // visit ends here.
        if (done.contains(identity)) {
            return;
        }
        std::shared_ptr<ContentManifest> manifest =
            ManifestFileLoading::FromFileChecked<ContentManifest>(path, checksums);
        // Appended before its includes are visited, which puts a parent ahead of what it alone
        // brings in.
        loaded.append(manifest);
        openIdentities.append(identity);
        openNames.append(QFileInfo(path).fileName());
        // Names are resolved against the including file's folder, not the root's.
        const QDir folder = QFileInfo(path).dir();
        for (const std::shared_ptr<DataModel::ManifestReference>& include : manifest->GetIncludes()) {
            if (include->GetType() != DataModel::ManifestType::contentmanifest) {
                continue;
            }
            const QList<DataModel::Payload> payloads = include->GetPayloads();
            if (payloads.isEmpty()) {
                throw ManifestSchemaException(
                    QString("Content Manifest reference '%1' names no file.").arg(include->GetId()));
            }
            // The payload converter admits only names that stay inside the
            // folder they are joined to.
            Load(folder.filePath(payloads.first().GetFileName()), payloads.first().GetCheckSums());
        }
        // Both lists must shrink together, as an index in one is used in the other. When a load
        // throws they stay filled, which does no harm because the loader is discarded with the
        // failed run.
        openIdentities.removeLast();
        openNames.removeLast();
        done.insert(identity);
    }

private:
    // Parallel to `openNames`: identities for comparing, plain file names for the error text.
    QStringList openIdentities;
    QStringList openNames;
    QSet<QString> done;
};

} // namespace

QList<std::shared_ptr<ContentManifest>> ContentManifestTree::Load(const QString& path,
                                                                  const QList<DataModel::CheckSum>& checksums)
{
    // A fresh loader for each call, so nothing is remembered between runs.
    TreeLoading loading;
    loading.Load(path, checksums);
    return loading.loaded;
}

} // namespace ZolvaInstaller
