/*
 * Ignores SIGXFSZ for all threads at once, since a signal's disposition belongs to the whole
 * process.
 */
#include "core/platform/file_size_signal.h"

#include <csignal>

namespace ZolvaInstaller::Core::Platform {

void IgnoreFileSizeSignal()
{
    struct sigaction action = {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    sigaction(SIGXFSZ, &action, nullptr);
}

} // namespace ZolvaInstaller::Core::Platform
