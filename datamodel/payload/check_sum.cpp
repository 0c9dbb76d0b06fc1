/*
 * Validates the text of an expected digest before storing it, so a refused text changes nothing.
 */
#include "datamodel/payload/check_sum.h"

#include "datamodel/text_format_p.h"

namespace ZolvaInstaller::DataModel {

void CheckSum::SetValue(const QString& value)
{
    TextFormat::Require(TextFormat::IsChecksumValue(value), "Incorrect checkSum format: ", value);
    this->value = value;
}

} // namespace ZolvaInstaller::DataModel
