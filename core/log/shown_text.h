#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace ZolvaInstaller::Core::LogFormat {

// Appends `code` as `prefix` and `digits` lower-case hex digits.
void AppendEscape(std::string& shown, const char* prefix, unsigned code, int digits);

// Appends one line of a text (no line feed in it) with every control
// character shown as an escape ("\r", "\xNN", "\uNNNN"): a carriage return,
// a terminal sequence or a character other readers break lines at cannot
// hide or rewrite what the reader sees. Tabs stay.
void AppendShown(std::string& shown, std::string_view line);

// The text with its line feeds and tabs as they are and every other control
// character shown as AppendShown shows it: what a program of a package
// printed reaches a terminal as text, never as a terminal sequence.
QString ShownText(const QString& text);

}  // namespace ZolvaInstaller::Core::LogFormat
