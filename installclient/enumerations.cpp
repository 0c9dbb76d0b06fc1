/*
 * Holds the tables that pair enumerators with their text, keyed by name, and turns an execution
 * status back into its name through the first.
 */
#include "installclient/enumerations.h"

#include "core/core_enums.h"

namespace ZolvaInstaller::InstallClient {

const QHash<QString, ExecutionStatus> executionStatusMap{
    {"Unknown", ExecutionStatus::Unknown},
    {"Success", ExecutionStatus::Success},
    {"Rollback", ExecutionStatus::Rollback},
    {"Fail", ExecutionStatus::Fail},
    {"SuccessWithFail", ExecutionStatus::SuccessWithFail},
    {"Cancel", ExecutionStatus::Cancel},
};

const QHash<QString, YopaConsentStatus> yopaStatusMap{
    {"Unknown", YopaConsentStatus::Unknown},
    {"Yes", YopaConsentStatus::Yes},
    {"No", YopaConsentStatus::No},
};

QString ExecutionStatusName(ExecutionStatus status)
{
    // Goes against the table's direction, from value to key: 4 gives "SuccessWithFail". A new
    // enumerator therefore needs its own entry there, under one name only.
    return Core::EnumToString(status, executionStatusMap);
}

} // namespace ZolvaInstaller::InstallClient
