/*
 * Checks ids before they are used as folder names; an ordinary id and an instance id share the
 * character rules but differ in length, emptiness and exception type.
 */
#include "datamodel/id_format.h"

#include "core/core_exception.h"
#include "datamodel/text_format_p.h"

namespace ZolvaInstaller::DataModel {

void CheckIdFormat(const QString& id)
{
    TextFormat::Require(TextFormat::IsId(id), "Incorrect id format: ", id);
}

void CheckInstanceIdFormat(const QString& id)
{
    // Empty is tested separately because IsId needs at least one character. The limit is
    // inclusive: 64 characters pass, 65 do not, and a braced GUID with its 38 fits.
    if (id.isEmpty() || (id.size() <= maxInstanceIdLength && TextFormat::IsId(id))) {
        return;
    }
    throw Core::ArgumentException(
        QString("Incorrect instance id: '%1'. An instance id is at most %2 ASCII letters, digits, '{', '}', '.', "
                "'_' and '-', and not '.' or '..'.")
            .arg(id)
            .arg(maxInstanceIdLength));
}

} // namespace ZolvaInstaller::DataModel
