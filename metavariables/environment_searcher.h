#pragma once

#include "metavariables/i_searcher.h"

namespace ZolvaInstaller::MetaVariables {

// Gives its names the value of one variable of the process environment, or
// a default value when that variable is not set. The texts are stored as
// given; references in them are resolved by whoever expands the variable.
class EnvironmentSearcher final : public ISearcher {
public:
    EnvironmentSearcher(MetaVariablesManager* manager, const QList<QString>& ids, const QString& environmentVariable,
                        const QString& defaultValue);

    // The requested name mapped to the environment variable's current value
    // (an empty value included) or to the default value.
    QHash<QString, QVariant> Execute(const QString& name) override;
    bool FindsLiteralValues() const override { return true; }

private:
    QString defaultValue;
    QString environmentVariable;
};

} // namespace ZolvaInstaller::MetaVariables
