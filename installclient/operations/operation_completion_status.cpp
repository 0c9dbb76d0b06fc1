/*
 * Holds the names of the completion statuses in one table and finds a status's name by searching
 * that table backwards, from value to key.
 */
#include "installclient/operations/operation_completion_status.h"

namespace ZolvaInstaller::InstallClient::Operations {

const QHash<QString, OperationCompletionStatus>& OperationStatusMap()
{
    static const QHash<QString, OperationCompletionStatus> map{
        {"Success", OperationCompletionStatus::Success},
        {"Fail", OperationCompletionStatus::Fail},
        {"SuccessWithFail", OperationCompletionStatus::SuccessWithFail},
        {"Cancel", OperationCompletionStatus::Cancel},
    };
    return map;
}

QString OperationStatusName(OperationCompletionStatus status)
{
    const QString name = OperationStatusMap().key(status);
    // A value outside the table has no key, so 7 comes out as "7".
    return name.isEmpty() ? QString::number(int(status)) : name;
}

} // namespace ZolvaInstaller::InstallClient::Operations
