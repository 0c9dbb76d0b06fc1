/*
 * Adds a Visual Studio version to an install action by handing its list, its id and a warning text
 * to a helper that VSActionRemove uses too.
 */
#include "datamodel/documents/session/vs_action_install.h"

#include "datamodel/vs_versions_p.h"

namespace ZolvaInstaller::DataModel {

void VSActionInstall::PushBackVSVersion(const QString& version)
{
    // The namespace must be spelled out: inside the member, the bare name finds the member itself,
    // which takes one argument.
    DataModel::PushBackVSVersion(
        vsVersions, version, GetId(),
        QStringLiteral("<VSActionInstall::PushBackVSVersion>. VSActionInstall [%1] already has VSVersion [%2]"));
}

} // namespace ZolvaInstaller::DataModel
