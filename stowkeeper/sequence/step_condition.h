#pragma once

#include "database/condition_handler.h"

namespace ZolvaInstaller::Stowkeeper::Sequence {

// Evaluates a condition of the package for a step. A failure while the
// variables are read (a searcher that throws) is an evaluation that failed,
// logged as an error, so a step that only consults a condition never fails
// because of it.
StowkeeperCommon::ConditionResult EvaluateCondition(const DataModel::Condition& condition,
                                                    MetaVariables::MetaVariablesManager& variables);

} // namespace ZolvaInstaller::Stowkeeper::Sequence
