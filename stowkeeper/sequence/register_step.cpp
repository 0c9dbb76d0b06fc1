/*
 * Runs the register and unregister actions as sequence steps. Each Execute builds its action from
 * the step's data manager and database, runs it and drops it, so nothing is kept for Rollback,
 * which only logs.
 */
#include "stowkeeper/sequence/register_step.h"

#include "core/log/log.h"
#include "stowkeeper/actions/register_action.h"
#include "stowkeeper/actions/unregister_action.h"

namespace ZolvaInstaller::Stowkeeper::Sequence {

// The database is held as a plain pointer that the step never deletes, so it must outlive the
// step.
RegisterStep::RegisterStep(DataManager* dataManager, StowkeeperCommon::DB::CacheDatabase* cacheDatabase,
                           const QString& name)
    : BaseSequenceStep(dataManager, name), cacheDatabase(cacheDatabase)
{
}

void RegisterStep::Execute()
{
    // Nothing is caught here: an exception from the action leaves the step.
    RegisterAction(GetDataManager(), cacheDatabase).Execute();
}

void RegisterStep::Rollback()
{
    Core::Log::LogInfo(QString("Rollback for %1. Nothing to do: a registration is written all or nothing.").arg(GetName()));
}

UnregisterStep::UnregisterStep(DataManager* dataManager, StowkeeperCommon::DB::CacheDatabase* cacheDatabase,
                               const QString& name)
    : BaseSequenceStep(dataManager, name), cacheDatabase(cacheDatabase)
{
}

void UnregisterStep::Execute()
{
    UnregisterAction(GetDataManager(), cacheDatabase).Execute();
}

void UnregisterStep::Rollback()
{
    Core::Log::LogInfo(QString("Rollback for %1. Nothing to do: an unregistration is written all or nothing.").arg(GetName()));
}

} // namespace ZolvaInstaller::Stowkeeper::Sequence
