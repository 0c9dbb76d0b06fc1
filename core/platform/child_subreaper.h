#pragma once

namespace ZolvaInstaller::Core::Platform {

// While an object lives, this process is the reaper of the orphans among its
// descendants: a program started by a run that forks and leaves (or calls
// setsid()) stays below this process, where the run can find and end it,
// instead of going to the system's first process. Objects nest across
// threads; the last one to go gives the role back (unless the process had
// it before the first).
class ChildSubreaper {
public:
    ChildSubreaper();
    ~ChildSubreaper();
    ChildSubreaper(const ChildSubreaper&) = delete;
    ChildSubreaper& operator=(const ChildSubreaper&) = delete;

    // Whether this process holds the role (false where the system refused it).
    static bool IsActive();
};

}  // namespace ZolvaInstaller::Core::Platform
