#pragma once

#include <QString>

namespace ZolvaInstaller::Core::IO {

// Opens an existing file for writing or appending only when it is a regular
// file of this process's user with one name: never through a link at the
// path (O_NOFOLLOW), never a second name of someone else's file, never a
// pipe or a device (opened without waiting, then checked). `flags` are those
// of open(2) (O_CREAT and O_EXCL are not for this: see CreateNewFile);
// O_NOFOLLOW and O_CLOEXEC are added. The descriptor, or -1 with errno set
// (EPERM for a file that is not this user's own, or has other names).
int OpenOwnFile(const QString& path, int flags);

// Creates a new file at `path` (O_CREAT|O_EXCL|O_NOFOLLOW|O_CLOEXEC plus
// `flags`) with `mode`; what is at the path is never opened. With
// `replace`, an entry at the path (a file or a link, never a folder) loses
// its name first. The descriptor, or -1 with errno set.
int CreateNewFile(const QString& path, int flags, unsigned mode, bool replace);

} // namespace ZolvaInstaller::Core::IO
