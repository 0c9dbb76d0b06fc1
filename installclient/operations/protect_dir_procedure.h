#pragma once

#include <QString>

namespace ZolvaInstaller::InstallClient::Operations {

// A folder a protection operation made ready, and what of it the operation
// created.
struct ProtectedDir {
    QString path;
    // The top-most folder of `path` that did not exist before; empty when
    // nothing was created.
    QString createdTop;
    bool Created() const { return !createdTop.isEmpty(); }
};

// Whether anything is at `path`, a link (dangling or not) included.
bool EntryExists(const QString& path);

// Makes sure the folder exists (with every missing parent) and is protected.
// `kind` names the folder in the log lines. True when it is ready, or when
// the path is empty (a warning only).
bool ProtectDirProcedure(const QString& path, const QString& kind, ProtectedDir& result, bool flag);

// Removes what ProtectDirProcedure created, as far as it is empty: the
// folder's empty subfolders, the folder, and its empty parents up to the
// top-most created one, never a folder that was there before.
void RemoveCreatedDir(const ProtectedDir& dir);

} // namespace ZolvaInstaller::InstallClient::Operations
