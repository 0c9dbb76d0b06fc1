#pragma once

#include "core/log/log.h"

#include <functional>

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ZolvaInstaller::Testing {

// The exit code of a child that could not get a mount namespace of its own.
constexpr int noMountNamespace = 77;

// Runs `body` in a child process with a mount namespace of its own (every
// mount private to it), so that whatever it mounts goes with it, whatever
// happens. What it logs is flushed before it ends. The child's exit code
// (`body`'s result, or noMountNamespace), or -1 when it did not exit.
inline int InOwnMountNamespace(const std::function<int()>& body)
{
    const pid_t child = ::fork();
    if (child < 0) {
        return -1;
    }
    if (child == 0) {
        int code = noMountNamespace;
        if (::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0) {
            code = body();
        }
        Core::Log::FlushLogMessages();
        ::_exit(code);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

} // namespace ZolvaInstaller::Testing
