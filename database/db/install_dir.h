#pragma once

#include "database/db/record.h"

namespace ZolvaInstaller::StowkeeperCommon::DB {

// A row of table install_dir: the directory's id and its path.
class InstallDir : public Record {
public:
    InstallDir();
    // Reads the columns from a result row under the prefix.
    InstallDir(const QMap<QString, QVariant>& row, const QString& prefix);
    InstallDir(const QString& id, const QString& path, quint64 recordId);

    QString GetPath() const { return Get<QString>(QStringLiteral("path")); }
};

} // namespace ZolvaInstaller::StowkeeperCommon::DB
