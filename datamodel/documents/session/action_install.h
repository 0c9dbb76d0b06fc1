#pragma once

#include "core/version.h"
#include "datamodel/ide/ide_plugin.h"
#include "datamodel/ide/plugin_dependency.h"

#include <QList>
#include <QString>

namespace ZolvaInstaller::DataModel {

// An IDE plug-in to install when the session completes.
class ActionInstall {
public:
    virtual ~ActionInstall() = default;

    // The id is stored as given.
    void SetId(const QString& id) { this->id = id; }
    void SetFileName(const QString& fileName) { this->fileName = fileName; }
    // Throws the version parser's Core::LogicErrorException; the old version
    // stays.
    void SetVersion(const QString& version);
    // Refuses a second dependency with the same id and an equal range.
    void PushBackPluginDependency(const PluginDependency& dependency);

    QString GetId() const { return id; }
    QString GetFileName() const { return fileName; }
    Core::Version GetVersion() const { return version; }
    QList<PluginDependency> GetPluginDependencies() const { return pluginDependencies.Items(); }

private:
    QString id;
    QString fileName;
    Core::Version version;
    PluginDependencyList pluginDependencies;
};

} // namespace ZolvaInstaller::DataModel
