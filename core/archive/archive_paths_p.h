#pragma once

#include <QHash>
#include <QString>

#include <optional>

namespace ZolvaInstaller::Core::Archive {

// An entry name as a clean path relative to the folder it is extracted in
// ("" for the folder itself), or nothing when the name is absolute or climbs
// out with "..".
std::optional<QString> RelativeInside(const QString& name);

// `relative` (clean) under `folder`.
QString Under(const QString& folder, const QString& relative);

// The absolute path with the links in its folders resolved. The last segment
// stays as it is, so a link there is replaced by a write rather than
// followed. With `resolvedFolders`, a folder resolved before is taken from
// there and a new one is noted there: for many paths in a few folders.
QString WithoutLinksAbove(const QString& path, QHash<QString, QString>* resolvedFolders = nullptr);

// The folder's canonical path (links resolved); the path itself when it
// does not exist.
QString CanonicalFolder(const QString& folder);

// True when something (a dangling link included) is at the path.
bool PathEntryExists(const QString& path);

}  // namespace ZolvaInstaller::Core::Archive
