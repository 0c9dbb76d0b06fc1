/*
 * Turns the bytes of an option file into entries, line by line. Each line is checked as raw bytes
 * first, then decoded, skipped or split at its first '='. The first unusable line ends the reading
 * through Refused, which starts from a new content, so entries gathered before it are not
 * returned.
 */
#include "core/commandline/option_file.h"

#include <QByteArrayView>

namespace ZolvaInstaller::Core::CommandLine {

namespace {

OptionFileContent Refused(int line, OptionFileRefusal refusal)
{
    OptionFileContent content;
    content.refusedLine = line;
    content.refusal = refusal;
    return content;
}

} // namespace

OptionFileContent ReadOptionFileText(QByteArray text)
{
    static const QByteArray byteOrderMark("\xEF\xBB\xBF");
    if (text.startsWith(byteOrderMark)) {
        text.remove(0, byteOrderMark.size());
    }
    OptionFileContent content;
    // Text that ends with a line feed gives one last empty piece, which is skipped like any blank
    // line.
    const QList<QByteArray> lines = text.split('\n');
    for (qsizetype index = 0; index < lines.size(); ++index) {
        const int number = static_cast<int>(index + 1);
        QByteArray bytes = lines.at(index);
        if (bytes.endsWith('\r')) {
            bytes.chop(1);
        }
        // Checked before anything is skipped: a comment that is no text
        // is no option file's either.
        if (bytes.contains('\0')) {
            return Refused(number, OptionFileRefusal::HoldsNul);
        }
        if (!QByteArrayView(bytes).isValidUtf8()) {
            return Refused(number, OptionFileRefusal::NotUtf8);
        }
        const QString line = QString::fromUtf8(bytes);
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')) || trimmed.startsWith(QLatin1Char(';'))) {
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        OptionFileEntry entry;
        entry.line = number;
        entry.name = (equals < 0 ? line : line.left(equals)).trimmed().toLower();
        if (equals >= 0) {
            entry.value = line.mid(equals + 1).trimmed();
        }
        // The bracket needs its own test: "[a=b]" would otherwise pass as an option named "[a".
        if (entry.name.isEmpty() || trimmed.startsWith(QLatin1Char('['))) {
            return Refused(number, OptionFileRefusal::NoOption);
        }
        content.entries.append(entry);
    }
    return content;
}

} // namespace ZolvaInstaller::Core::CommandLine
