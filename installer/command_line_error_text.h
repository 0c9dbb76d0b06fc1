#pragma once

#include <QString>

namespace ZolvaInstaller::InstallClient {

// The parser and its validators describe a command line they cannot use by
// a key filled with the option ("[Key|Name[--proxy]]"). They do so before
// any translation is installed, so this gives the text of the key in the
// program's translation file, filled with the same values; a text that is
// no such key, or a key without translation, comes back unchanged.
QString ReadableCommandLineError(const QString& text);

} // namespace ZolvaInstaller::InstallClient
