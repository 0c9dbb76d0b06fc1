#pragma once

#include <QHash>
#include <QMetaType>
#include <QString>

namespace ZolvaInstaller::InstallClient::Operations {

// How one operation of a sequence ended.
enum class OperationCompletionStatus { Success = 0, Fail = 1, SuccessWithFail = 2, Cancel = 3 };

// Every status by its name ("Success", "Fail", "SuccessWithFail", "Cancel").
const QHash<QString, OperationCompletionStatus>& OperationStatusMap();

// The status's name, or its decimal number for a value without one.
QString OperationStatusName(OperationCompletionStatus status);

} // namespace ZolvaInstaller::InstallClient::Operations

Q_DECLARE_METATYPE(ZolvaInstaller::InstallClient::Operations::OperationCompletionStatus)
