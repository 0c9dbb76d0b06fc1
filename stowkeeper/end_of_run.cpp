/*
 * Throws the failed saves as one exception, joined by spaces, before the proxy variables can be
 * cleared.
 */
#include "stowkeeper/end_of_run.h"

#include "core/core_exception.h"
#include "stowkeeper/proxy_environment.h"

namespace ZolvaInstaller::Stowkeeper {

void ConcludeExecutedRun(const QStringList& failedSaves)
{
    if (!failedSaves.isEmpty()) {
        throw Core::CoreException(failedSaves.join(QLatin1Char(' ')));
    }
    ClearProxyEnvironment();
}

} // namespace ZolvaInstaller::Stowkeeper
