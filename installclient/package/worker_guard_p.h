#pragma once

#include "core/core_exception.h"

#include <QString>

#include <exception>

namespace ZolvaInstaller::InstallClient {

// Runs `work` on behalf of a worker object. An exception of the core family,
// or any other std::exception, goes no further than here: it is handed to
// `report` with its reason and the call returns false. A worker's slots run
// from its thread's event loop, which an exception must never reach, and the
// worker still owes its caller an answer.
template <class Work, class Report> bool RunGuarded(Work&& work, Report&& report)
{
    try {
        work();
        return true;
    } catch (const Core::CoreException& error) {
        report(error.GetReason());
    } catch (const std::exception& error) {
        report(QString::fromLocal8Bit(error.what()));
    }
    return false;
}

} // namespace ZolvaInstaller::InstallClient
