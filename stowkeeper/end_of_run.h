#pragma once

#include <QStringList>

namespace ZolvaInstaller::Stowkeeper {

// The last word on a run whose action was carried out, spoken once the
// package processor and its data manager are gone: a run whose end-of-run
// saves failed (`failedSaves`, one line each, as the data manager's save
// report holds them) is a failed run, Core::CoreException with those lines as
// the reason, and keeps the proxy variables as they are; any other run is a
// success and gets its proxy variables overwritten (ClearProxyEnvironment).
void ConcludeExecutedRun(const QStringList& failedSaves);

} // namespace ZolvaInstaller::Stowkeeper
