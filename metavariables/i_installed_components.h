#pragma once

#include "core/version_range.h"

#include <QList>
#include <QString>

namespace ZolvaInstaller::MetaVariables {

// Which installed components a lookup asks for. Empty texts and the
// any-version range (the default) do not narrow the lookup.
struct InstalledComponentQuery {
    // The component's id; always given.
    QString id;
    Core::VersionRange version;
    QString language;
    // The owning product.
    QString productId;
    Core::VersionRange productVersion;
    QString productLanguage;
};

// The installed components recorded in the installation cache database, as
// the installed-package searcher needs them. The meta-variables sit below the
// database, so the database side implements this and hands it in.
class IInstalledComponents {
public:
    // The installation folders of the installed components that match, one
    // per record, in the order the store returns them. Failures of the store
    // are thrown (Core::CoreException and its subclasses).
    virtual QList<QString> GetInstallFolders(const InstalledComponentQuery& query) = 0;

protected:
    ~IInstalledComponents() = default;
};

} // namespace ZolvaInstaller::MetaVariables
