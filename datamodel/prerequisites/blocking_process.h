#pragma once

#include "core/core_enums.h"

#include <QList>
#include <QString>

namespace ZolvaInstaller::DataModel {

// A process that must not run while the package is processed in certain
// install modes.
class BlockingProcess {
public:
    void SetName(const QString& name) { this->name = name; }
    void SetPath(const QString& path) { this->path = path; }
    // Appends unless listed; a repeated mode is logged as a warning.
    void PushBackExecuteAtMode(Core::InstallMode mode);

    QString GetName() const { return name; }
    QString GetPath() const { return path; }
    // The modes given, or install, modify, repair and remove when none are.
    QList<Core::InstallMode> GetExecuteAtModes() const;

private:
    QString name;
    QString path;
    QList<Core::InstallMode> executeAtModes; // at most one entry per mode
};

} // namespace ZolvaInstaller::DataModel
