#pragma once

#include "datamodel/actions/certificate.h"
#include "datamodel/actions/condition.h"
#include "datamodel/datamodel_enums.h"

#include <QList>
#include <QString>

namespace ZolvaInstaller::DataModel {

// A program, or a function of a library, that the back end runs before or
// after installing or removing its package. File name and working directory
// are stored as given; check them with CheckContainedRelativePath before
// turning them into paths.
class CustomAction : public Certificate {
public:
    CustomAction() = default;
    // Stores the id without checking its format.
    explicit CustomAction(const QString& id) : id(id) {}

    // Throws Core::LogicErrorException for an id CheckIdFormat refuses; the
    // old id stays.
    void SetId(const QString& id);
    void SetExecutionType(const ExecutionType& type) { executionType = type; }
    void SetExecutionCondition(const ExecutionCondition& condition) { executionCondition = condition; }
    void SetFileName(const QString& fileName) { this->fileName = fileName; }
    // Appends; repeated parameters are kept in order.
    void PushBackParameter(const QString& parameter) { parameters.append(parameter); }
    void SetFunction(const QString& function) { this->function = function; }
    void SetWorkingDirectory(const QString& folder) { workingDirectory = folder; }
    void SetIgnoreFailure(const bool& ignore) { ignoreFailure = ignore; }
    // Post-install and post-remove actions with this flag run when the
    // session completes.
    void SetDeferredFlag(const bool& deferred) { this->deferred = deferred; }

    QString GetId() const { return id; }
    ExecutionType GetExecutionType() const { return executionType; }
    ExecutionCondition GetExecutionCondition() const { return executionCondition; }
    QString GetFileName() const { return fileName; }
    QList<QString> GetParameters() const { return parameters; }
    QString GetFunction() const { return function; }
    QString GetWorkingDirectory() const { return workingDirectory; }
    bool GetIgnoreFailure() const { return ignoreFailure; }
    bool GetDeferredFlag() const { return deferred; }

private:
    QString id;
    ExecutionType executionType = ExecutionType::postInstall;
    ExecutionCondition executionCondition;
    QString fileName;
    QList<QString> parameters;
    QString function;
    QString workingDirectory;
    bool ignoreFailure = false;
    bool deferred = false;
};

} // namespace ZolvaInstaller::DataModel
