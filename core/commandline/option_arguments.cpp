/*
 * Writes one option as one or two arguments, depending on its value: "x" gives "--name" and "x".
 */
#include "core/commandline/option_arguments_p.h"

namespace ZolvaInstaller::Core::CommandLine {

void AppendOptionArguments(QStringList& arguments, const QString& name, const QString& value, bool isFlag)
{
    if (isFlag) {
        arguments.append(QStringLiteral("--%1").arg(name));
    } else if (value.isEmpty() || value.startsWith(QLatin1Char('-'))) {
        // Joined by '=', a value "-1" stays attached as "--name=-1", and an empty one still shows.
        arguments.append(QStringLiteral("--%1=%2").arg(name, value));
    } else {
        arguments.append(QStringLiteral("--%1").arg(name));
        arguments.append(value);
    }
}

} // namespace ZolvaInstaller::Core::CommandLine
