#pragma once

#include "core/commandline/command_line_builder.h"

namespace ZolvaInstaller::Core::CommandLine {

// The arguments of the installer's relaunch of itself.
class InstallerCommandLineBuilder : public ICommandLineBuilder {
public:
    void SetSilent();
    void SetCLI();
    void SetSelfRemove();
    void SetDetectDisplay();
    void SetDetectOpenGl();
    void SetComponents(const QString& expression);
    void SetPackagePath(const QString& path);
    // The licence agreement accepted ("accept").
    void SetEula();
    // Consent to the software improvement program given ("yes").
    void SetZolvaSwImprovementProgramConsent();
    // Going on past errors of optional components ("yes"). The installer's
    // own parser does not read this option: it lists it as unknown.
    void SetContinueWithOptionalError();
};

} // namespace ZolvaInstaller::Core::CommandLine
