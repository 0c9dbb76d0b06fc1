#pragma once

#include "stowkeeper/sequence/base_sequence_step.h"
#include "stowkeeper/sequence/package_cache_copy.h"

namespace ZolvaInstaller::Stowkeeper::Sequence {

// Fills the package's folder in the unified-packages cache: the manifest
// file beside the loaded package manifest, its detached signature and every
// payload marked for caching. Rollback deletes exactly what the step copied,
// so files that other steps keep in that folder stay for their rollbacks.
class CreatePackageCacheStep : public BaseSequenceStep {
public:
    using BaseSequenceStep::BaseSequenceStep;

    void Execute() override;
    void Rollback() override;

private:
    PackageCacheCopy copy;
};

} // namespace ZolvaInstaller::Stowkeeper::Sequence
