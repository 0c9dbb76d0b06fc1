#pragma once

#include "core/version.h"
#include "datamodel/indexed_list.h"
#include "datamodel/manifest.h"
#include "datamodel/manifest_reference.h"
#include "datamodel/package/unified_package_manifest.h"
#include "datamodel/payload/payload.h"

#include <QList>
#include <QString>

#include <memory>

namespace ZolvaInstaller::DataModel {

// The unified packages of a product with their payload files, and further
// content documents to include.
class ContentManifest : public Manifest {
public:
    ContentManifest() { SetType(ManifestType::contentmanifest); }

    // The version setters throw the version parser's
    // Core::LogicErrorException; the old version stays.
    void SetManifestVersion(const QString& version);
    void SetMinimalStowkeeperVersion(const QString& version);
    // Refuses a second payload with the same file name.
    void PushBackPayload(Payload payload);
    // Refuses a second include with the same id, an equal version and the
    // same type.
    void PushBackInclude(std::shared_ptr<ManifestReference> reference);
    // Refuses a second package with the same id and an equal version.
    void PushBackPackage(std::shared_ptr<UnifiedPackageManifest> package);

    Core::Version GetManifestVersion() const { return manifestVersion; }
    Core::Version GetMinimalStowkeeperVersion() const { return minimalStowkeeperVersion; }
    QList<Payload> GetPayloads() const { return payloads.Items(); }
    QList<std::shared_ptr<ManifestReference>> GetIncludes() const { return includes.Items(); }
    QList<std::shared_ptr<UnifiedPackageManifest>> GetPackages() const { return packages.Items(); }

private:
    Core::Version manifestVersion;
    Core::Version minimalStowkeeperVersion;
    IndexedList<Payload, ListKey::FileName> payloads;
    IndexedList<std::shared_ptr<ManifestReference>, ListKey::WithVersion<ListKey::Id, ListKey::Type>> includes;
    IndexedList<std::shared_ptr<UnifiedPackageManifest>, ListKey::WithVersion<ListKey::Id>> packages;
};

} // namespace ZolvaInstaller::DataModel
