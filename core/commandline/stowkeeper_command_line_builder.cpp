/*
 * Turns typed values into command-line options: switches go through SetFlag, single texts through
 * SetOption, and a component's id, version and language together through SetVersionedId. The
 * setters add no checks of their own and hand ids and paths on as given.
 */
#include "core/commandline/stowkeeper_command_line_builder.h"

#include "core/commandline/command_line_option_names.h"
#include "core/version.h"

namespace ZolvaInstaller::Core::CommandLine {

void StowkeeperCommandLineBuilder::SetForce()
{
    SetFlag(Force);
}

void StowkeeperCommandLineBuilder::SetIgnoreErrors()
{
    SetFlag(IgnoreErrors);
}

void StowkeeperCommandLineBuilder::SetSession(const QString& id)
{
    SetOption(Session, id);
}

void StowkeeperCommandLineBuilder::SetComponentManifest(const QString& path)
{
    SetOption(ComponentManifest, path);
}

void StowkeeperCommandLineBuilder::SetInstallerId(const QString& id)
{
    SetOption(InstallerId, id);
}

void StowkeeperCommandLineBuilder::SetInstallerCache(const QString& dir)
{
    SetOption(InstallerCache, dir);
}

void StowkeeperCommandLineBuilder::SetInstance(const QString& name)
{
    SetOption(Instance, name);
}

void StowkeeperCommandLineBuilder::SetComponent(const QString& id, const Version& version, const QString& language)
{
    // The first three arguments are option names and the last three their values, in the same
    // order; a swap among the names would mislabel the values.
    SetVersionedId(ComponentId, ComponentVersion, ComponentLanguage, id, version, language);
}

void StowkeeperCommandLineBuilder::SetPackage(const QString& id, const Version& version)
{
    SetOption(PackageId, id);
    // SetOption gets text, so the version is converted here, while SetVersionedId above takes the
    // Version itself.
    SetOption(PackageVersion, version.ToString());
}

} // namespace ZolvaInstaller::Core::CommandLine
