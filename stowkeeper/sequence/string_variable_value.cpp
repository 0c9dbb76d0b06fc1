/*
 * Reads a variable as text and folds every case without usable text into one empty string, so
 * callers cannot tell a missing value from an empty one.
 */
#include "stowkeeper/sequence/string_variable_value.h"

#include "metavariables/meta_variables_manager.h"

#include <QVariant>

namespace ZolvaInstaller::Stowkeeper::Sequence {

QString GetStringVariableValue(const QString& name, MetaVariables::MetaVariablesManager& variables)
{
    const QVariant value = variables.GetValue(name, false);
    if (!value.isValid() || value.isNull() || !value.canConvert<QString>()) {
        return QString();
    }
    return value.toString();
}

} // namespace ZolvaInstaller::Stowkeeper::Sequence
