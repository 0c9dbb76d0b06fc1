#pragma once

#include "core/version.h"
#include "datamodel/indexed_list.h"
#include "datamodel/manifest.h"
#include "datamodel/manifest_reference.h"

#include <QList>
#include <QString>

#include <memory>

namespace ZolvaInstaller::DataModel {

// A channel: the product packages published on it and further documents to
// include.
class ChannelManifest : public Manifest {
public:
    ChannelManifest() { SetType(ManifestType::channelmanifest); }

    // Throws the version parser's Core::LogicErrorException; the old version
    // stays.
    void SetManifestVersion(const QString& version);
    // Both refuse a second entry with the same id and an equal version, of
    // any type.
    void PushBackInclude(std::shared_ptr<ManifestReference> reference);
    void PushBackPackage(std::shared_ptr<ManifestReference> reference);

    Core::Version GetManifestVersion() const { return manifestVersion; }
    QList<std::shared_ptr<ManifestReference>> GetIncludes() const { return includes.Items(); }
    QList<std::shared_ptr<ManifestReference>> GetPackages() const { return packages.Items(); }

private:
    Core::Version manifestVersion;
    IndexedList<std::shared_ptr<ManifestReference>, ListKey::WithVersion<ListKey::Id>> includes;
    IndexedList<std::shared_ptr<ManifestReference>, ListKey::WithVersion<ListKey::Id>> packages;
};

} // namespace ZolvaInstaller::DataModel
