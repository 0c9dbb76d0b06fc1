#pragma once

#include <QString>

namespace ZolvaInstaller::Core::DownloadManager {

// A download is written beside its target as "<target>.part" and renamed
// over the target only when complete, so a failed download never touches
// an existing file.
namespace PartialFile {

// The file a target path names: the name itself. A link at the name is
// replaced by the downloaded file, never followed, so whatever it points to
// stays as it was.
QString TargetOf(const QString& path);
QString PathFor(const QString& target);
// False for a target that exists and is not a regular file (a device, a
// folder): a rename would put a file in its place. The part file itself is
// an OpenPartialFile.
bool IsReplaceable(const QString& target);

} // namespace PartialFile

} // namespace ZolvaInstaller::Core::DownloadManager
