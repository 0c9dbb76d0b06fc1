#pragma once

#include "stowkeeper/sequence/base_sequence_step.h"

namespace ZolvaInstaller::StowkeeperCommon::DB {
class CacheDatabase;
}

namespace ZolvaInstaller::Stowkeeper::Sequence {

// Deletes the package's folder in the unified-packages cache, and the cache
// folder itself when nothing else is left in it. A folder that cannot be
// deleted is logged; a failure of this step does not roll the removal back.
class RemovePackageCacheStep : public BaseSequenceStep {
public:
    using BaseSequenceStep::BaseSequenceStep;
    // With the run's cache database: the caches stay while it still
    // registers the package for another product.
    RemovePackageCacheStep(DataManager* dataManager, StowkeeperCommon::DB::CacheDatabase* cacheDatabase,
                           const QString& name)
        : BaseSequenceStep(dataManager, name), cacheDatabase(cacheDatabase)
    {
    }

    void Execute() override;
    void Rollback() override;
    bool IsRollbackOnFailure() const override;

private:
    StowkeeperCommon::DB::CacheDatabase* cacheDatabase = nullptr;
};

} // namespace ZolvaInstaller::Stowkeeper::Sequence
