#pragma once

#include "core/version.h"
#include "core/version_range.h"
#include "datamodel/ide/ide_plugin.h"

#include <QList>
#include <QString>

#include <type_traits>

namespace ZolvaInstaller::DataModel {

// Which versions of an IDE a package supports (`V`: a version or a version
// range) and which plug-ins (`P`) it integrates into it. Both lists keep
// manifest order and duplicates.
template <class V, class P> class IDEClient {
public:
    virtual ~IDEClient() = default;

    // Parses the text as `V` and appends it; the parser's
    // Core::LogicErrorException propagates.
    void PushBackSupportedVersion(const QString& version) { supportedVersions.append(V(version)); }
    // Xcode takes no plug-ins.
    void PushBackPackage(const P& package) requires(!std::is_same_v<P, IDEPlugin>) { packages.append(package); }

    QList<V> GetSupportedVersions() const { return supportedVersions; }
    QList<P> GetPackages() const { return packages; }

private:
    QList<V> supportedVersions;
    QList<P> packages;
};

} // namespace ZolvaInstaller::DataModel
