#pragma once

#include "stowkeeper/sequence/base_sequence_step.h"

#include <memory>

namespace ZolvaInstaller::Stowkeeper::Sequence {

class IVolumeTable;

// Checks that the package's installation locations can be written and that
// every volume has room for what the package puts on it. Changes nothing.
class InstallPathsVerificationStep : public BaseSequenceStep {
public:
    // Without a volume table the real file system is asked.
    InstallPathsVerificationStep(DataManager* dataManager, const QString& name,
                                 std::shared_ptr<const IVolumeTable> volumes = {});
    ~InstallPathsVerificationStep() override;

    void Execute() override;
    void Rollback() override;

private:
    std::shared_ptr<const IVolumeTable> volumes;
};

} // namespace ZolvaInstaller::Stowkeeper::Sequence
