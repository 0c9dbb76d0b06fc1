#pragma once

// A component node with a manifest held in memory, for the tests of the
// pre- and post-operation actions.

#include "datamodel/package/unified_package_manifest.h"
#include "installclient/engine/graph_node.h"
#include "installclient/engine/component_data.h"
#include "metavariables/meta_variables_manager.h"
#include "tests/support/in_memory_manifest_source.h"

#include <QMap>

#include <memory>

namespace ZolvaInstaller::Testing {

using ActionNode = InstallClient::GraphNode<InstallClient::ComponentData>;

inline std::shared_ptr<DataModel::UnifiedPackageManifest> ActionManifest(
    DataModel::ManifestType type = DataModel::ManifestType::component)
{
    auto manifest = std::make_shared<DataModel::UnifiedPackageManifest>();
    manifest->SetId("prod.main");
    manifest->SetVersion("2.1");
    manifest->SetType(type);
    return manifest;
}

// A node for the manifest with the variables set on the node itself.
inline std::unique_ptr<ActionNode> NewActionNode(std::shared_ptr<DataModel::UnifiedPackageManifest> manifest,
                                                 const QMap<QString, QString>& variables = {})
{
    auto node = std::make_unique<ActionNode>(std::make_unique<InMemoryManifestSource>(std::move(manifest)), nullptr,
                                             InstallClient::SignedFileSize());
    for (auto variable = variables.cbegin(); variable != variables.cend(); ++variable) {
        node->metaVariables->SetVariable(variable.key(), variable.value());
    }
    return node;
}

} // namespace ZolvaInstaller::Testing
