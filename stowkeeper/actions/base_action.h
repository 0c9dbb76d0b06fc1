#pragma once

#include "core/sequence/i_action.h"

namespace ZolvaInstaller::StowkeeperCommon::DB {
class CacheDatabase;
} // namespace ZolvaInstaller::StowkeeperCommon::DB

namespace ZolvaInstaller::Stowkeeper {

class DataManager;

// The base of the back end's action objects: the run's data manager and
// cache database, neither owned, both fixed at construction.
class BaseAction : public Core::Sequence::IAction {
public:
    BaseAction(DataManager* dataManager, StowkeeperCommon::DB::CacheDatabase* database);
    ~BaseAction() override;

    BaseAction(const BaseAction&) = delete;
    BaseAction& operator=(const BaseAction&) = delete;

    DataManager* GetDataManager() const;
    StowkeeperCommon::DB::CacheDatabase* GetDB() const;

private:
    DataManager* dataManager;
    StowkeeperCommon::DB::CacheDatabase* database;
};

} // namespace ZolvaInstaller::Stowkeeper
