/*
 * Stores the two borrowed pointers that derived actions read while executing; neither is checked
 * here, and both must outlive the action.
 */
#include "stowkeeper/actions/base_action.h"

namespace ZolvaInstaller::Stowkeeper {

BaseAction::BaseAction(DataManager* dataManager, StowkeeperCommon::DB::CacheDatabase* database)
    : dataManager(dataManager), database(database)
{
}

BaseAction::~BaseAction() = default;

DataManager* BaseAction::GetDataManager() const
{
    return dataManager;
}

StowkeeperCommon::DB::CacheDatabase* BaseAction::GetDB() const
{
    return database;
}

} // namespace ZolvaInstaller::Stowkeeper
