#pragma once

#include <QString>
#include <QStringList>

namespace ZolvaInstaller::Core::CommandLine {

// Appends one option in the form that the command-line parser reads back: a
// flag as "--name"; a value as "--name" and the value, or as "--name=value"
// when the value is empty or starts with "-" (the parser would otherwise take
// the option as a flag).
void AppendOptionArguments(QStringList& arguments, const QString& name, const QString& value, bool isFlag);

} // namespace ZolvaInstaller::Core::CommandLine
