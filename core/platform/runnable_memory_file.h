#pragma once

namespace ZolvaInstaller::Core::Platform {

// A new, empty file without a name that lives in memory instead of on a
// folder's file system, and that may be made a program and started: for a
// private copy of a program where every folder at hand is mounted "noexec".
// Open for reading and writing, closed on exec; `name` only shows in the
// process's list of open files. -1 with errno set where the system refuses
// such files, or refuses to run them.
int CreateRunnableMemoryFile(const char* name);

} // namespace ZolvaInstaller::Core::Platform
