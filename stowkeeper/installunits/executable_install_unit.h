#pragma once

#include "datamodel/actions/exit_codes.h"
#include "datamodel/payload/payload.h"
#include "stowkeeper/installunits/i_install_unit.h"

#include <QList>
#include <QString>

#include <memory>

namespace ZolvaInstaller::InstallUnits {

// Runs a package's own program and judges the outcome by its exit code.
// Install, Repair and Uninstall all run the program and arguments the unit
// holds (whoever builds the unit or calls the setters decides which); the
// parameter map is not read.
//
// Before anything runs or changes, the program and every argument that names
// a payload must pass the payload's checksums, and a program inside the
// payload folder must be one of the payloads. A program without execute
// permission gets it for the run and has its permissions put back afterwards.
// The program runs in the payload folder and is ended when it runs longer
// than the wait limit (two hours unless set otherwise), which fails the unit.
class ExecutableInstallUnit : public IInstallUnit {
public:
    static constexpr int defaultWaitLimitMs = 2 * 60 * 60 * 1000;

    ExecutableInstallUnit(const QString& payloadFolder, const QString& program,
                          const QList<DataModel::Payload>& payloads, const QList<QString>& parameters,
                          const DataModel::ExitCodes& exitCodes);
    ~ExecutableInstallUnit() override;
    ExecutableInstallUnit(const ExecutableInstallUnit&) = delete;
    ExecutableInstallUnit& operator=(const ExecutableInstallUnit&) = delete;

    void Install(const QMap<QString, QString>& parameters) override;
    void Repair(const QMap<QString, QString>& parameters) override;
    void Uninstall(const QMap<QString, QString>& parameters) override;

    void SetExecutablePath(const QString& path);
    void SetExecutableParameters(const QList<QString>& parameters);
    void SetExecutableExitCodes(const DataModel::ExitCodes& exitCodes);
    // How long a run may take before the program is ended; -1: no limit.
    void SetWaitLimit(int milliseconds);

    class ExecutableUnitImpl;

private:
    std::unique_ptr<ExecutableUnitImpl> impl;
};

} // namespace ZolvaInstaller::InstallUnits
