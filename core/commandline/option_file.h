#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace ZolvaInstaller::Core::CommandLine {

// One option of an option file (the file named by "--config").
struct OptionFileEntry {
    // 1 for the first line of the file.
    int line = 0;
    // The line as written, without its line end.
    QString text;
    // The text before the first "=", without surrounding blanks, in lower
    // case (as option names on the command line are).
    QString name;
    // Everything after the first "=", exactly as written; empty for a line
    // without "=".
    QString value;
};

// What an option file holds, or the first line that is no option.
struct OptionFileContent {
    QList<OptionFileEntry> entries;
    // 0 when every line could be read; else the line that could not, and
    // its text.
    int refusedLine = 0;
    QString refusedText;
};

// Reads option-file text (UTF-8): one "name=value" per line, a flag written
// as "name=" or "name". The value runs to the end of the line and is taken
// as written: no quotes, escapes, comments or lists inside it. Empty lines
// and lines whose first character other than a blank is "#" or ";" are
// skipped. A "[section]" line and a line without a name are refused. A line
// ends at a line feed; one carriage return before it is dropped.
OptionFileContent ReadOptionFileText(const QByteArray& text);

} // namespace ZolvaInstaller::Core::CommandLine
