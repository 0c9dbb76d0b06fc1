/*
 * Keeps two independent lists of exit codes, each without duplicates, and answers whether a code
 * means success. Neither list is checked against the other, so one code may stand in both.
 */
#include "datamodel/actions/exit_codes.h"

#include "core/log/log.h"

namespace ZolvaInstaller::DataModel {

void ExitCodes::PushBackSuccessExitCode(const qint32& code)
{
    if (!successExitCodes.AppendUnique(code)) {
        Core::Log::LogWarning(
            QStringLiteral("<ExitCodes::PushBackSuccessExitCode> SuccessExitCode [%1] already exists in success vector")
                .arg(code));
    }
}

void ExitCodes::PushBackRebootRequiredExitCode(const qint32& code)
{
    if (!rebootRequiredExitCodes.AppendUnique(code)) {
        Core::Log::LogWarning(QStringLiteral("<ExitCodes::PushBackRebootRequiredExitCode> RebootRequired [%1] already "
                                             "exists in rebootRequired vector")
                                  .arg(code));
    }
}

bool ExitCodes::IsItSuccessExitCode(qint32 code) const
{
    const QList<qint32>& listed = successExitCodes.Items();
    // Listing any code removes the default: with only 5 listed, 0 is no longer a success.
    return listed.isEmpty() ? code == 0 : listed.contains(code);
}

} // namespace ZolvaInstaller::DataModel
