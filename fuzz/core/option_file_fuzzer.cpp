// Reads random option files (the file "--config" names) and checks that each
// value is the text after the first "=" of its line exactly as written, and
// that a parse that succeeds gives every option the value of its last line,
// while one that fails says why. The lines are split here independently of
// the reader, so a reader that cuts, decodes or merges values is caught.
//
// Run with -detect_leaks=0 (the log keeps every argument line).

#include "core/commandline/bootstrapper_installer_command_line_parser.h"
#include "core/commandline/option_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QStringList>

#include <cstdint>
#include <cstdlib>

using namespace ZolvaInstaller::Core::CommandLine;

namespace {

class Probe : public BootstrapperInstallerCommandLineParser {
public:
    using CommandLineParserBase::findPropertyDefinition;
};

void Require(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

// The lines that hold an option, as a person reads the file.
struct Line {
    int number;
    QString text;
};

QList<Line> OptionLines(const QByteArray& bytes)
{
    QList<Line> lines;
    int number = 0;
    for (QByteArray line : bytes.split('\n')) {
        ++number;
        if (line.endsWith('\r')) {
            line.chop(1);
        }
        const QString text = QString::fromUtf8(line);
        const QString trimmed = text.trimmed();
        if (!trimmed.isEmpty() && !trimmed.startsWith('#') && !trimmed.startsWith(';')) {
            lines.append({number, text});
        }
    }
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const OptionFileContent content = ReadOptionFileText(bytes);
    const QList<Line> lines = OptionLines(bytes);

    // Every line up to a refused one is an entry with its text as written.
    const qsizetype read = content.refusedLine > 0 ? content.entries.size() + 1 : content.entries.size();
    Require(read == lines.size() || (content.refusedLine > 0 && read <= lines.size()));
    for (qsizetype i = 0; i < content.entries.size(); ++i) {
        const OptionFileEntry& entry = content.entries.at(i);
        const Line& line = lines.at(i);
        const qsizetype equals = line.text.indexOf('=');
        Require(entry.line == line.number && entry.text == line.text);
        Require(entry.value == (equals < 0 ? QString() : line.text.mid(equals + 1)));
        Require(entry.name == (equals < 0 ? line.text : line.text.left(equals)).trimmed().toLower());
        Require(!entry.name.isEmpty() && !line.text.trimmed().startsWith('['));
    }
    if (content.refusedLine > 0) {
        Require(content.entries.isEmpty());
        return 0;
    }

    static quint64 counter = 0;
    const QString path = QDir::temp().filePath(
        QString("option_file_fuzz_%1_%2.cfg").arg(QCoreApplication::applicationPid()).arg(++counter));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            return 0;
        }
    }
    Probe parser;
    const bool parsed = parser.Parse({"installer", "--config", path});
    QFile::remove(path);
    Require(parsed == parser.GetParseError().isEmpty());
    if (!parsed) {
        return 0;
    }
    QMap<QString, QString> last;
    for (const OptionFileEntry& entry : content.entries) {
        const CommandLineParserBase::PropertyDefinition* definition = parser.findPropertyDefinition(entry.name);
        // Every line of a file that parses names an option (one-letter
        // names are short names, looked up otherwise).
        Require(definition != nullptr || entry.name.size() == 1);
        if (definition && definition->takesValue && entry.name != CommandLineParserBase::AdditionalProperty) {
            last[entry.name] = entry.value;
        }
    }
    for (auto option = last.cbegin(); option != last.cend(); ++option) {
        Require(!option.value().isEmpty());
        Require(parser.GetValue(option.key()) == option.value());
    }
    return 0;
}
