#pragma once

#include "core/utils/console_stream.h"

#include <QChar>
#include <QList>
#include <QString>

#include <iostream>

namespace ZolvaInstaller::Core::Utils {

// Writes the installer's console output: single lines and aligned tables,
// each line optionally copied into the log as an info message. Keys in
// square brackets are translated first.
//
// A console that went away (the output piped into "head" or a pager that
// was quit) stops nothing: the lines meant for the log still reach it, and
// the log says once that the console's output was closed (ConsoleStream).
//
// A table is a list of rows, row 0 the header; each column is as wide as its
// longest cell plus one blank. A separator character draws a rule under the
// header.
class ConsoleWriter {
public:
    using Row = QList<QString>;
    using Rows = QList<Row>;

    virtual ~ConsoleWriter() = default;
    ConsoleWriter(const ConsoleWriter&) = delete;
    ConsoleWriter& operator=(const ConsoleWriter&) = delete;

    static ConsoleWriter& Instance();

    static void Message(const QString& text, bool toLog);
    static void Message(const char* const& key, bool toLog);
    static void Table(const Rows& rows, QChar separator, bool toLog);
    // A line about a failure: on the standard error, so that what a script
    // reads from the standard output stays results and tables. A failure may
    // quote what a program of a package printed: its control characters but
    // line feeds and tabs are written as escapes ("\x1b"), as the log shows
    // them, never as terminal sequences; a text over 64 KiB keeps its first
    // and last 16 KiB on the terminal, saying how much is left out.
    static void Error(const QString& text, bool toLog);
    static void Error(const char* const& key, bool toLog);
    // A line that the next line replaces when the standard output is a
    // terminal (written after a carriage return, without a line end); a
    // plain line otherwise. The next Message or Error ends it first.
    static void Transient(const QString& text);
    static bool OutputIsTerminal();
    // Waits for nothing; a place for a pause after the service mode's output.
    static void Hold();

    // One line on the standard output, as UTF-8.
    void MessageToConsole(const QString& text, bool toLog);
    void MessageToConsole(const char* const& key, bool toLog);
    void ErrorToConsole(const QString& text, bool toLog);
    // Header, rule (when the separator is not null and a second row exists),
    // then the other rows.
    void TableToConsole(const Rows& rows, QChar separator, bool toLog);

    // The width of every column: its longest cell plus one.
    QList<int> GetLineElementsSize(const Rows& rows) const;
    // The row's cells, each padded with blanks to its column's width.
    QString GetLineForTable(const Row& row, const QList<int>& widths) const;

private:
    ConsoleWriter() = default;
    // Ends a transient line still open on the terminal.
    void EndTransient();

    bool transientOpen = false;
    ConsoleStream output{std::cout, "standard output"};
    ConsoleStream errors{std::cerr, "standard error"};
};

}  // namespace ZolvaInstaller::Core::Utils
