#pragma once

#include <QString>

#include <utility>

namespace ZolvaInstaller::DataModel {
class MediaResource;
}
namespace ZolvaInstaller::MetaVariables {
class MetaVariablesManager;
}

namespace ZolvaInstaller::InstallClient {

// The image source of a splash-screen resource and its scale factor: the
// local file URL of its file name when `vars` resolves that name to an
// existing file, else its Base64 data as a "data:image/png;base64," URL.
// False, with `out` holding the empty data, when there is neither.
bool readSplashscreenFromResource(const DataModel::MediaResource& resource, std::pair<QString, int>& out,
                                  MetaVariables::MetaVariablesManager* vars);

} // namespace ZolvaInstaller::InstallClient
