/*
 * Pairs status names with their enumerators in one table and finds a status's name by searching
 * it.
 */
#include "installclient/installerstate/execution_status.h"

#include "core/core_enums.h"

namespace ZolvaInstaller::InstallClient {

// A status without an entry here has no name, and the end of a run then logs its number.
const QHash<QString, ExecutionStatus> executionStatusMap{
    {"Unknown", ExecutionStatus::Unknown}, {"Success", ExecutionStatus::Success},
    {"Rollback", ExecutionStatus::Rollback}, {"Fail", ExecutionStatus::Fail},
    {"SuccessWithFail", ExecutionStatus::SuccessWithFail}, {"Cancel", ExecutionStatus::Cancel},
};

QString ExecutionStatusName(ExecutionStatus status)
{
    return Core::EnumToString(status, executionStatusMap);
}

} // namespace ZolvaInstaller::InstallClient
