#pragma once

#include <QString>
#include <QStringList>

namespace ZolvaInstaller::Core::CommandLine {

// The form of a command-line argument, option value or proxy that may be
// logged: the password of a value read as the proxy option reads it
// ([scheme://][user[:password]@]host[:port], alone or after "name="), is
// replaced by "***", whatever characters the user part and the password
// hold. Everything else is kept as it is.
QString MaskCredentials(const QString& text);

// The arguments in their logged form (control characters shown as
// escapes), joined by single blanks.
QString MaskedArgumentLine(const QStringList& arguments);

} // namespace ZolvaInstaller::Core::CommandLine
