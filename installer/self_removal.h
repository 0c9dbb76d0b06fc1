#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

namespace ZolvaInstaller::MetaVariables {
class MetaVariablesManager;
}

namespace ZolvaInstaller::InstallClient {

// The locations a self-removing copy of the installer may be given, by the
// names the self remover passes them under, in processing order.
const QStringList& SelfRemovalLocationNames();

// Removes the locations of a self-removing run, one at a time.
//
// A location is refused as a whole when its name is not one of
// SelfRemovalLocationNames, or when LocationRemovalRefusal refuses its path
// (the effective home and HOME both protected). A folder that holds a signed
// file list ("filelist.json") loses exactly the listed files, the list and
// its signature, and of its folders only those the listed entries were in
// that became empty; the folders of the installer and the back end are skipped
// without one, since they may lie among unrelated programs; every other
// location goes whole. Links are removed, never followed: a listed file
// reached through a linked folder, or outside the location, is refused.
// Folders below a location that became empty go; above it, only for a
// location that is not a program's folder, and only up to (not including)
// a folder that must not be removed: the home and what holds it, the
// user's standard folders (documents, downloads, caches, ...) and every
// folder that holds the running installer's folder. A location that is gone
// already (a removal cut short took it) has only the folders above it that
// are left empty go, missing folders on the way passed over.
class SelfRemoval {
public:
    // `variables` resolves the names in file-list entries; `ownFolder` is the
    // folder the running program lies in (never retried).
    SelfRemoval(MetaVariables::MetaVariablesManager& variables, QString ownFolder);

    // Rounds and pause for files that could not be removed at once.
    void SetRetries(int rounds, std::chrono::milliseconds pause);
    // What happens between two rounds instead of the pause.
    void SetRetryWait(std::function<void()> wait);

    // Removes one location; true when it was accepted and nothing stayed
    // behind that should have gone.
    bool Remove(const QString& name, const QString& path);
    // Takes `path` when it is an empty folder of its own name (no link on
    // the way, none of the protected folders), then the folders above it
    // that this leaves empty; anything holding an entry stays. True when
    // it went.
    bool RemoveEmptyFolder(const QString& path) const;
    // The folders that emptied ones leave empty above them go only while
    // they lie strictly below `folder`: it and what holds it stay. No limit
    // when empty.
    void KeepFrom(const QString& folder);

    // The entries of a signed file list, names resolved, followed by the
    // list itself and its signature. Throws Core::CoreException when the
    // list cannot be read or verified.
    QStringList GenerateFileList(const QString& fileListPath);

private:
    QString Refusal(const QString& name, const QString& path) const;
    // Why the path must not go whatever its name; empty when it may.
    QString Protection(const QString& path) const;
    void RemoveEmptyParents(const QString& path) const;
    // The folders on the way to the listed entries that this removal left
    // empty, deepest first.
    void RemoveFoldersEmptiedBy(const QString& root, const QStringList& entries) const;

    MetaVariables::MetaVariablesManager& variables;
    const QString ownFolder;
    QStringList homes;
    QStringList userFolders;
    QString keptFrom;
    int retryRounds = 10;
    std::function<void()> retryWait;
};

} // namespace ZolvaInstaller::InstallClient
