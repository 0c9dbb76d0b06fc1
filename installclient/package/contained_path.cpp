/*
 * Turns a file name into a path under a given folder, or refuses it, by working on the text alone.
 */
#include "installclient/package/contained_path.h"

#include "core/io/join_path.h"
#include "core/io/relative_path.h"

#include <QDir>

namespace ZolvaInstaller::InstallClient {

std::optional<QString> JoinInsideFolder(const QString& folder, const QString& fileName)
{
    const QString name = QDir::fromNativeSeparators(fileName);
    if (name.isEmpty() || name.contains(QChar(0)) || QDir::isAbsolutePath(name) || Core::IO::ClimbsAboveBase(name)) {
        return std::nullopt;
    }
    const QString cleaned = QDir::cleanPath(name);
    // A name such as "a/.." cleans to ".", which is the folder itself and not a file in it.
    if (cleaned == ".") {
        return std::nullopt;
    }
    return Core::IO::JoinPath(folder, cleaned);
}

}  // namespace ZolvaInstaller::InstallClient
