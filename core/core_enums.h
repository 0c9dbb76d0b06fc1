#pragma once

#include "core/core_exception.h"

#include <QHash>
#include <QObject>
#include <QString>

namespace ZolvaInstaller::Core {
Q_NAMESPACE

// The result of a run (the installer's exit codes) and of long-running core
// objects. Plain integer results use the same meaning: 0 success, 1 failure.
enum class ReturnCode { Success = 0, Error = 1, Cancel = 2, InvalidCommandLine = 3, AdminRightsRequired = 4 };
Q_ENUM_NS(ReturnCode)

// The action that a run or an operation performs.
enum class InstallMode { None = 0, Install = 1, Modify = 2, Repair = 3, Remove = 4, Download = 5, ConsoleWriter = 6, Update = 7 };
Q_ENUM_NS(InstallMode)

extern const QHash<QString, InstallMode> installModeMap;

// The text of `value` in `table`; throws CoreException when it has none.
template <class Enum>
QString EnumToString(Enum value, const QHash<QString, Enum>& table)
{
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        if (it.value() == value) {
            return it.key();
        }
    }
    throw CoreException(QString("'%1' is missing in enum mapping table. Conversion to string is failed.")
                            .arg(static_cast<long long>(value)));
}

// The value stored under `text` (exact, case-sensitive); throws CoreException
// for a text the table does not hold.
template <class Enum>
Enum StringToEnum(const QString& text, const QHash<QString, Enum>& table)
{
    const auto it = table.constFind(text);
    if (it == table.cend()) {
        throw CoreException(QString("'%1' is unknown enum type name. Conversion to string is failed.").arg(text));
    }
    return it.value();
}

}  // namespace ZolvaInstaller::Core
