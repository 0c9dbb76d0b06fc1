/*
 * Appends a product tag only after its format check, so a refused tag leaves the list unchanged.
 */
#include "datamodel/dependencies/when.h"

#include "datamodel/text_format_p.h"

namespace ZolvaInstaller::DataModel {

void When::PushBackProductTag(const QString& tag)
{
    TextFormat::CheckProductTag(tag);
    productTags.append(tag);
}

} // namespace ZolvaInstaller::DataModel
