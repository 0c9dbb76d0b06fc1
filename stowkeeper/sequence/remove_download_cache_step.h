#pragma once

#include "stowkeeper/sequence/base_sequence_step.h"

namespace ZolvaInstaller::StowkeeperCommon::DB {
class CacheDatabase;
}

namespace ZolvaInstaller::Stowkeeper::Sequence {

// Deletes the package's folder in the download cache that its package
// record names, unless another installation instance's cache database still
// records the package with that download cache. Then the download cache
// itself goes when it is empty. A failure of this step does not roll the
// removal back.
class RemoveDownloadCacheStep : public BaseSequenceStep {
public:
    using BaseSequenceStep::BaseSequenceStep;
    // With the run's cache database: the caches stay while it still
    // registers the package for another product.
    RemoveDownloadCacheStep(DataManager* dataManager, StowkeeperCommon::DB::CacheDatabase* cacheDatabase,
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
