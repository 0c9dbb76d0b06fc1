#pragma once

#include <QFileInfoList>
#include <QSet>
#include <QString>

namespace ZolvaInstaller::InstallUnits {

// Where an archive package keeps the list of what it extracted: one list per
// installation folder in the package's cache folder, so that the same package
// installed into two folders (for two products) keeps two lists. The name is
// "filelist-<16 hex digits of the folder's SHA-256>.cache".
QString FileListCacheFor(const QString& packageCacheFolder, const QString& installationFolder);

// The note of a removal from the installation folder that has begun and not
// finished, beside the folder's list: "removal-<the same digits>.note".
QString RemovalNoteFor(const QString& packageCacheFolder, const QString& installationFolder);

// The single list of earlier installations, "filelist.cache", read when a
// package has no list of its folder.
QString LegacyFileListCache(const QString& packageCacheFolder);

// The list to read for an installation in the folder: its own when it
// exists, else the earlier single list when that exists, else its own name.
QString ExistingFileListCache(const QString& packageCacheFolder, const QString& installationFolder);

// The file lists (of either name) kept in the package folders below the
// cache root.
QFileInfoList FileListsBelow(const QString& cacheRoot);

// Every path that the file lists kept in the unified-packages cache name
// (the lists of every package folder below `cacheRoot`), except those of the
// list file `exceptList`. A list that cannot be read is skipped, and so is a
// list of no registration (registered_file_lists.h): what a removal cut short
// after its unregistration left protects nothing.
QSet<QString> PathsListedByOthers(const QString& cacheRoot, const QString& exceptList);

} // namespace ZolvaInstaller::InstallUnits
