/*
 * Decides from the text alone: cleaning gathers the remaining ".." parts at the front, so testing
 * the start is enough.
 */
#include "core/io/relative_path.h"

#include <QDir>

namespace ZolvaInstaller::Core::IO {

bool ClimbsAboveBase(const QString& relativePath)
{
    const QString cleaned = QDir::cleanPath(QDir::fromNativeSeparators(relativePath));
    return cleaned == ".." || cleaned.startsWith("../");
}

}  // namespace ZolvaInstaller::Core::IO
