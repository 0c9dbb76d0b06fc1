#pragma once

#include "core/user_visible_strings_base.h"
#include "core/utils/console_writer.h"

#include <QString>

namespace ZolvaInstaller::InstallClient {

// Writes the translated key to the console and the main log.
inline void Print(const char* key)
{
    Core::Utils::ConsoleWriter::Message(key, true);
}

// The same for a key with place markers, filled in order with the values.
template <class... Values> void Print(const char* key, const Values&... values)
{
    QString text = Core::UserVisibleStringsBase::Translate(key);
    ((text = text.arg(values)), ...);
    Core::Utils::ConsoleWriter::Message(text, true);
}

} // namespace ZolvaInstaller::InstallClient
