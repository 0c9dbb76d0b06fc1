#pragma once

#include "database/db/component.h"

namespace ZolvaInstaller::StowkeeperCommon::DB {

// A product: a row of table component whose type is always "product".
class Product : public Component {
public:
    Product();
    // Reads the columns from a result row under the prefix; the type stays
    // "product" whatever the row holds.
    Product(const QMap<QString, QVariant>& row, const QString& prefix);
    void CompleteFromRow() override;

    QString GetVersion() const { return Get<QString>(QStringLiteral("version")); }
    QString GetLanguage() const { return Get<QString>(QStringLiteral("language")); }
};

} // namespace ZolvaInstaller::StowkeeperCommon::DB
