#pragma once

#include "stowkeeper/sequence/base_sequence_step.h"

namespace ZolvaInstaller::Stowkeeper::Sequence {

// Deletes the package's folder in the unified-packages cache, and the cache
// folder itself when nothing else is left in it. A folder that cannot be
// deleted is logged; a failure of this step does not roll the removal back.
class RemovePackageCacheStep : public BaseSequenceStep {
public:
    using BaseSequenceStep::BaseSequenceStep;

    void Execute() override;
    void Rollback() override;
    bool IsRollbackOnFailure() const override;
};

} // namespace ZolvaInstaller::Stowkeeper::Sequence
