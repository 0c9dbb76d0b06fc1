#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

namespace ZolvaInstaller::InstallClient::Operations {

// What runs that ended (killed, or whose completion failed) left behind.
// Only a process that holds the installer's lock may call these: then no
// other run of the user is under way, and what is removed cannot belong to
// one. A download cache may be shared with runs over other machine states
// (other users, other homes), which that lock does not keep out: they hold
// the cache folders they use (Core::IO::CacheFolderLock), and a folder held
// so is left alone.

// Removes from the back end's session folder the session files of sessions
// that an earlier run made: the regular files of this user named after a
// session id ("zolva.sessionmanifest.<number>,v=1.0.json") whose number is
// below the first this process gave (ids grow with time, so every session of
// this process and of any run after it has a larger one). Nothing goes before
// this process has made a session id. The temporary files that a write of
// such a session file left when it was killed ("<session file>.<8 hex
// digits>.tmp") go too, unless a writer still holds them. Returns what was
// removed.
QStringList RemoveStaleSessionFiles(const QString& folder);

// Removes the partial files ("*.part") that ended runs left in the package
// folders a run is about to fill, before it writes anything there; the
// names in `keep` (file names of the folder: what the run itself fetches)
// stay, and so do links, folders and other users' files. Returns what was
// removed.
QStringList RemoveLeftPartialFiles(const QString& packageFolder, const QSet<QString>& keep);

// Removes from a download cache the package folders (named as a package's
// object id, "<id>,v=<version>" with ",l=<language>" for a language) that a
// run made (Core::IO::CacheFolderRecord) and `inUse` does not claim, given
// the id, version and language the name stands for: what the run put there,
// and the folder when nothing else is left in it; then the cache folder
// itself when a run made it and it is left empty. Entries of other names,
// folders no run made, links and other users' folders stay, and so does a
// folder that a run over another machine state sharing the cache holds
// (Core::IO::CacheFolderLock), the cache folder included. Returns the
// folders removed.
using PackageInUse = std::function<bool(const QString& id, const QString& version, const QString& language)>;
QStringList RemoveUnclaimedDownloadCaches(const QString& downloadCache, const PackageInUse& inUse);

// The paths that back-end installations killed before their end created, as
// their journals in the back end's scratch folder list them: a folder (one
// per run) whose "package" file names the installing package and whose
// "created" file lists the paths, percent-encoded one a line ("@" lines name
// the folders they were reached from; a last line without its break was cut
// short by the kill and was never written). The next back end removes them
// before it writes (unless their package got registered); until then they
// are the installer's own, never the user's. Empty when the folder is
// missing or cannot be read.
QSet<QString> PathsLeftByKilledInstallations(const QString& scratchFolder);

} // namespace ZolvaInstaller::InstallClient::Operations
