/*
 * Deletes the package's registration by one of three paths, chosen from the component's type and
 * the force flag.
 */
#include "stowkeeper/actions/unregister_action.h"

#include "core/log/log.h"
#include "database/db/cache_database.h"
#include "datamodel/enum_texts.h"
#include "stowkeeper/data_manager.h"

namespace ZolvaInstaller::Stowkeeper {

void UnregisterAction::Execute()
{
    Core::Log::LogInfo("Unregister the unified package.");
    DataManager& data = *GetDataManager();
    const QString type = data.componentData.GetType();
    // An empty type never reaches the mapper; it counts as not a product and goes on to the
    // component branches.
    if (!type.isEmpty() && DataModel::ManifestTypeMapper::FromString(type) == DataModel::ManifestType::product) {
        GetDB()->RemoveProduct(data.productData);
    } else if (data.IsForced()) {
        // The second element of each row is the owning product; without rows nothing is removed.
        for (const StowkeeperCommon::DB::ComponentState& row : data.packageStatus.states) {
            GetDB()->RemoveComponent(data.componentData, std::get<1>(row));
        }
    } else {
        GetDB()->RemoveComponent(data.componentData, data.productData);
    }
    Core::Log::LogInfo("Unified package is unregistered.");
}

} // namespace ZolvaInstaller::Stowkeeper
