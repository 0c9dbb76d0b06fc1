#pragma once

#include <QSet>
#include <QString>

namespace ZolvaInstaller::InstallUnits {

// The units of one product that install into one folder share folders: the
// first to install makes "share", the next ones only add to it. A removal
// takes only the folders its own install made, once empty; one that finds
// such a folder kept by what another unit put there hands the folder over
// to that unit: the folder joins the created-folders record of every other
// package's list of the same installation folder that names a path below
// it. Whichever of them is removed last then takes the folder, in whatever
// order the units go. A folder kept by nothing listed (the user's own
// files) stays where it is, and so does everything the other lists'
// installs found there: only a record that exists gains folders (a list
// without one, from an older install, takes every empty folder anyway), and
// only the lists of packages registered for a product this package is
// registered for (registered_file_lists.h; without registrations, every list
// of the same installation folder): a folder that another product's files
// keep was there before that product's install, and its removal leaves it.
//
// `listFile` is the removed package's list (clean and absolute, in its
// folder of the unified-packages cache), `madeFolders` its install's record.
// A record that cannot be written is logged and passed over: the removal it
// ends is done, and no more than an empty folder stays for it.
void HandOverKeptFolders(const QString& listFile, const QSet<QString>& madeFolders);

} // namespace ZolvaInstaller::InstallUnits
