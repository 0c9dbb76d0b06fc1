#pragma once

#include "metavariables/i_searcher.h"

#include <QMap>
#include <QStandardPaths>

namespace ZolvaInstaller::MetaVariables {

// The user's standard folders (UserHome, LocalApplicationData,
// ApplicationCache, Desktop, Documents, Downloads) as Qt locates them, the
// temporary folder (TempFolder) and the effective user's home
// (EffectiveUserHome). Each read computes the value anew.
class StandardLocationSearcher final : public ISearcher {
public:
    explicit StandardLocationSearcher(MetaVariablesManager* manager);

    // The requested name with its folder; empty for a name it does not know.
    QHash<QString, QVariant> Execute(const QString& name) override;
    bool FindsLiteralValues() const override { return true; }

private:
    QMap<QString, QStandardPaths::StandardLocation> locations;
};

// The home folder of the user the program runs as. When SUDO_USER is set
// (the program was started through sudo, where HOME may still name the
// calling user's home), the password database's home of the real user;
// otherwise, or when the database has none, HOME; when HOME is not set
// either, the password database's home; empty only when none is known.
QString GetEffectiveUserHomeDir();

} // namespace ZolvaInstaller::MetaVariables
