#include "core/platform/busy_program_exec.h"

#include <cerrno>
#include <ctime>
#include <unistd.h>

namespace ZolvaInstaller::Core::Platform {

namespace {

// How long one wait for a busy file lasts at most, and how long all of them
// together last: a forked child runs its program within a moment, also on a
// busy machine; one that keeps the descriptor longer is no fork race.
constexpr long longestWaitNs = 100L * 1000 * 1000;
constexpr long allWaitsNs = 5L * 1000 * 1000 * 1000;

// Calls `exec` until it fails for another reason than a busy file, or the
// waits are used up.
template <class Exec> int RetriedWhileBusy(Exec exec)
{
    long waitNs = 1000L * 1000;
    long waitedNs = 0;
    for (;;) {
        exec();
        if (errno != ETXTBSY || waitedNs >= allWaitsNs) {
            return -1;
        }
        const timespec pause{0, waitNs};
        ::nanosleep(&pause, nullptr);
        waitedNs += waitNs;
        waitNs = waitNs * 2 < longestWaitNs ? waitNs * 2 : longestWaitNs;
    }
}

} // namespace

int ExecWhenNotBusy(const char* path, char* const arguments[], char* const environment[])
{
    return RetriedWhileBusy([&] { ::execve(path, arguments, environment); });
}

int FexecWhenNotBusy(int descriptor, char* const arguments[], char* const environment[])
{
    return RetriedWhileBusy([&] { ::fexecve(descriptor, arguments, environment); });
}

} // namespace ZolvaInstaller::Core::Platform
