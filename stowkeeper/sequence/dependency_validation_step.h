#pragma once

#include "stowkeeper/sequence/base_sequence_step.h"

namespace ZolvaInstaller::DataModel {
class Dependency;
} // namespace ZolvaInstaller::DataModel

namespace ZolvaInstaller::StowkeeperCommon::DB {
class CacheDatabase;
} // namespace ZolvaInstaller::StowkeeperCommon::DB

namespace ZolvaInstaller::Stowkeeper::Sequence {

// Checks that every required dependency of the package is recorded in the
// cache database with a version in its range (under any product, in any
// directory). In ignore-installation-errors mode a missing one is logged as
// an error and the run goes on. Changes nothing.
class DependencyValidationStep : public BaseSequenceStep {
public:
    DependencyValidationStep(DataManager* dataManager, StowkeeperCommon::DB::CacheDatabase* cacheDatabase,
                             const QString& name);

    void Execute() override;
    void Rollback() override;

    // Whether the dependency is satisfied. A dependency tied to product tags
    // counts only when the run's "ProductTags" (";"-separated) list every one
    // of them; without such a list the database alone decides.
    bool Validate(const DataModel::Dependency& dependency);

private:
    StowkeeperCommon::DB::CacheDatabase* cacheDatabase;
};

} // namespace ZolvaInstaller::Stowkeeper::Sequence
