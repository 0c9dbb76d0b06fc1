/*
 * Wraps another step and adds log lines around its execution, passing every other call straight
 * through. The wrapped step must therefore not be null.
 */
#include "stowkeeper/sequence/announced_step.h"

#include "core/log/log.h"

#include <utility>

namespace ZolvaInstaller::Stowkeeper::Sequence {

AnnouncedStep::AnnouncedStep(std::unique_ptr<Core::Sequence::ISequenceStep> step, QStringList before, QString after)
    : step(std::move(step)), before(std::move(before)), after(std::move(after))
{
}

void AnnouncedStep::Execute()
{
    for (const QString& line : before) {
        Core::Log::LogInfo(line);
    }
    // If the wrapped step throws, the exception passes on and the closing line is not logged, so
    // its absence marks the failure.
    step->Execute();
    if (!after.isEmpty()) {
        Core::Log::LogInfo(after);
    }
}

void AnnouncedStep::Rollback()
{
    step->Rollback();
}

QString AnnouncedStep::GetName() const
{
    return step->GetName();
}

bool AnnouncedStep::IsRollbackOnFailure() const
{
    return step->IsRollbackOnFailure();
}

bool AnnouncedStep::IsFailOnIgnoredRollback() const
{
    return step->IsFailOnIgnoredRollback();
}

} // namespace ZolvaInstaller::Stowkeeper::Sequence
