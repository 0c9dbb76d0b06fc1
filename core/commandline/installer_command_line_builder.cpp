/*
 * Turns the choices for a relaunch into options: switches go through SetFlag with a name alone,
 * the rest through SetOption with a name and a text. Consents take no argument and write a fixed
 * word, so a caller can give a consent but not refuse one here.
 */
#include "core/commandline/installer_command_line_builder.h"

#include "core/commandline/command_line_option_names.h"

namespace ZolvaInstaller::Core::CommandLine {

void InstallerCommandLineBuilder::SetSilent()
{
    SetFlag(Silent);
}

void InstallerCommandLineBuilder::SetCLI()
{
    SetFlag(CLI);
}

void InstallerCommandLineBuilder::SetSelfRemove()
{
    SetFlag(SelfRemove);
}

void InstallerCommandLineBuilder::SetDetectDisplay()
{
    SetFlag(DetectDisplay);
}

void InstallerCommandLineBuilder::SetDetectOpenGl()
{
    SetFlag(DetectOpenGl);
}

void InstallerCommandLineBuilder::SetComponents(const QString& expression)
{
    SetOption(Components, expression);
}

void InstallerCommandLineBuilder::SetPackagePath(const QString& path)
{
    SetOption(PackagePath, path);
}

void InstallerCommandLineBuilder::SetEula()
{
    // ParseEulaAcceptance compares the exact word, so this must stay in step with its table:
    // "Accept" would be read as None.
    SetOption(Eula, QStringLiteral("accept"));
}

void InstallerCommandLineBuilder::SetZolvaSwImprovementProgramConsent()
{
    SetOption(ZolvaSWImprovementProgramConsent, QStringLiteral("yes"));
}

void InstallerCommandLineBuilder::SetContinueWithOptionalError()
{
    SetOption(ContinueWithOptionalError, QStringLiteral("yes"));
}

} // namespace ZolvaInstaller::Core::CommandLine
