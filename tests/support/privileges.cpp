/*
 * Runs a function in a forked child under other user ids and hands its result back as the child's
 * exit status. ForkAsUser does the fork and the change of user; RunAsUser waits for that child at
 * once, while UserProcess keeps its pid so that the caller can go on beside it. ReachableProgram
 * is made beforehand and copies a program with its own libraries to where such a child can run it.
 */
#include "tests/support/privileges.h"

#include <grp.h>
#include <signal.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <vector>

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

namespace {

// A child that takes the user and runs `body`; -1 when none could be made.
pid_t ForkAsUser(unsigned uid, unsigned gid, const std::function<int()>& body)
{
    // Text still buffered would be copied into the child by the fork and written twice, as the
    // child flushes too.
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        if (IsRoot()) {
            // Groups go first: after setuid has given up root, the process may no longer change
            // them. Status 120 tells that a step failed, and the body does not run as root
            // instead.
            if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0) {
                _exit(120);
            }
            // A process started as that user may be inspected by its own
            // children (their /proc/<pid>/fd); one that changed its user
            // may not, unless it says so.
            prctl(PR_SET_DUMPABLE, 1);
        }
        const int result = body();
        // _exit flushes no stdio buffers, so what the body printed is written here. Only the low
        // eight bits of the result reach the parent: 256 arrives as 0, -1 as 255.
        std::fflush(nullptr);
        _exit(result);
    }
    return child;
}

int WaitForChild(pid_t child)
{
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

int RunAsUser(unsigned uid, unsigned gid, const std::function<int()>& body)
{
    const pid_t child = ForkAsUser(uid, gid, body);
    return child < 0 ? -1 : WaitForChild(child);
}

UserProcess::UserProcess(unsigned uid, unsigned gid, const std::function<int()>& body)
    : pid(ForkAsUser(uid, gid, body))
{
}

UserProcess::~UserProcess()
{
    // pid is -1 after a failed fork and after Wait(); kill with -1 would signal every process this
    // one may signal.
    if (pid > 0) {
        kill(pid, SIGKILL);
        WaitForChild(pid);
    }
}

int UserProcess::Wait()
{
    if (pid > 0) {
        // Keeping the status and clearing the pid lets a second call return the same status
        // without waiting for a child already reaped.
        status = WaitForChild(pid);
        pid = -1;
    }
    return status;
}

int SwapFolderForLink(unsigned uid, const std::string& victim, const std::string& linkTarget)
{
    return RunAsUser(uid, uid, [&] {
        const std::string aside = victim + ".aside";
        // Status 2 leaves the folder in place; 3 means it was moved aside but no link was made.
        if (rename(victim.c_str(), aside.c_str()) != 0) {
            return 2;
        }
        return symlink(linkTarget.c_str(), victim.c_str()) == 0 ? 0 : 3;
    });
}

void MakeWorldUsable(const char* path)
{
    chmod(path, 0777);
}

namespace {

// The libraries the dynamic loader picks for `program` outside the system's
// folders (those of the build tree), as ldd lists them.
std::vector<std::string> OwnLibraries(const std::string& program)
{
    std::vector<std::string> libraries;
    std::FILE* ldd = popen(("ldd '" + program + "' 2>/dev/null").c_str(), "r");
    if (!ldd) {
        throw std::runtime_error("cannot run ldd on " + program);
    }
    char line[4096];
    while (std::fgets(line, sizeof line, ldd) != nullptr) {
        const std::string text = line;
        // From "liba.so => /build/liba.so (0x7f00)" this takes "/build/liba.so": the path starts
        // three characters after the arrow does and ends before the next space.
        const std::size_t arrow = text.find("=> /");
        if (arrow == std::string::npos) {
            continue;
        }
        const std::size_t start = arrow + 3;
        const std::string library = text.substr(start, text.find(' ', start) - start);
        if (library.rfind("/lib", 0) != 0 && library.rfind("/usr/", 0) != 0) {
            libraries.push_back(library);
        }
    }
    pclose(ldd);
    return libraries;
}

} // namespace

ReachableProgram::ReachableProgram(const std::string& program)
{
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "zolva-reachable-XXXXXX").string();
    // mkdtemp fills in the X characters in place and makes the folder with mode 0700, so it is
    // opened to others below.
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot create a folder for a copy of " + program);
    }
    folder = pattern;
    fs::permissions(folder, fs::perms(0755));
    std::vector<std::string> files = OwnLibraries(program);
    files.push_back(program);
    for (const std::string& file : files) {
        const fs::path copy = fs::path(folder) / fs::path(file).filename();
        fs::copy_file(file, copy, fs::copy_options::overwrite_existing);
        fs::permissions(copy, fs::perms(0755));
    }
    path = (fs::path(folder) / fs::path(program).filename()).string();
}

ReachableProgram::~ReachableProgram()
{
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

std::string ReachableProgram::Command() const
{
    return "LD_LIBRARY_PATH='" + folder + "' '" + path + "'";
}

}  // namespace ZolvaInstaller::Testing
