/*
 * Collects the install modes in which a process blocks, without repeats, and supplies a default
 * set when none were collected.
 */
#include "datamodel/prerequisites/blocking_process.h"

#include "core/log/log.h"
#include "datamodel/datamodel_enums.h"
#include "datamodel/first_entry_p.h"

namespace ZolvaInstaller::DataModel {

void BlockingProcess::PushBackExecuteAtMode(Core::InstallMode mode)
{
    if (!AppendIfAbsent(executeAtModes, mode)) {
        Core::Log::LogWarning(QStringLiteral("<BlockingProcess::PushBackExecuteAtMode>. BlockingProcess with name [%1] "
                                             "already has InstallMode [%2]")
                                  .arg(name, QString::number(ValueOf(mode))));
    }
}

QList<Core::InstallMode> BlockingProcess::GetExecuteAtModes() const
{
    // The stored list stays empty here, so the first mode pushed replaces the default instead of
    // extending it: after pushing Repair alone, the result is just Repair.
    if (executeAtModes.isEmpty()) {
        using Core::InstallMode;
        return {InstallMode::Install, InstallMode::Modify, InstallMode::Repair, InstallMode::Remove};
    }
    return executeAtModes;
}

} // namespace ZolvaInstaller::DataModel
