#pragma once

#include <QString>

namespace ZolvaInstaller::Stowkeeper::Sequence {

// Deletes a folder tree, going on past entries that cannot be deleted (links
// are deleted, never followed). True when the folder is gone afterwards.
bool RemoveFolderTree(const QString& folder);

} // namespace ZolvaInstaller::Stowkeeper::Sequence
