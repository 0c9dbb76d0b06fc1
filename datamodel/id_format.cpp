#include "datamodel/id_format.h"

#include "datamodel/text_format_p.h"

namespace ZolvaInstaller::DataModel {

void CheckIdFormat(const QString& id)
{
    TextFormat::Require(TextFormat::IsId(id), "Incorrect id format: ", id);
}

} // namespace ZolvaInstaller::DataModel
