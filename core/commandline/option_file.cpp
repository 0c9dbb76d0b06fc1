#include "core/commandline/option_file.h"

namespace ZolvaInstaller::Core::CommandLine {

OptionFileContent ReadOptionFileText(const QByteArray& text)
{
    OptionFileContent content;
    const QList<QByteArray> lines = text.split('\n');
    for (qsizetype index = 0; index < lines.size(); ++index) {
        QByteArray bytes = lines.at(index);
        if (bytes.endsWith('\r')) {
            bytes.chop(1);
        }
        const QString line = QString::fromUtf8(bytes);
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')) || trimmed.startsWith(QLatin1Char(';'))) {
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        OptionFileEntry entry;
        entry.line = static_cast<int>(index + 1);
        entry.text = line;
        entry.name = (equals < 0 ? line : line.left(equals)).trimmed().toLower();
        if (equals >= 0) {
            entry.value = line.mid(equals + 1);
        }
        if (entry.name.isEmpty() || trimmed.startsWith(QLatin1Char('['))) {
            content.refusedLine = entry.line;
            content.refusedText = line;
            content.entries.clear();
            return content;
        }
        content.entries.append(entry);
    }
    return content;
}

} // namespace ZolvaInstaller::Core::CommandLine
