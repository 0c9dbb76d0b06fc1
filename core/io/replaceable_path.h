#pragma once

#include <QString>

#include <sys/types.h>

namespace ZolvaInstaller::Core::IO {

// Why someone other than `trustedUser` (and the system administrator) could
// replace the entry at `path`, or a folder on the way to it, after it was
// checked; empty when nobody else can. Looked at along the path as given and
// along the path it leads to: the entry and every folder above it must be
// owned by `trustedUser` or by root, and none may be writable by group or
// others, except a folder with the sticky bit whose entry below it is owned
// by `trustedUser` or root (others can then neither rename nor delete that
// entry). Links are followed; their own permission bits mean nothing, but
// their owner counts. A path that cannot be examined is refused.
QString ReasonPathIsReplaceable(const QString& path, uid_t trustedUser);

// As ReasonPathIsReplaceable for a folder that new entries are to be made in:
// the folder itself may also be one that keeps its entries to their owners
// (the sticky bit, as the shared temporary folder), since what is made there
// is `trustedUser`'s.
QString ReasonFolderForNewEntriesIsReplaceable(const QString& folder, uid_t trustedUser);

// As ReasonFolderForNewEntriesIsReplaceable for a folder that may not exist
// yet: looked at from the nearest folder of it that exists, in which the
// missing ones would be made.
QString ReasonFolderToFillIsReplaceable(const QString& folder, uid_t trustedUser);

} // namespace ZolvaInstaller::Core::IO
