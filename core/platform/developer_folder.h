#pragma once

#include <QString>

namespace ZolvaInstaller::Core::Platform {

// The system folder in which the IDE looks for plug-in folders, one per IDE
// version, with a closing slash: "/Library/Application Support/Developer/".
// The environment variable ZOLVA_DEVELOPER_FOLDER, when set and not empty,
// names another folder (tests point it at a private one); a closing slash
// is added when it lacks one.
QString DeveloperSupportFolder();

} // namespace ZolvaInstaller::Core::Platform
