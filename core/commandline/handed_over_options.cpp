#include "core/commandline/handed_over_options.h"

#include "core/commandline/command_line_option_names.h"
#include "core/commandline/option_file.h"
#include "core/platform/elevation_handover.h"

namespace ZolvaInstaller::Core::CommandLine {

namespace {

// NUL-free texts: one entry per argument, and per option file its option,
// then its path and its text as the next two entries. Arguments and paths
// come from C strings, and an option file with a NUL is refused.
const QByteArray argumentEntry = "argument=";
const QByteArray optionFileEntry = "option-file=";

// Every option file read, and room for the arguments.
constexpr qint64 largestHandover = 4 * kMaxOptionFileSize + 64 * 1024;

// The option a command-line argument names ("--name" or "--name=value").
QString OptionOf(const QString& argument)
{
    return argument.section('=', 0, 0).toLower();
}

} // namespace

HandedOverOptions HandedOverOptions::TakeFrom(QStringList& arguments)
{
    const QString proxy = "--proxy";
    const QStringList taken{proxy, "--" + Config, "--" + ElevationHandoverOption, "--" + UpdateHandoverOption};
    HandedOverOptions handed;
    QStringList kept;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        const QString option = OptionOf(argument);
        if (!taken.contains(option)) {
            kept << argument;
            continue;
        }
        QString value;
        if (argument.contains('=')) {
            value = argument.section('=', 1);
        } else if (i + 1 < arguments.size() && !arguments[i + 1].startsWith('-')) {
            value = arguments[++i];
        }
        if (option == proxy) {
            handed.arguments << proxy + "=" + value;
        }
    }
    arguments = kept;
    return handed;
}

QString HandedOverOptions::Write() const
{
    QList<QString> entries;
    for (const QString& argument : arguments) {
        entries << QString::fromLatin1(argumentEntry) + argument;
    }
    for (const OptionFileRead& file : optionFiles) {
        entries << QString::fromLatin1(optionFileEntry) + file.option << file.path << QString::fromUtf8(file.text);
    }
    return Platform::ElevationHandover::Write(entries);
}

bool HandedOverOptions::Read(const QString& path, HandedOverOptions& options)
{
    options = {};
    QByteArray content;
    return Platform::ElevationHandover::ReadPrivate(path, largestHandover, content) && Parse(content, options);
}

bool HandedOverOptions::Take(const QString& path, HandedOverOptions& options)
{
    options = {};
    QByteArray content;
    return Platform::ElevationHandover::TakePrivate(path, largestHandover, content) && Parse(content, options);
}

bool HandedOverOptions::Parse(const QByteArray& content, HandedOverOptions& options)
{
    // Each entry ends with a NUL.
    const QList<QByteArray> entries = content.split('\0');
    for (qsizetype i = 0; i + 1 < entries.size(); ++i) {
        const QByteArray& entry = entries[i];
        if (entry.startsWith(argumentEntry)) {
            options.arguments << QString::fromUtf8(entry.mid(argumentEntry.size()));
        } else if (entry.startsWith(optionFileEntry) && i + 3 < entries.size()) {
            options.optionFiles << OptionFileRead{QString::fromUtf8(entry.mid(optionFileEntry.size())),
                                                  QString::fromUtf8(entries[i + 1]), entries[i + 2]};
            i += 2;
        } else {
            options = {};
            return false;
        }
    }
    return true;
}

void HandedOverOptions::Remove(const QString& path)
{
    Platform::ElevationHandover::Remove(path);
}

} // namespace ZolvaInstaller::Core::CommandLine
