#pragma once

#include "stowkeeper/sequence/base_sequence_step.h"

#include <QMap>
#include <QString>

#include <memory>

namespace ZolvaInstaller::InstallUnits {
class IInstallUnit;
}

namespace ZolvaInstaller::Stowkeeper::Sequence {

// The file-level work of the run's unified package: each step builds the
// install unit for the package's manifest type (zip and tgz: the archive
// unit over the first "zip" or "tgz" payload; cup: the cup unit over the
// first "cup" payload; exe: the executable unit with the step's program; any
// other type: none) and runs one of its operations.
//
// Failures to resolve names or to find the payload throw Core::CoreException
// with the message, or, in ignore-installation-errors mode, are logged as
// errors and the step succeeds without a unit; a failing unit operation is
// logged and ignored in that mode, and passes on unchanged otherwise.
class UnitStep : public BaseSequenceStep {
public:
    enum class Operation { Install, Uninstall, Repair };

    UnitStep(DataManager* dataManager, const QString& name, Operation operation);
    ~UnitStep() override;

protected:
    // Builds the unit and runs the operation; the unit built is left in
    // `unit` (empty when the package type has none or the step stopped
    // before building it).
    void ExecuteOperation();
    // The "FILE_LIST_CACHE" parameter of the archive unit: the list file of
    // the installation folder in the package's cache folder.
    QMap<QString, QString> ArchiveParameters() const;

    std::shared_ptr<InstallUnits::IInstallUnit> unit;

private:
    Operation operation;
};

// "InstallInstallUnit": installs; its rollback undoes the installation when
// the run's real action is Install.
class UnitInstallStep final : public UnitStep {
public:
    explicit UnitInstallStep(DataManager* dataManager);
    void Execute() override;
    void Rollback() override;
};

// "UninstallInstallUnit": removes; nothing to roll back.
class UnitRemoveStep final : public UnitStep {
public:
    explicit UnitRemoveStep(DataManager* dataManager);
    void Execute() override;
    void Rollback() override;
};

// "RepairInstallUnit": repairs; nothing to roll back.
class UnitRepairStep final : public UnitStep {
public:
    explicit UnitRepairStep(DataManager* dataManager);
    void Execute() override;
    void Rollback() override;
};

} // namespace ZolvaInstaller::Stowkeeper::Sequence
