#pragma once

#include "datamodel/payload/check_sum.h"
#include "stowkeeper/installunits/i_install_unit.h"

#include <QList>
#include <QString>

#include <memory>

namespace ZolvaInstaller::InstallUnits {

// Installs a zip or tgz payload by extracting all of it into the target
// folder (the "INSTALLDIR" parameter, else the unit's installation folder)
// and records the extracted paths in the list file ("FILE_LIST_CACHE"), and
// beside it what each target holds (installed_entries_p.h).
//
// Install extracts everything. A failed extraction leaves the target as it
// was: what it created is deleted and what it replaced is put back. Repair
// extracts only the entries that are missing or differ from what the
// installation put there, each beside its target and then renamed into
// place; intact files are not touched (without the record of an earlier
// version's installation it installs again). Uninstall on the unit that
// installed undoes that installation the same way (and does nothing after an
// Install that failed); any other Uninstall deletes the listed entries that
// lie below the installation folder, except those another package's list
// names, then the list file. A list that names nothing below the folder
// belongs to another installation and fails the removal.
class ArchiveInstallUnit : public IInstallUnit {
public:
    ArchiveInstallUnit(const QString& archivePath, const QList<DataModel::CheckSum>& checksums,
                       const QString& installationFolder);
    ~ArchiveInstallUnit() override;
    ArchiveInstallUnit(const ArchiveInstallUnit&) = delete;
    ArchiveInstallUnit& operator=(const ArchiveInstallUnit&) = delete;

    void Install(const QMap<QString, QString>& parameters) override;
    void Repair(const QMap<QString, QString>& parameters) override;
    void Uninstall(const QMap<QString, QString>& parameters) override;

    class ArchiveUnitImpl;

private:
    std::unique_ptr<ArchiveUnitImpl> impl;
};

} // namespace ZolvaInstaller::InstallUnits
