/*
 * Sets an action's id only after its format check has passed.
 */
#include "datamodel/actions/custom_action.h"

#include "datamodel/id_format.h"

namespace ZolvaInstaller::DataModel {

void CustomAction::SetId(const QString& id)
{
    CheckIdFormat(id);
    this->id = id;
}

} // namespace ZolvaInstaller::DataModel
