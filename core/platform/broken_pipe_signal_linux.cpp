/*
 * Gives the process a SIGPIPE handler with an empty body.
 */
#include "core/platform/broken_pipe_signal.h"

#include <csignal>

namespace ZolvaInstaller::Core::Platform {

namespace {

void IgnoreBrokenPipe(int) {}

} // namespace

void CatchBrokenPipeSignal()
{
    struct sigaction action = {};
    action.sa_handler = &IgnoreBrokenPipe;
    // System calls this signal interrupts are restarted where the system allows it.
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGPIPE, &action, nullptr);
}

} // namespace ZolvaInstaller::Core::Platform
