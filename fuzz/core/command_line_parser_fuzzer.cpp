// Feeds the installer's command-line parser random argument vectors and
// option files, then validates and reads the values back as start-up would.
//
// Input layout: the first byte chooses whether an option file is given; the
// bytes up to the first two NULs are the option file, the rest are the
// arguments, separated by single NULs.
//
// The logging facade keeps every argument line for the user logs opened
// later, so each input leaves a little memory behind on purpose; run with
// -detect_leaks=0, or libFuzzer's leak check runs after every input. For
// coverage of the parser itself, configure with
// -DZOLVA_SANITIZE=fuzzer-no-link,address,undefined.

#include "core/commandline/bootstrapper_installer_command_line_parser.h"
#include "core/core_exception.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringList>

#include <cstdint>
#include <cstdlib>

using namespace ZolvaInstaller::Core;
using namespace ZolvaInstaller::Core::CommandLine;

namespace {

QString OptionFilePath()
{
    // A new name per input: the settings reader caches files by path.
    static quint64 counter = 0;
    return QDir::temp().filePath(
        QString("command_line_fuzz_%1_%2.ini").arg(QCoreApplication::applicationPid()).arg(++counter));
}

void ReadValues(const BootstrapperInstallerCommandLineParser& parser)
{
    QString error;
    parser.Validate(error);
    for (const QString& value : parser.GetParameters()) {
        parser.ParseAction(value);
        parser.ParseComponentsParameter(value);
        parser.ParseProxy(value);
        parser.ParseDownloadURLReplacement(value);
    }
    parser.GetUpdateModeParametersList();
    parser.GetHelpString("installer", true);
    if (parser.GetParameters().contains(CommandLineParserBase::AdditionalProperty)) {
        std::abort(); // pairs never land among the options
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    const bool withFile = data[0] & 1;
    const QByteArray input(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
    const qsizetype split = input.indexOf(QByteArray("\0\0", 2));
    const QByteArray fileContent = split < 0 ? QByteArray() : input.left(split);
    const QByteArray argumentBytes = split < 0 ? input : input.mid(split + 2);

    QStringList arguments{"installer"};
    for (const QByteArray& argument : argumentBytes.split('\0')) {
        arguments.append(QString::fromUtf8(argument));
    }

    QString path;
    if (withFile) {
        path = OptionFilePath();
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(fileContent) != fileContent.size()) {
            return 0;
        }
        arguments << "--config" << path;
    }

    BootstrapperInstallerCommandLineParser parser;
    try {
        if (parser.Parse(arguments)) {
            ReadValues(parser);
        }
    } catch (const ArgumentException&) {
        // An option file named by the arguments that does not exist.
    }
    if (!path.isEmpty()) {
        QFile::remove(path);
    }
    return 0;
}
