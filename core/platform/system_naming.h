#pragma once

#include <QByteArray>
#include <QString>

#include <string>

namespace ZolvaInstaller::Core::Platform {

// How the operating system names itself and how to ask it for its version.
struct SystemNaming {
    QString family;
    QString type;
    // A fixed shell command that prints the version (one line), and the name
    // of what it asks, for the log.
    std::string versionCommand;
    QString versionSource;
    // "%1" takes the version's short form; a text without "%1" is used as it is.
    QString friendlyNameFormat;
};

// The naming of the system this program runs on.
SystemNaming CurrentSystemNaming();

// The naming of a Linux system from its os-release text: the family is the
// distribution's NAME (else PRETTY_NAME, else "Linux"), the type "Linux".
SystemNaming LinuxSystemNaming(const QByteArray& osRelease);

// The naming of macOS: sw_vers, "macOS %1".
SystemNaming MacOsSystemNaming();

// Does nothing where the system has no dock.
void HideApplicationDockIcon();

}  // namespace ZolvaInstaller::Core::Platform
