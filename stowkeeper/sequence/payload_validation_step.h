#pragma once

#include "stowkeeper/sequence/base_sequence_step.h"
#include "stowkeeper/sequence/payload_verifiers.h"

namespace ZolvaInstaller::Stowkeeper::Sequence {

// Checks the package's payload files in the folder of its manifest with the
// verifier; the first payload it refuses fails the step. Changes nothing.
class PayloadValidationStep : public BaseSequenceStep {
public:
    PayloadValidationStep(DataManager* dataManager, const QString& name, PayloadVerifier verifier);

    void Execute() override;
    void Rollback() override;

private:
    PayloadVerifier verifier;
};

} // namespace ZolvaInstaller::Stowkeeper::Sequence
