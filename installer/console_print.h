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

// The translated key with its place markers filled in order with the values.
template <class... Values> QString TranslatedText(const char* key, const Values&... values)
{
    QString text = Core::UserVisibleStringsBase::Translate(key);
    ((text = text.arg(values)), ...);
    return text;
}

// The same for a key with place markers, filled in order with the values.
template <class... Values> void Print(const char* key, const Values&... values)
{
    Core::Utils::ConsoleWriter::Message(TranslatedText(key, values...), true);
}

// A failure's line: on the standard error and in the main log.
template <class... Values> void PrintError(const char* key, const Values&... values)
{
    Core::Utils::ConsoleWriter::Error(TranslatedText(key, values...), true);
}

} // namespace ZolvaInstaller::InstallClient
