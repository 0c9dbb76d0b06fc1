#pragma once

#include <QString>

namespace ZolvaInstaller::Core::Sequence {

// One step of an execution sequence that can undo its own work.
class ISequenceStep {
public:
    // Does the step's work; reports failure by throwing (an exception of the
    // CoreException family when the sequence is to handle it).
    virtual void Execute() = 0;
    // Undoes the step's work.
    virtual void Rollback() = 0;
    virtual QString GetName() const = 0;
    // Whether a failure of this step rolls the sequence back.
    virtual bool IsRollbackOnFailure() const = 0;
    // Consulted only without rollback: whether the failure, although the
    // remaining steps still run, fails the whole sequence at its end.
    virtual bool IsFailOnIgnoredRollback() const = 0;
    virtual ~ISequenceStep() = default;
};

} // namespace ZolvaInstaller::Core::Sequence
