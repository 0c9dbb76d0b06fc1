#pragma once

#include "stowkeeper/sequence/base_sequence_step.h"

namespace ZolvaInstaller::StowkeeperCommon::DB {
class CacheDatabase;
} // namespace ZolvaInstaller::StowkeeperCommon::DB

namespace ZolvaInstaller::Stowkeeper::Sequence {

// The registration of an installed package (RegisterAction) as the last
// step of an install sequence: when it fails, the sequence rolls back every
// step before it, so no files stay on disk without the database row that a
// later removal needs to find them. The registration is one transaction, so
// a failed one leaves nothing to undo.
class RegisterStep : public BaseSequenceStep {
public:
    RegisterStep(DataManager* dataManager, StowkeeperCommon::DB::CacheDatabase* cacheDatabase, const QString& name);

    void Execute() override;
    void Rollback() override;

private:
    StowkeeperCommon::DB::CacheDatabase* cacheDatabase;
};

// The unregistration of a removed package (UnregisterAction) as the step
// after the unit's removal and before the removal of the package's caches:
// until the row is gone, the cached manifest that a later removal needs to
// find the package stays, so a run killed or failing in between can be
// completed by another removal. Nothing to undo: it is one transaction.
class UnregisterStep : public BaseSequenceStep {
public:
    UnregisterStep(DataManager* dataManager, StowkeeperCommon::DB::CacheDatabase* cacheDatabase, const QString& name);

    void Execute() override;
    void Rollback() override;

private:
    StowkeeperCommon::DB::CacheDatabase* cacheDatabase;
};

} // namespace ZolvaInstaller::Stowkeeper::Sequence
