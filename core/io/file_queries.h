#pragma once

#include <QString>

class QTextCodec;

namespace ZolvaInstaller::Core::IO {

// Result bits of CheckPath.
enum PathCheck : unsigned char {
    PathAccessible = 0,
    PathMissing = 1,
    PathNotReadable = 2,
    PathNotWritable = 4,
    PathNotExecutable = 8,
};

// Guard that some platforms need around permission checks; does nothing here.
class NtfsPermissionsLookup {
public:
    NtfsPermissionsLookup() = default;
    ~NtfsPermissionsLookup() = default;
};

// The nearest existing directory of the path (absolute), or empty.
QString GetExistingDir(const QString& path);
// Absolute path (not cleaned, links not resolved); empty for an empty path.
QString GetAbsolutePath(const QString& path);
// Absolute and clean, with every link of the part of the path that exists
// followed (".." included, as the system walks it); the rest is appended as
// named. Empty for an empty path. A folder chosen for files is recorded so,
// once, and every later operation works below what it names.
QString GetResolvedPath(const QString& path);
QString GetLongPath(const QString& path);
// Bytes available to the user on the volume of the path; throws CoreException.
qint64 GetFreeDiskSpace(const QString& path);
// Root of the volume of the path; throws CoreException.
QString GetRootPath(const QString& path);
// "/tmp" when it exists, else the home folder.
QString GetTempLocation();
// The path with ".tmp" appended; empty for an empty path.
QString GetTmpFileName(const QString& path);
// The path, or "path (N)" for the first N that does not exist, or the path
// followed by a braced UUID when every attempt exists.
QString GetUserFriendlyNonExistingFileName(const QString& path, int attempts);
// UTF-8, or the locale's codec for a file that is not valid UTF-8; null when
// no UTF-8 codec exists.
QTextCodec* GetFileCodec(const QString& path);
// PathCheck bits.
unsigned char CheckPath(const QString& path);
// Always false here; callers refuse a path for which it says true.
bool IsPathMaliciousRecursive(const QString& path);
// Whether both paths name one file (a second name or a path through a linked
// folder included); false when either is missing.
bool IsSameFile(const QString& a, const QString& b);

}  // namespace ZolvaInstaller::Core::IO
