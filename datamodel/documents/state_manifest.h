#pragma once

#include "core/version.h"
#include "datamodel/documents/package_state.h"
#include "datamodel/indexed_list.h"
#include "datamodel/manifest.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

namespace ZolvaInstaller::DataModel {

// What is installed of a product: when it was installed and last modified,
// the settings the installation used, and the state of each package.
class StateManifest : public Manifest {
public:
    StateManifest() { SetType(ManifestType::statemanifest); }

    // Throws the version parser's Core::LogicErrorException; the old version
    // stays.
    void SetManifestVersion(const QString& version);
    // ISO 8601 date-times. Throw Core::LogicErrorException "Incorrect install
    // date: " ("Incorrect modify date: ") plus the text for anything else;
    // the earlier date stays.
    void SetInstallDate(const QString& date);
    void SetModifyDate(const QString& date);
    // Adds the setting unless the name (exact) is present; a repeated name is
    // logged as a warning and keeps its first value.
    void PushBackSetting(const QString& name, const QString& value);
    // Refuses a second state with the same id, an equal version and the same
    // language.
    void PushBackPackage(const PackageState& package);

    Core::Version GetManifestVersion() const { return manifestVersion; }
    QDateTime GetInstallDate() const { return installDate; }
    QDateTime GetModifyDate() const { return modifyDate; }
    // ISO 8601 text, empty for a date never set.
    QString GetInstallDateString() const;
    QString GetModifyDateString() const;
    QHash<QString, QString> GetSettings() const { return settings; }
    QList<PackageState> GetPackages() const { return packages.Items(); }

private:
    Core::Version manifestVersion;
    QDateTime installDate;
    QDateTime modifyDate;
    QHash<QString, QString> settings;
    IndexedList<PackageState, ListKey::WithVersion<ListKey::Id, ListKey::Language>> packages;
};

} // namespace ZolvaInstaller::DataModel
