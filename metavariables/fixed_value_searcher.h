#pragma once

#include "metavariables/i_searcher.h"

namespace ZolvaInstaller::MetaVariables {

// Gives every one of its names the same fixed text, stored as given.
class FixedValueSearcher final : public ISearcher {
public:
    FixedValueSearcher(MetaVariablesManager* manager, const QList<QString>& ids, const QString& value);

    // The requested name mapped to the fixed text.
    QHash<QString, QVariant> Execute(const QString& name) override;

private:
    QString value;
};

} // namespace ZolvaInstaller::MetaVariables
