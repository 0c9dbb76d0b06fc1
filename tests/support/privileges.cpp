#include "tests/support/privileges.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

namespace ZolvaInstaller::Testing {

bool IsRoot()
{
    return geteuid() == 0;
}

int RunUnprivileged(const std::function<int()>& body)
{
    uid_t uid = 65534;
    gid_t gid = 65534;
    if (const passwd* nobody = getpwnam("nobody")) {
        uid = nobody->pw_uid;
        gid = nobody->pw_gid;
    }
    return RunAsUser(uid, gid, body);
}

int RunAsUser(unsigned uid, unsigned gid, const std::function<int()>& body)
{
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) {
        return -1;
    }
    if (child == 0) {
        if (IsRoot()) {
            if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0) {
                _exit(120);
            }
        }
        const int result = body();
        std::fflush(nullptr);
        _exit(result);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void MakeWorldUsable(const char* path)
{
    chmod(path, 0777);
}

}  // namespace ZolvaInstaller::Testing
