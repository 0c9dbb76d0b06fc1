#pragma once

#include "core/version.h"
#include "datamodel/datamodel_enums.h"
#include "datamodel/indexed_list.h"
#include "datamodel/manifest.h"
#include "datamodel/manifest_reference.h"
#include "datamodel/package/unified_package_manifest.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>

namespace ZolvaInstaller::DataModel {

// The top document of a product: its product line, release kind, build and
// post dates, the unified packages it defines and the documents it includes.
class PackageManifest : public Manifest {
public:
    PackageManifest() { SetType(ManifestType::packagemanifest); }

    // The version setters throw the version parser's
    // Core::LogicErrorException; the old version stays.
    void SetManifestVersion(const QString& version);
    void SetMinimalInstallerVersion(const QString& version);
    // Free texts, stored as given.
    void SetProductDisplayVersion(const QString& version) { productDisplayVersion = version; }
    void SetProductLineId(const QString& id) { productLineId = id; }
    void SetProductLineVersion(const QString& version) { productLineVersion = version; }
    void SetProductLineName(const QString& name) { productLineName = name; }
    void SetProductRelease(const ReleaseType& release) { productRelease = release; }
    // ISO 8601 date-times. Throw Core::LogicErrorException "Incorrect build
    // date: " ("Incorrect post date: ") plus the text for anything else; the
    // earlier date stays.
    void SetBuildDate(const QString& date);
    void SetPostDate(const QString& date);
    // Appends every include, repeats too.
    void PushBackInclude(std::shared_ptr<ManifestReference> reference) { includes.append(std::move(reference)); }
    // Refuses a second package with the same id, an equal version and the
    // same language.
    void PushBackPackage(std::shared_ptr<UnifiedPackageManifest> package);

    Core::Version GetManifestVersion() const { return manifestVersion; }
    Core::Version GetMinimalInstallerVersion() const { return minimalInstallerVersion; }
    QString GetProductDisplayVersion() const { return productDisplayVersion; }
    QString GetProductLineId() const { return productLineId; }
    QString GetProductLineVersion() const { return productLineVersion; }
    QString GetProductLineName() const { return productLineName; }
    ReleaseType GetProductRelease() const { return productRelease; }
    QDateTime GetBuildDate() const { return buildDate; }
    QDateTime GetPostDate() const { return postDate; }
    // ISO 8601 text, empty for a date never set.
    QString GetBuildDateString() const;
    QString GetPostDateString() const;
    QList<std::shared_ptr<ManifestReference>> GetIncludes() const { return includes; }
    QList<std::shared_ptr<UnifiedPackageManifest>> GetPackages() const { return packages.Items(); }

private:
    Core::Version manifestVersion;
    Core::Version minimalInstallerVersion;
    QString productDisplayVersion;
    QString productLineId;
    QString productLineVersion;
    QString productLineName;
    ReleaseType productRelease = ReleaseType::gold;
    QDateTime buildDate;
    QDateTime postDate;
    QList<std::shared_ptr<ManifestReference>> includes;
    IndexedList<std::shared_ptr<UnifiedPackageManifest>, ListKey::WithVersion<ListKey::Id, ListKey::Language>> packages;
};

} // namespace ZolvaInstaller::DataModel
