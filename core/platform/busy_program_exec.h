#pragma once

namespace ZolvaInstaller::Core::Platform {

// Runs a program as execve (fexecve) does, trying again for a few seconds
// while the system refuses the file as busy (ETXTBSY): a file this process
// has just written (a private copy of a program) stays busy while any
// process holds a descriptor open for writing on it, and a child another
// thread forked while the file was being written holds a copy of the
// writer's descriptor until that child runs its own program or ends.
// Returns only when the program could not be run, with errno set.
// Async-signal-safe: made for a child between fork and exec.
int ExecWhenNotBusy(const char* path, char* const arguments[], char* const environment[]);
int FexecWhenNotBusy(int descriptor, char* const arguments[], char* const environment[]);

} // namespace ZolvaInstaller::Core::Platform
