#pragma once

#include "core/core_enums.h"
#include "datamodel/datamodel_enums.h"
#include "datamodel/prerequisites/prerequisites.h"

#include <QString>

namespace ZolvaInstaller::Testing {

// A custom check whose expression fails (when true) the id with its type,
// in every mode that installs or removes.
inline DataModel::CustomPreRequisite
ExpressionCheck(const QString& id, DataModel::PreRequisiteType type, const QString& expression,
                DataModel::PreRequisiteSequence sequence = DataModel::PreRequisiteSequence::afterLoading)
{
    using Core::InstallMode;
    DataModel::CustomPreRequisite check;
    check.PushBackPreRequisiteId(id, type);
    for (InstallMode mode : {InstallMode::Install, InstallMode::Modify, InstallMode::Repair, InstallMode::Remove}) {
        check.PushBackExecuteAtMode(mode);
    }
    check.PushBackExecuteAtSequence(sequence);
    check.SetExpression(expression);
    return check;
}

// A prerequisites block of one custom check.
inline DataModel::PreRequisites BlockWith(const DataModel::CustomPreRequisite& check)
{
    DataModel::PreRequisites block;
    block.PushBackCustomPreRequisite(check);
    return block;
}

} // namespace ZolvaInstaller::Testing
