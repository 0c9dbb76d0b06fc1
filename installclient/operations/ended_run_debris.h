#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace ZolvaInstaller::InstallClient::Operations {

// When the first sequence of this process was made: every session file its
// back-end runs write is newer.
QDateTime FirstSequenceTime();
void NoteSequenceMade();

// Removes from the back end's session folder the session files that ended
// runs left behind (a run that was killed, or whose completion failed): the
// regular files of this user named "*.json" last written before `before`.
// Only a process that holds the installer's lock may call this: then no
// other run of the user is under way, and what this run writes is newer.
// Returns what was removed.
QStringList RemoveStaleSessionFiles(const QString& folder, const QDateTime& before);

// Removes from a download cache the partial files ("*.part") that ended runs
// left in its package folders (those named as a package's object id, with
// ",v="), last written before `before`; files elsewhere in the folder may be
// the user's and stay. The same lock rule applies.
QStringList RemoveStalePartialFiles(const QString& downloadCache, const QDateTime& before);

} // namespace ZolvaInstaller::InstallClient::Operations
