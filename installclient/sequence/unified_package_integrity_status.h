#pragma once

#include <QMetaType>

namespace ZolvaInstaller::InstallClient {

// What payload collection found for one package.
enum class UnifiedPackageIntegrityStatus : qint32 {
    // Some required files have not been checked yet.
    Pending = 0,
    // Every required file was checked and found correct.
    Correct = 1,
    // At least one required file failed its check.
    Incorrect = 2,
};

} // namespace ZolvaInstaller::InstallClient

Q_DECLARE_METATYPE(ZolvaInstaller::InstallClient::UnifiedPackageIntegrityStatus)
