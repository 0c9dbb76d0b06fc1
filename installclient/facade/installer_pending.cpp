// Operations whose behaviour is not built yet. Each one that is called
// directly throws Core::InvalidOperationException naming itself; the slots
// and the reactions the event loop delivers log that text as an error
// instead, because nothing may throw out of a queued call.
#include "installclient/facade/installer.h"

#include "core/core_exception.h"
#include "core/log/log.h"
#include "datamodel/payload/check_sum.h"
#include "installclient/package/self_remover.h"

namespace ZolvaInstaller::InstallClient {

namespace {

QString NotYetAvailable(const char* operation)
{
    return QString("<Installer>: %1 is not available yet.").arg(QLatin1String(operation));
}

[[noreturn]] void ThrowNotYetAvailable(const char* operation)
{
    throw Core::InvalidOperationException(NotYetAvailable(operation));
}

void LogNotYetAvailable(const char* operation)
{
    Core::Log::LogError(NotYetAvailable(operation));
}

} // namespace

void Installer::StartRollback()
{
    ThrowNotYetAvailable("StartRollback");
}

void Installer::CheckInternetConnection(const QString&)
{
    ThrowNotYetAvailable("CheckInternetConnection");
}

bool Installer::ReturnInternetConnectionCheckResult(const QString&, int)
{
    ThrowNotYetAvailable("ReturnInternetConnectionCheckResult");
}

void Installer::StartInstallation()
{
    LogNotYetAvailable("StartInstallation");
}

void Installer::ResumeInstallation()
{
    LogNotYetAvailable("ResumeInstallation");
}

} // namespace ZolvaInstaller::InstallClient
