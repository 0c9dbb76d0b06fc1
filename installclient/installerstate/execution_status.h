#pragma once

#include <QHash>
#include <QMetaType>
#include <QString>

namespace ZolvaInstaller::InstallClient {

// How a run of an operation sequence ended.
enum class ExecutionStatus : qint32 {
    Unknown = 0,
    Success = 1,
    Rollback = 2,
    Fail = 3,
    SuccessWithFail = 4,
    Cancel = 5,
};

// The names of the statuses, as the logs show them.
extern const QHash<QString, ExecutionStatus> executionStatusMap;

// The status's name; throws Core::CoreException for a value without one.
QString ExecutionStatusName(ExecutionStatus status);

} // namespace ZolvaInstaller::InstallClient

Q_DECLARE_METATYPE(ZolvaInstaller::InstallClient::ExecutionStatus)
