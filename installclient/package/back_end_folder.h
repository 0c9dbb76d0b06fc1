#pragma once

#include <QString>

namespace ZolvaInstaller::InstallClient {

// Whether the folder is the back end's, as shipped or as a self-removal cut
// short left it: it holds the back end's signed manifest, or the back end's
// signed file list that names that manifest (the list goes last, so a
// removal that was stopped after taking the manifest leaves it, and what
// the list names is all that is ever removed by it).
bool IsBackEndFolder(const QString& folder);

} // namespace ZolvaInstaller::InstallClient
