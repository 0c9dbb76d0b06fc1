#pragma once

#include "stowkeeper/sequence/base_sequence_step.h"

#include <functional>

namespace ZolvaInstaller::DataModel {
class Coexistence;
} // namespace ZolvaInstaller::DataModel

namespace ZolvaInstaller::MetaVariables {
class MetaVariablesManager;
} // namespace ZolvaInstaller::MetaVariables

namespace ZolvaInstaller::Stowkeeper::Sequence {

// Hands the package's coexistence block to the coexistence handler; a
// failing handler fails the step unless installation errors are ignored.
class CoexistenceValidationStep : public BaseSequenceStep {
public:
    // True when the block was processed.
    using Handler = std::function<bool(const DataModel::Coexistence&, MetaVariables::MetaVariablesManager*)>;

    // Without a handler InstallUnits::CoexistenceHandler::Execute processes the block.
    CoexistenceValidationStep(DataManager* dataManager, const QString& name, Handler handler = {});

    void Execute() override;
    void Rollback() override;

private:
    Handler handler;
};

} // namespace ZolvaInstaller::Stowkeeper::Sequence
