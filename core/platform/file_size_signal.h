#pragma once

namespace ZolvaInstaller::Core::Platform {

// A write past the process's file-size limit (a shell's "ulimit -f", a
// service's or container's limit) raises SIGXFSZ, which ends the process
// unless ignored. The programs ignore it at start-up, so such a write fails
// with EFBIG like any other refused write and is reported as one (the free
// disk space check reads it as a quota). Children started later inherit the
// setting.
void IgnoreFileSizeSignal();

} // namespace ZolvaInstaller::Core::Platform
