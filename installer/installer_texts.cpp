/*
 * Holds the chosen translation in a function-local static, so concurrent first calls build it
 * once; the locale is fixed, whatever the system's.
 */
#include "installer/installer_texts.h"

namespace ZolvaInstaller::InstallClient {

const SignedTranslation& InstallerTexts::Get()
{
    static const SignedTranslation texts =
        SignedTranslation::Choose(QStringLiteral("inst"), Locale(), QStringLiteral("<Installer>"));
    return texts;
}

QLocale InstallerTexts::Locale()
{
    return QLocale(QLocale::English, QLocale::UnitedStates);
}

} // namespace ZolvaInstaller::InstallClient
