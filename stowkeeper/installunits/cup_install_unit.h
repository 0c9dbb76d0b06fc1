#pragma once

#include "datamodel/payload/check_sum.h"
#include "stowkeeper/installunits/i_install_unit.h"

#include <QList>
#include <QString>

#include <memory>

namespace ZolvaInstaller::MetaVariables {
class MetaVariablesManager;
}

namespace ZolvaInstaller::InstallUnits {

// Installs, repairs and removes a unified package that comes as one archive
// (manifest type "cup"). The archive carries a signed file list,
// "filelist.json" with "filelist.json.sig", naming every file with its
// checksums, and a folder mapping from the first part of a file's name to
// the folder it goes to. The parameter map is not read.
//
// Install and Repair extract only the files that are missing or differ at
// their targets. A name that is absolute, has an empty, "." or ".." part,
// does not start with a mapping key, or leads out of its mapped folder
// (through a link too) makes the package malformed before anything is
// written. A failing install leaves the folders as they were: what it created
// is deleted and what it replaced is put back. Uninstall on the unit that
// installed undoes that installation the same way (and does nothing after an
// Install that failed); any other Uninstall deletes the listed files, then
// the folders that became empty, down to the mapped folders.
//
// Names in the file list are resolved through the package variables. The
// file list comes out of the archive when it is there, else from the copy
// kept in the package's cache folder (the variable "UnifiedPackagesCache");
// it is read once per unit.
class CupInstallUnit : public IInstallUnit {
public:
    CupInstallUnit(const QString& payloadFolder, const QString& archiveFileName,
                   const QList<DataModel::CheckSum>& checksums,
                   std::shared_ptr<MetaVariables::MetaVariablesManager> variables);
    ~CupInstallUnit() override;
    CupInstallUnit(const CupInstallUnit&) = delete;
    CupInstallUnit& operator=(const CupInstallUnit&) = delete;

    void Install(const QMap<QString, QString>& parameters) override;
    void Repair(const QMap<QString, QString>& parameters) override;
    void Uninstall(const QMap<QString, QString>& parameters) override;

    class CupUnitImpl;

private:
    std::unique_ptr<CupUnitImpl> impl;
};

} // namespace ZolvaInstaller::InstallUnits
