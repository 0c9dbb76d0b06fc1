#pragma once

#include "core/commandline/command_line_builder.h"

namespace ZolvaInstaller::Core::CommandLine {

// The arguments of one back-end run.
class StowkeeperCommandLineBuilder : public ICommandLineBuilder {
public:
    void SetForce();
    void SetIgnoreErrors();
    void SetSession(const QString& id);
    void SetComponentManifest(const QString& path);
    void SetInstallerId(const QString& id);
    void SetInstallerCache(const QString& dir);
    void SetInstance(const QString& name);
    // The language is written only when it is not empty.
    void SetComponent(const QString& id, const Version& version, const QString& language);
    void SetPackage(const QString& id, const Version& version);
};

} // namespace ZolvaInstaller::Core::CommandLine
