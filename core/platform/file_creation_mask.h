#pragma once

namespace ZolvaInstaller::Core::Platform {

// The file-creation mask of a process that writes machine state (the back
// end, the installer with administrator rights): 022, so that new folders are
// 0755 and new files 0644 whatever mask the process was started with, and no
// other user can change what the next run trusts. A process without those
// rights keeps its user's mask, with group and others' write taken away.
// Returns the mask in force afterwards.
unsigned ApplyFileCreationMask(bool writesMachineState);

}  // namespace ZolvaInstaller::Core::Platform
