#pragma once

#include <QString>
#include <QStringList>

namespace ZolvaInstaller::InstallClient {

// The parser and its validators describe a command line they cannot use by
// a key filled with the option ("[Key|Name[--proxy]]"). They do so before
// any translation is installed, so this gives the text of the key in the
// program's translation file, filled with the same values; a text that is
// no such key, or a key without translation, comes back unchanged.
QString ReadableCommandLineError(const QString& text);

// The text of a key in the program's translation file (read without an
// application object), its place markers filled in order with the values;
// the key itself when the file has no text for it.
QString CommandLineText(const char* key, const QStringList& values = {});

} // namespace ZolvaInstaller::InstallClient
