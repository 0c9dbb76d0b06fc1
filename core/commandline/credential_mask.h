#pragma once

#include <QString>
#include <QStringList>

namespace ZolvaInstaller::Core::CommandLine {

// The form of a command-line argument or option value that may be logged: a
// password written in the user-information form (user, colon, password, at
// sign, host), alone or after "://" or "=", is replaced by "***". Everything
// else is kept as it is.
QString MaskCredentials(const QString& text);

// The arguments in their logged form, joined by single blanks.
QString MaskedArgumentLine(const QStringList& arguments);

} // namespace ZolvaInstaller::Core::CommandLine
