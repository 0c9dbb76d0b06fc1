#pragma once

#include "database/db/record.h"

namespace ZolvaInstaller::StowkeeperCommon::DB {

// A row of table install_dir: the directory's id and its path.
//
// The id column is unique, yet folders may come without an id. Such a folder
// is stored under its own cleaned path as the id (StoredId), so that each
// id-less folder has a row of its own and a registration names the folder it
// went to; a row read back whose id is its cleaned path is a folder without
// id again (an empty id). The file format stays as it was: rows of older
// runs, an id-less one stored under the empty id included, read as before.
class InstallDir : public Record {
public:
    InstallDir();
    // Reads the columns from a result row under the prefix.
    InstallDir(const QMap<QString, QVariant>& row, const QString& prefix);
    InstallDir(const QString& id, const QString& path, quint64 recordId);
    void CompleteFromRow() override;

    QString GetPath() const { return Get<QString>(QStringLiteral("path")); }
    // The value of the id column for this folder: its id, or its cleaned
    // path when it has none.
    QString GetStoredId() const;
    // The folder as a row stores it: the same, with the stored id.
    InstallDir ToStored() const;
};

} // namespace ZolvaInstaller::StowkeeperCommon::DB
