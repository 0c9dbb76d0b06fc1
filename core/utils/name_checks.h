#pragma once

#include <QByteArray>
#include <QString>

namespace ZolvaInstaller::Core::Utils {

// Whether the text holds a control character (C0 or DEL): a line break in a
// name would split the one-name-a-line lists the installation keeps.
bool HasControlCharacters(const QByteArray& text);
bool HasControlCharacters(const QString& text);

// Whether the bytes are valid UTF-8 (a name that is not would be changed on
// its way to disk and back).
bool IsUtf8(const QByteArray& text);

// The bytes as one line of text for a message: valid UTF-8 as it is, control
// characters as \n, \r, \t or \xNN, and bytes that are not UTF-8 as \xNN.
QString ShownName(const QByteArray& text);
QString ShownName(const QString& text);

}  // namespace ZolvaInstaller::Core::Utils
