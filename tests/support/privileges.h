#pragma once

#include <functional>
#include <string>

namespace ZolvaInstaller::Testing {

bool IsRoot();

// Runs `body` in a forked child process. Under root the child first drops to
// the unprivileged user "nobody", so permission denials are real; otherwise
// it keeps the current user. Returns the child's exit status (the body's
// return value), or -1 when the child did not exit normally.
// Folders the body touches must be usable by that user (see MakeWorldUsable).
int RunUnprivileged(const std::function<int()>& body);

// Runs `body` in a forked child process that, under root, first takes the
// given user and group ids (which need not exist in the password database).
// Returns as RunUnprivileged does.
int RunAsUser(unsigned uid, unsigned gid, const std::function<int()>& body);

// As RunAsUser, but without waiting: the child runs `body` beside the
// caller; Wait() for its end (the object ends a child still running).
class UserProcess {
public:
    UserProcess(unsigned uid, unsigned gid, const std::function<int()>& body);
    // Ends a child still running (SIGKILL) and reaps it.
    ~UserProcess();
    UserProcess(const UserProcess&) = delete;
    UserProcess& operator=(const UserProcess&) = delete;

    bool Started() const { return pid > 0; }
    // Waits for the child to end; its exit status as RunAsUser returns it.
    int Wait();

private:
    int pid = -1;
    int status = -1;
};

// As the user `uid` (group the same), in a child process: moves the folder
// `victim` aside (to "<victim>.aside") and puts a link to `linkTarget` in
// its place, as another user does who owns the folder above. 0 when done.
int SwapFolderForLink(unsigned uid, const std::string& victim, const std::string& linkTarget);

// Gives everyone access to a test folder so that an unprivileged child can
// work in it.
void MakeWorldUsable(const char* path);

// A program of the build tree copied, with the shared libraries it loads
// from outside the system's folders, into a new temporary folder of mode
// 0755. An unprivileged child cannot run a program of a clone that lies in a
// folder other users cannot enter (a home of mode 0700); it can run the
// copy. Make it before RunUnprivileged; the copy goes with the object.
class ReachableProgram {
public:
    // Throws std::runtime_error when the copy cannot be made.
    explicit ReachableProgram(const std::string& program);
    ~ReachableProgram();
    ReachableProgram(const ReachableProgram&) = delete;
    ReachableProgram& operator=(const ReachableProgram&) = delete;

    // The copied program, for exec calls.
    const std::string& Path() const { return path; }
    // A shell command that runs the copy with the copied libraries, for popen.
    std::string Command() const;

private:
    std::string folder;
    std::string path;
};

} // namespace ZolvaInstaller::Testing
