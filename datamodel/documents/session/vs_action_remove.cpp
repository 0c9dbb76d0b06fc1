/*
 * Adds a Visual Studio version to a remove action through the same helper as VSActionInstall, with
 * its own warning text.
 */
#include "datamodel/documents/session/vs_action_remove.h"

#include "datamodel/vs_versions_p.h"

namespace ZolvaInstaller::DataModel {

void VSActionRemove::PushBackVSVersion(const QString& version)
{
    // Without the namespace the call would resolve to this one-argument member and not compile.
    DataModel::PushBackVSVersion(
        vsVersions, version, GetId(),
        QStringLiteral("<VSActionRemove::PushBackVSVersion>. VSActionRemove [%1] already has VSVersion [%2]"));
}

} // namespace ZolvaInstaller::DataModel
