#pragma once

#include "datamodel/actions/certificate.h"

#include <QList>
#include <QString>

namespace ZolvaInstaller::DataModel {

// The program and arguments of a package's install, repair or remove run.
// The file name may hold meta-variables that the back end resolves.
class ExecuteParameters : public Certificate {
public:
    ExecuteParameters() = default;
    ExecuteParameters(const QString& fileName, const QList<QString>& parameters)
        : fileName(fileName), parameters(parameters)
    {
    }

    void SetFileName(const QString& fileName) { this->fileName = fileName; }
    // Appends; repeated parameters are kept in order.
    void PushBackParameter(const QString& parameter) { parameters.append(parameter); }

    QString GetFileName() const { return fileName; }
    QList<QString> GetParameters() const { return parameters; }

private:
    QString fileName;
    QList<QString> parameters;
};

} // namespace ZolvaInstaller::DataModel
