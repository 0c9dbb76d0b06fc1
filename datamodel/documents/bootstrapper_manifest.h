#pragma once

#include "core/version.h"
#include "datamodel/display/display.h"
#include "datamodel/documents/startup_product.h"
#include "datamodel/indexed_list.h"
#include "datamodel/manifest.h"
#include "datamodel/manifest_reference.h"
#include "datamodel/payload/payload.h"
#include "datamodel/prerequisites/prerequisites_base.h"

#include <QList>
#include <QString>

#include <memory>

namespace ZolvaInstaller::DataModel {

// The document that comes with an installer update: the lowest installer
// and back-end versions it needs, how to present it, what it includes and
// carries, and its prerequisites. Deleted through its own type or
// PreRequisitesBase.
class BootstrapperManifest : public Manifest, public PreRequisitesBase {
public:
    BootstrapperManifest() { SetType(ManifestType::bootstrapper); }
    ~BootstrapperManifest() override = default;

    // The version setters throw the version parser's
    // Core::LogicErrorException; the old version stays.
    void SetManifestVersion(const QString& version);
    void SetMinimalInstallerVersion(const QString& version);
    void SetMinimalStowkeeperVersion(const QString& version);
    void SetLogFolderPrefix(const QString& prefix) { logFolderPrefix = prefix; }
    void SetAdminRightsRequired(const bool& required) { adminRightsRequired = required; }
    void SetStartupProduct(const StartupProduct& product) { startupProduct = product; }
    void SetDisplay(const Display& display) { this->display = display; }
    // Refuses a second include with the same id and an equal version.
    void PushBackInclude(std::shared_ptr<ManifestReference> reference);
    // Refuses a second payload with the same file name.
    void PushBackPayload(const Payload& payload);
    // The installer and back-end self-descriptions it carries, held through
    // their Manifest part; appended without a check.
    void AppendPackage(std::shared_ptr<Manifest> package) { packages.append(std::move(package)); }

    Core::Version GetManifestVersion() const { return manifestVersion; }
    Core::Version GetMinimalInstallerVersion() const { return minimalInstallerVersion; }
    Core::Version GetMinimalStowkeeperVersion() const { return minimalStowkeeperVersion; }
    QString GetLogFolderPrefix() const { return logFolderPrefix; }
    bool GetAdminRightsRequired() const { return adminRightsRequired; }
    StartupProduct GetStartupProduct() const { return startupProduct; }
    Display GetDisplay() const { return display; }
    QList<std::shared_ptr<ManifestReference>> GetIncludes() const { return includes.Items(); }
    QList<std::shared_ptr<Manifest>> GetPackages() const { return packages; }
    QList<Payload> GetPayloads() const { return payloads.Items(); }

private:
    Core::Version manifestVersion;
    Core::Version minimalInstallerVersion;
    Core::Version minimalStowkeeperVersion;
    QString logFolderPrefix;
    bool adminRightsRequired = false;
    Display display;
    IndexedList<std::shared_ptr<ManifestReference>, ListKey::WithVersion<ListKey::Id>> includes;
    QList<std::shared_ptr<Manifest>> packages;
    StartupProduct startupProduct;
    IndexedList<Payload, ListKey::FileName> payloads;
};

} // namespace ZolvaInstaller::DataModel
