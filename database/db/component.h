#pragma once

#include "database/db/record.h"

namespace ZolvaInstaller::StowkeeperCommon::DB {

// A row of table component: id, version, language and type (the manifest
// type name; "product" for products).
class Component : public Record {
public:
    Component();
    // Reads the columns from a result row under the prefix.
    Component(const QMap<QString, QVariant>& row, const QString& prefix);

    QString GetType() const { return Get<QString>(QStringLiteral("type")); }
    QString GetVersion() const { return Get<QString>(QStringLiteral("version")); }
    QString GetLanguage() const { return Get<QString>(QStringLiteral("language")); }

    void SetVersion(const QString& version) { Set(QStringLiteral("version"), version); }
    void SetLanguage(const QString& language) { Set(QStringLiteral("language"), language); }
    void SetType(const QString& type) { Set(QStringLiteral("type"), type); }
};

} // namespace ZolvaInstaller::StowkeeperCommon::DB
