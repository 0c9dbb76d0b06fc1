#pragma once

#include "core/core_exception.h"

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

private:
    QString stepName;
    std::shared_ptr<const CoreException> stepFailure;
};

} // namespace ZolvaInstaller::Core::Sequence
