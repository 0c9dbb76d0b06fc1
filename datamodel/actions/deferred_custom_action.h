#pragma once

#include "datamodel/actions/certificate.h"

#include <QList>
#include <QString>

namespace ZolvaInstaller::DataModel {

// A custom action postponed to the completion of the session, as the session
// manifest records it, with the path of the package manifest it belongs to.
class DeferredCustomAction : public Certificate {
public:
    DeferredCustomAction() = default;
    // Throws Core::LogicErrorException for an id CheckIdFormat refuses.
    explicit DeferredCustomAction(const QString& id);

    // Throws Core::LogicErrorException for an id CheckIdFormat refuses; the
    // old id stays.
    void SetId(const QString& id);
    void SetFileName(const QString& fileName) { this->fileName = fileName; }
    // Appends; repeated parameters are kept in order.
    void PushBackParameter(const QString& parameter) { parameters.append(parameter); }
    void SetFunction(const QString& function) { this->function = function; }
    void SetWorkingDirectory(const QString& folder) { workingDirectory = folder; }
    void SetIgnoreFailure(const bool& ignore) { ignoreFailure = ignore; }
    void SetManifestPath(const QString& path) { manifestPath = path; }
    // The installation folder of the run that deferred the action, which the
    // completing run does not know otherwise.
    void SetInstallDir(const QString& folder) { installDir = folder; }
    // A "property" value of the deferring run that the action uses, as
    // NAME=VALUE: the completing run is given no properties.
    void PushBackProperty(const QString& assignment) { properties.append(assignment); }

    QString GetId() const { return id; }
    QString GetFileName() const { return fileName; }
    QList<QString> GetParameters() const { return parameters; }
    QString GetFunction() const { return function; }
    QString GetWorkingDirectory() const { return workingDirectory; }
    bool GetIgnoreFailure() const { return ignoreFailure; }
    QString GetManifestPath() const { return manifestPath; }
    QString GetInstallDir() const { return installDir; }
    QList<QString> GetProperties() const { return properties; }

private:
    QString id;
    QString fileName;
    QList<QString> parameters;
    QString function;
    QString workingDirectory;
    bool ignoreFailure = false;
    QString manifestPath;
    QString installDir;
    QList<QString> properties;
};

} // namespace ZolvaInstaller::DataModel
