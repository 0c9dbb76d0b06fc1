#pragma once

#include "manifestloader/signed_translation.h"

#include <QLocale>

namespace ZolvaInstaller::InstallClient {

// The installer's texts (SignedTranslation of "inst"), chosen once per
// process at the first use: the executors and the lines of a run that fails
// before it has an application object show the same texts.
class InstallerTexts {
public:
    static const SignedTranslation& Get();
    static QLocale Locale();
};

} // namespace ZolvaInstaller::InstallClient
