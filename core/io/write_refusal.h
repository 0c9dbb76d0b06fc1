#pragma once

#include <QString>

namespace ZolvaInstaller::Core::IO {

// Whether a write failed for want of room or rights on the volume rather
// than for the file itself: the disk is full, a disk quota or a file-size
// limit applies, or the volume is mounted read-only.
bool IsVolumeRefusal(int error);

// The system's text for the error with what it means for `path` (the file
// or folder being written): for a volume refusal it names the volume's mount
// point ("No space left on device: the volume mounted at '/data' is full"),
// otherwise only the system's text.
QString WriteRefusal(int error, const QString& path);

} // namespace ZolvaInstaller::Core::IO
