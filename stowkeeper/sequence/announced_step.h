#pragma once

#include "core/sequence/i_sequence_step.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace ZolvaInstaller::Stowkeeper::Sequence {

// A step whose work is announced in the main log: lines before it runs and
// a line once it succeeded, so that a reader of the log knows which part of
// the run a kill stopped. Everything else is the wrapped step's.
class AnnouncedStep : public Core::Sequence::ISequenceStep {
public:
    AnnouncedStep(std::unique_ptr<Core::Sequence::ISequenceStep> step, QStringList before, QString after);

    void Execute() override;
    void Rollback() override;
    QString GetName() const override;
    bool IsRollbackOnFailure() const override;
    bool IsFailOnIgnoredRollback() const override;

private:
    const std::unique_ptr<Core::Sequence::ISequenceStep> step;
    const QStringList before;
    const QString after;
};

} // namespace ZolvaInstaller::Stowkeeper::Sequence
