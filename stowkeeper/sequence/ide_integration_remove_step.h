#pragma once

#include "stowkeeper/sequence/base_sequence_step.h"

#include <QString>

namespace ZolvaInstaller::Stowkeeper::Sequence {

// Takes the package's integration away from the IDEs the run's variables
// name (the Eclipse removal deferred into the session when the run has
// one). A failure is logged; the step itself never fails. Its rollback
// makes the Xcode link again when the step removed it.
class IDEIntegrationRemoveStep : public BaseSequenceStep {
public:
    IDEIntegrationRemoveStep(DataManager* dataManager, const QString& name);

    void Execute() override;
    void Rollback() override;

private:
    QString eclipsePath;
    QString xcodeVersion;
    bool linkRemoved = false;
    // The entry Execute took out of the link's record (the package's, or
    // that of a registration from before records); empty for none.
    QString takenRegistration;
};

} // namespace ZolvaInstaller::Stowkeeper::Sequence
