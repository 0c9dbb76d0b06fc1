/*
 * Keeps the name and data manager pointer that back-end steps work with, and supplies default
 * answers about rollback that a step can override. The pointer is borrowed, so the data manager
 * must outlive the step.
 */
#include "stowkeeper/sequence/base_sequence_step.h"

namespace ZolvaInstaller::Stowkeeper::Sequence {

BaseSequenceStep::BaseSequenceStep(DataManager* dataManager, const QString& name)
    : name(name), dataManager(dataManager)
{
}

BaseSequenceStep::~BaseSequenceStep() = default;

QString BaseSequenceStep::GetName() const
{
    return name;
}

bool BaseSequenceStep::IsRollbackOnFailure() const
{
    return true;
}

bool BaseSequenceStep::IsFailOnIgnoredRollback() const
{
    return false;
}

DataManager* BaseSequenceStep::GetDataManager() const
{
    return dataManager;
}

} // namespace ZolvaInstaller::Stowkeeper::Sequence
