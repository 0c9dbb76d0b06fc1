#pragma once

#include <QtGlobal>

#include <optional>

namespace ZolvaInstaller::Core::Platform {

// The largest file this process may write (a shell's "ulimit -f", a
// service's or container's limit); none when it is unlimited. A write past
// it fails (see file_size_signal.h), as a test file of that size would.
std::optional<quint64> FileSizeLimit();

} // namespace ZolvaInstaller::Core::Platform
