#pragma once

#include "core/core_exception.h"

#include <QList>
#include <QString>

#include <memory>

namespace ZolvaInstaller::Core::Sequence {

// A failed execution sequence. The reason stays "Sequence execution
// failed."; the first step that failed comes along with its own exception,
// so whoever reports the failure can say what went wrong.
class SequenceFailedException : public ExceptionOf<SequenceFailedException, CoreException> {
public:
    SequenceFailedException(const QString& stepName, const CoreException& stepFailure)
        : ExceptionOf(QStringLiteral("Sequence execution failed.")), stepName(stepName),
          stepFailure(stepFailure.clone())
    {
    }

    const QString& GetStepName() const { return stepName; }
    const CoreException& GetStepFailure() const { return *stepFailure; }

    // A step whose rollback failed afterwards, and why: what it changed may
    // be left as it is.
    struct RollbackFailure {
        QString stepName;
        QString reason;
    };
    void AddRollbackFailure(const QString& name, const QString& reason) { rollbackFailures.append({name, reason}); }
    const QList<RollbackFailure>& GetRollbackFailures() const { return rollbackFailures; }

private:
    QString stepName;
    std::shared_ptr<const CoreException> stepFailure;
    QList<RollbackFailure> rollbackFailures;
};

} // namespace ZolvaInstaller::Core::Sequence
