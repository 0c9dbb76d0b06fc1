#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace ZolvaInstaller::Core::CommandLine {

// One option of an option file (the file named by "--config").
struct OptionFileEntry {
    // 1 for the first line of the file.
    int line = 0;
    // The text before the first "=", without surrounding blanks, in lower
    // case (as option names on the command line are).
    QString name;
    // What follows the first "=", without the blanks right after "=" and at
    // the line's end; empty for a line without "=".
    QString value;
};

// Why a line of an option file cannot be used.
enum class OptionFileRefusal {
    None,
    NoOption, // a "[section]" line, a line without a name
    NotUtf8,
    HoldsNul,
};

// What an option file holds, or the first line that cannot be used.
struct OptionFileContent {
    QList<OptionFileEntry> entries;
    // 0 when every line could be read; else the first line that could not
    // (its text is not kept: it may hold a secret), and why.
    int refusedLine = 0;
    OptionFileRefusal refusal = OptionFileRefusal::None;
};

// The largest option file that is read, in bytes: options need far less,
// and a larger file is no option file.
constexpr qint64 kMaxOptionFileSize = 1024 * 1024;

// Reads option-file text (UTF-8, a byte order mark at its start skipped):
// one "name=value" per line, a flag written as "name=" or "name". The
// value runs to the end of the line and loses the blanks right after "="
// and at the line's end; the rest is taken as written: no quotes, escapes,
// comments or lists inside it. Empty lines and lines whose first character
// other than a blank is "#" or ";" are skipped. A "[section]" line, a line
// without a name, a line that is not valid UTF-8 and one that holds a NUL
// byte are refused. A line ends at a line feed; one carriage return before
// it is dropped.
OptionFileContent ReadOptionFileText(QByteArray text);

} // namespace ZolvaInstaller::Core::CommandLine
