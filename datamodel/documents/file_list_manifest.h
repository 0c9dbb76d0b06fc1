#pragma once

#include "datamodel/documents/file.h"
#include "datamodel/manifest.h"

#include <QList>
#include <QMap>
#include <QString>

namespace ZolvaInstaller::DataModel {

// The files of a unified-package archive with their checksums, and the text
// substitutions for folder names in their paths.
class FileListManifest : public Manifest {
public:
    FileListManifest() { SetType(ManifestType::filelistmanifest); }

    // Appends every file, repeats too.
    void AppendFile(const File& file) { files.append(file); }
    // Readers replace each key found in a file name by its value. Inserts
    // unless the key is present; a repeated key keeps its first value and is
    // logged as a warning.
    void InsertFolderMapping(const QString& key, const QString& value);

    QList<File> GetFiles() const { return files; }
    QMap<QString, QString> GetFolderMapping() const { return folderMapping; }

private:
    QList<File> files;
    QMap<QString, QString> folderMapping;
};

} // namespace ZolvaInstaller::DataModel
