#pragma once

namespace ZolvaInstaller::Core::Platform {

// Opens the sub-folder `name` (one segment) of the open folder `parent` for a
// walk (O_PATH), never through a link, and only when it lies on the mount of
// `parent`: a folder something is mounted on (another volume, or a bind
// mount of a folder from elsewhere) fails with EXDEV, so that a walk that
// removes what it made never reaches into what the mount shows. The
// descriptor, or -1 with errno set.
int OpenSubFolderOnSameMount(int parent, const char* name);

}  // namespace ZolvaInstaller::Core::Platform
