#pragma once

#include <QString>

namespace ZolvaInstaller::Core::Platform {

// Makes sure that `wanted`, a folder with a predictable name in the shared
// temporary folder, can be used privately: it is created with mode 0700, or,
// when it exists, accepted only if it is a real folder (not a symbolic link)
// owned by the effective user and not writable by group or others. Otherwise
// the folder "<wanted>.<effective user id>" is used under the same rule, the
// same for every run of the user; only when that cannot be used either is a
// fresh private folder made next to it (mkdtemp) and a Qt warning says why.
// Returns the folder to use, empty when not even a private folder could be
// made.
QString UsablePrivateFolder(const QString& wanted);

// Whether `path` is a real folder owned by the effective user and writable
// by nobody else.
bool IsPrivateFolder(const QString& path);

// Makes `path` a private folder when it is missing (mode 0700; missing
// parents are created with the usual mode) and tells whether it is one
// now (IsPrivateFolder). An existing folder is never changed.
bool EnsurePrivateFolder(const QString& path);

// Whether `path` is a regular file (not a symbolic link) owned by the
// effective user and writable by nobody else.
bool IsPrivateFile(const QString& path);

}  // namespace ZolvaInstaller::Core::Platform
