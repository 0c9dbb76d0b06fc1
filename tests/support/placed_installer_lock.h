#pragma once

#include "core/utils/single_instance.h"

#include <QStandardPaths>

namespace ZolvaInstaller::Testing {

// The installer's lock lies beside the back end's database once a facade is
// configured. Tests of pieces that take it without a configured facade
// place it in the test process's own runtime folder (the shared test main
// gives each process one), where no other test process meets it.
inline void PlaceInstallerLockInRuntimeFolder()
{
    Core::Utils::ApplicationInstance::PlaceInstallerLock(
        QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation));
}

} // namespace ZolvaInstaller::Testing
