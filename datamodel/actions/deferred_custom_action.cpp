/*
 * Sends an id given at construction through SetId, so both routes check the format before storing.
 */
#include "datamodel/actions/deferred_custom_action.h"

#include "datamodel/id_format.h"

namespace ZolvaInstaller::DataModel {

DeferredCustomAction::DeferredCustomAction(const QString& id)
{
    SetId(id);
}

void DeferredCustomAction::SetId(const QString& id)
{
    CheckIdFormat(id);
    this->id = id;
}

} // namespace ZolvaInstaller::DataModel
