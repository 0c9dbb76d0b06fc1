#pragma once

#include "core/sequence/i_sequence_step.h"

#include <QString>

namespace ZolvaInstaller::Stowkeeper {
class DataManager;
} // namespace ZolvaInstaller::Stowkeeper

namespace ZolvaInstaller::Stowkeeper::Sequence {

// The base of every back-end step: its name and the run's data manager,
// which every step reads and none owns. By default a failing step rolls the
// sequence back (itself and every step before it, in reverse order).
class BaseSequenceStep : public Core::Sequence::ISequenceStep {
public:
    BaseSequenceStep(DataManager* dataManager, const QString& name);
    ~BaseSequenceStep() override;

    BaseSequenceStep(const BaseSequenceStep&) = delete;
    BaseSequenceStep& operator=(const BaseSequenceStep&) = delete;

    QString GetName() const override;
    bool IsRollbackOnFailure() const override;
    bool IsFailOnIgnoredRollback() const override;

    DataManager* GetDataManager() const;

private:
    QString name;
    DataManager* dataManager;
};

} // namespace ZolvaInstaller::Stowkeeper::Sequence
