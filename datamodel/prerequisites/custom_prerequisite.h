#pragma once

#include "core/core_enums.h"
#include "datamodel/actions/certificate.h"
#include "datamodel/datamodel_enums.h"
#include "datamodel/indexed_list.h"
#include "datamodel/prerequisites/prerequisite_id.h"

#include <QList>
#include <QString>

namespace ZolvaInstaller::DataModel {

// A check the manifest defines: a condition expression, or a program or
// library function to run, with the ids it reports on and when it runs.
class CustomPreRequisite : public Certificate {
public:
    // Append unless an id with the same text is listed (whatever its type);
    // a repeated id is logged as a warning and the first entry stays.
    void PushBackPreRequisiteId(PreRequisiteId id);
    void PushBackPreRequisiteId(const QString& id, PreRequisiteType type);
    // Append unless listed; a repeat is logged as a warning.
    void PushBackExecuteAtSequence(PreRequisiteSequence sequence);
    void PushBackExecuteAtMode(Core::InstallMode mode);
    void SetExpression(const QString& expression) { this->expression = expression; }
    void SetFileName(const QString& fileName) { this->fileName = fileName; }
    void SetFunction(const QString& function) { this->function = function; }
    // Appends; repeated parameters are kept in order.
    void PushBackParameter(const QString& parameter) { parameters.append(parameter); }

    QList<PreRequisiteId> GetPreRequisiteIds() const { return preRequisiteIds.Items(); }
    QList<PreRequisiteSequence> GetExecuteAtSequences() const { return executeAtSequences; }
    QList<Core::InstallMode> GetExecuteAtModes() const { return executeAtModes; }
    QString GetExpression() const { return expression; }
    QString GetFileName() const { return fileName; }
    QList<QString> GetParameters() const { return parameters; }
    QString GetFunction() const { return function; }

private:
    IndexedList<PreRequisiteId, ListKey::Id> preRequisiteIds;
    QList<PreRequisiteSequence> executeAtSequences; // at most one entry per value
    QList<Core::InstallMode> executeAtModes;        // at most one entry per value
    QString expression;
    QString fileName;
    QList<QString> parameters;
    QString function;
};

} // namespace ZolvaInstaller::DataModel
