#pragma once

#include <QString>

namespace ZolvaInstaller::InstallClient {

// A self-removing copy of the installer marks that it has begun, before it
// removes anything, and removes the mark as its very last step. A mark that
// is left therefore means that a copy was cut short, whatever it had taken
// already (the caches, the programs, the database): the next run that finds
// nothing registered finishes that self-removal. The mark lies in the back
// end's session folder of the user ("<installer id>.self-removal"), which
// the self-removal never takes, so no folder of the removal is kept for it.
// The mark names the installer folder and the cache database the removal
// covers ("<folder>\n<database>\n"): it counts only for a run of that
// installer over that database, so that a mark another installer's removal
// left, or one planted there, never makes a run remove this installer.

// The mark of the self-removal of the installer with the given id.
QString SelfRemovalMarkOf(const QString& installerId);

// Whether the mark is there, as a regular file of this user (a link or
// anything else is no mark of ours), naming this installer folder and this
// database.
bool IsSelfRemovalMarked(const QString& installerId, const QString& installerFolder, const QString& database);

// Writes the mark naming the installer folder and the database (durably,
// never through a link); false with `error` set when it cannot be written.
bool WriteSelfRemovalMark(const QString& installerId, const QString& installerFolder, const QString& database,
                          QString& error);

// Removes the mark; false with `error` set when it stays.
bool RemoveSelfRemovalMark(const QString& installerId, QString& error);

} // namespace ZolvaInstaller::InstallClient
