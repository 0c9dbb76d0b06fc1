/*
 * Plain path tests: IsInside compares text only, while Exists asks the file system.
 */
#include "core/utils/payload_integrity.h"

#include <QFileInfo>

namespace ZolvaInstaller::Core::Utils::PayloadIntegrityDetail {

bool IsInside(const QString& path, const QString& folder)
{
    // The closing slash keeps "/a/bc" from counting as inside "/a/b".
    const QString prefix = folder.endsWith('/') ? folder : folder + '/';
    return path.startsWith(prefix) && path.size() > prefix.size();
}

bool Exists(const QString& path)
{
    const QFileInfo info(path);
    // exists() follows links, so a dangling one needs the second test.
    return info.exists() || info.isSymLink();
}

} // namespace ZolvaInstaller::Core::Utils::PayloadIntegrityDetail
