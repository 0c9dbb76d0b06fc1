#pragma once

#include "stowkeeper/sequence/base_sequence_step.h"

#include <QString>

namespace ZolvaInstaller::Stowkeeper::Sequence {

// Integrates the package into the IDEs the run's variables name: Xcode by
// "XcodeVersion", then Eclipse by "EclipsePath" with the package's Eclipse
// block (deferred into the session when the run has one). A failed
// integration is logged; the step itself never fails.
class IDEIntegrationInstallStep : public BaseSequenceStep {
public:
    IDEIntegrationInstallStep(DataManager* dataManager, const QString& name);

    void Execute() override;
    // Undoes what Execute did with the values it read; in a session run the
    // work was deferred and nothing is undone.
    void Rollback() override;

protected:
    QString eclipsePath;
    QString xcodeVersion;
};

} // namespace ZolvaInstaller::Stowkeeper::Sequence
