#include "core/utils/console_writer.h"

#include "core/log/log.h"
#include "core/log/shown_text.h"
#include "core/user_visible_strings_base.h"

#include <algorithm>
#include <numeric>

#include <unistd.h>

namespace ZolvaInstaller::Core::Utils {

ConsoleWriter& ConsoleWriter::Instance()
{
    static ConsoleWriter writer;
    return writer;
}

void ConsoleWriter::Message(const QString& text, bool toLog)
{
    Instance().MessageToConsole(text, toLog);
}

void ConsoleWriter::Message(const char* const& key, bool toLog)
{
    Instance().MessageToConsole(key, toLog);
}

void ConsoleWriter::Table(const Rows& rows, QChar separator, bool toLog)
{
    Instance().TableToConsole(rows, separator, toLog);
}

void ConsoleWriter::Error(const QString& text, bool toLog)
{
    Instance().ErrorToConsole(text, toLog);
}

void ConsoleWriter::Error(const char* const& key, bool toLog)
{
    Instance().ErrorToConsole(UserVisibleStringsBase::Translate(key), toLog);
}

void ConsoleWriter::Transient(const QString& text)
{
    ConsoleWriter& writer = Instance();
    if (!OutputIsTerminal()) {
        writer.MessageToConsole(text, false);
        return;
    }
    // Back to the start of the line, the text, and the rest of the line
    // cleared, so a shorter text leaves nothing of the longer one before.
    writer.transientOpen = writer.output.Write("\r" + text.toUtf8() + "\033[K");
}

bool ConsoleWriter::OutputIsTerminal()
{
    return isatty(STDOUT_FILENO) == 1;
}

void ConsoleWriter::Hold() {}

void ConsoleWriter::EndTransient()
{
    if (transientOpen) {
        transientOpen = false;
        output.Write("\n");
    }
}

namespace {

// A failure text as the terminal gets it: one longer than a screenful of
// screens keeps its head and its tail, with the count of what is left out
// between them (the log, when it gets the text, has it whole).
QByteArray Bounded(const QByteArray& bytes)
{
    constexpr qsizetype part = 16 * 1024;
    if (bytes.size() <= 4 * part) {
        return bytes;
    }
    const qsizetype left = bytes.size() - 2 * part;
    return bytes.left(part) + "\n... (" + QByteArray::number(left) + " bytes left out here; the log has them) ...\n" +
           bytes.right(part);
}

}  // namespace

void ConsoleWriter::ErrorToConsole(const QString& text, bool toLog)
{
    EndTransient();
    // A text may carry what a program of a package printed: its control
    // characters reach the terminal as escapes, never as its sequences, and
    // megabytes of it do not flood the terminal.
    errors.Write(Bounded(LogFormat::ShownText(text).toUtf8()) + '\n');
    if (toLog) {
        Log::Instance().Message(Log::info, false, text);
    }
}

void ConsoleWriter::MessageToConsole(const QString& text, bool toLog)
{
    EndTransient();
    output.Write(text.toUtf8() + '\n');
    if (toLog) {
        Log::Instance().Message(Log::info, false, text);
    }
}

void ConsoleWriter::MessageToConsole(const char* const& key, bool toLog)
{
    MessageToConsole(UserVisibleStringsBase::Translate(key), toLog);
}

void ConsoleWriter::TableToConsole(const Rows& rows, QChar separator, bool toLog)
{
    const QList<int> widths = GetLineElementsSize(rows);
    const int total = std::accumulate(widths.cbegin(), widths.cend(), 0);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (i == 1 && !separator.isNull()) {
            MessageToConsole(QString(separator).leftJustified(total, separator), toLog);
        }
        MessageToConsole(GetLineForTable(rows.at(i), widths), toLog);
    }
}

QList<int> ConsoleWriter::GetLineElementsSize(const Rows& rows) const
{
    QList<int> widths;
    for (const Row& row : rows) {
        for (qsizetype column = 0; column < row.size(); ++column) {
            const int width = static_cast<int>(row.at(column).size()) + 1;
            if (column == widths.size()) {
                widths.append(width);
            } else {
                widths[column] = std::max(widths.at(column), width);
            }
        }
    }
    return widths;
}

QString ConsoleWriter::GetLineForTable(const Row& row, const QList<int>& widths) const
{
    QString line;
    for (qsizetype column = 0; column < row.size(); ++column) {
        line += row.at(column).leftJustified(widths.value(column, 0), ' ');
    }
    return line;
}

}  // namespace ZolvaInstaller::Core::Utils
