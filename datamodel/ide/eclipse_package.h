#pragma once

#include "datamodel/datamodel_enums.h"
#include "datamodel/ide/ide_plugin.h"

#include <QList>

namespace ZolvaInstaller::DataModel {

// An Eclipse plug-in and the kinds of Eclipse installation it may go into.
class EclipsePackage : public IDEPlugin {
public:
    // Reads a version, or else an Eclipse plug-in version (numbers, then a
    // qualifier such as v20230501); throws Core::LogicErrorException when it
    // is neither.
    void SetVersion(const QString& version) override;
    // Appends unless listed; a repeat is logged as a warning.
    void PushBackSupportedTarget(EclipsePluginTarget target);
    QList<EclipsePluginTarget> GetSupportedTargets() const { return supportedTargets; }

private:
    QList<EclipsePluginTarget> supportedTargets; // at most one entry per value
};

} // namespace ZolvaInstaller::DataModel
