#pragma once

#include "stowkeeper/sequence/base_sequence_step.h"

namespace ZolvaInstaller::Stowkeeper::Sequence {

// The shortcut steps of the install, repair and remove sequences. On this
// platform they create and remove nothing and leave the shared manifest's
// shortcut references as they were read: the create step only logs the
// shortcuts whose install condition does not hold, the others only log.
class ShortcutStep : public BaseSequenceStep {
public:
    using BaseSequenceStep::BaseSequenceStep;
};

class CreateShortcutStep : public ShortcutStep {
public:
    using ShortcutStep::ShortcutStep;
    void Execute() override;
    void Rollback() override;
};

class RemoveShortcutStep : public ShortcutStep {
public:
    using ShortcutStep::ShortcutStep;
    void Execute() override;
    void Rollback() override;
};

} // namespace ZolvaInstaller::Stowkeeper::Sequence
