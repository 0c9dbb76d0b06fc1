#pragma once

#include <QString>

namespace ZolvaInstaller::Core::Utils {

// Why a file that the installer writes itself, and that no signature vouches
// for (a package's state manifest, a download-only configuration), must not
// be believed: it is no regular file, or it belongs to a user other than root
// and the one running, or it or a folder above it can be written by such a
// user (group or others may write it, or it belongs to another user), so
// that another user may have written or swapped it. A folder that others may
// write but that keeps its entries to their owners (the sticky bit, as the
// temporary folder) is sound. Empty when the file is sound; links are
// resolved first.
QString OwnFileRefusal(const QString& path);

}  // namespace ZolvaInstaller::Core::Utils
