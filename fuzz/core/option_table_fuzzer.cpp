// Gives each option of the installer's table a random value in each form the
// command line allows, then checks what the parser made of it: a value
// option keeps exactly the text given or refuses the command line with a
// reason (an empty value always refuses it), a flag never takes a value, and
// a value the validators accept is one the value parsers can read.
//
// Input layout: byte 0 chooses the option, byte 1 the form ("--name=value",
// "--name value", the short name where there is one), the rest is the value
// (UTF-8). Run with -detect_leaks=0 (the log keeps every argument line).

#include "core/commandline/bootstrapper_installer_command_line_parser.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdint>
#include <cstdlib>

using namespace ZolvaInstaller::Core::CommandLine;

namespace {

class Probe : public BootstrapperInstallerCommandLineParser {
public:
    using CommandLineParserBase::findPropertyDefinition;
};

using Parser = BootstrapperInstallerCommandLineParser;

const QStringList& OptionNames()
{
    static const QStringList names{
        Parser::Silent, Parser::CLI, Parser::DownloadURLReplacement, Parser::SelfRemove, Parser::InstallDir,
        Parser::DownloadDir, Parser::DetectDisplay, Parser::DetectOpenGl, Parser::ProductId, Parser::ProductVersion,
        Parser::ProductLanguage, Parser::Proxy, Parser::PackagePath, Parser::Eula, Parser::InstallAction,
        Parser::DownloadCache, Parser::Components, Parser::ZolvaSWImprovementProgramConsent,
        Parser::ShowZolvaSWImprovementProgramConsent, Parser::ListInstances, Parser::ListProducts,
        Parser::ListComponents, Parser::Instance, Parser::Help, Parser::LogDir, Parser::IgnoreErrors,
        Parser::AdditionalProperty};
    return names;
}

void Require(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

// A value the validators let through is one its reader understands.
void CheckValidated(const Probe& parser)
{
    QString error;
    if (!parser.Validate(error)) {
        Require(!error.isEmpty());
        return;
    }
    if (parser.IsSet(Parser::InstallAction)) {
        Require(parser.ParseAction(parser.GetValue(Parser::InstallAction)) != ZolvaInstaller::Core::InstallMode::None);
    }
    if (parser.IsSet(Parser::Eula)) {
        Require(parser.ParseEulaAcceptance(parser.GetValue(Parser::Eula)) != EulaAcceptCode::None);
    }
    if (parser.IsSet(Parser::Components)) {
        Require(parser.ParseComponentsParameter(parser.GetValue(Parser::Components)).type !=
                ComponentsSelection::Invalid);
    }
    if (parser.IsSet(Parser::Proxy)) {
        Require(!parser.ParseProxy(parser.GetValue(Parser::Proxy)).host.isEmpty());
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
    if (size < 2) {
        return 0;
    }
    const QString name = OptionNames().at(data[0] % OptionNames().size());
    const int form = data[1] % 3;
    const QString value = QString::fromUtf8(reinterpret_cast<const char*>(data) + 2, static_cast<qsizetype>(size - 2));

    Probe parser;
    const CommandLineParserBase::PropertyDefinition* definition = parser.findPropertyDefinition(name);
    Require(definition != nullptr);
    QString written = "--" + name;
    if (form == 2) {
        if (definition->shortName.isNull()) {
            return 0;
        }
        written = QString("-") + definition->shortName;
    }
    // "--name value" reads a value that starts with "-" as the next option.
    const bool separate = form == 1 && !value.startsWith('-');
    const QStringList arguments =
        separate ? QStringList{"installer", written, value} : QStringList{"installer", written + "=" + value};

    const bool parsed = parser.Parse(arguments);
    Require(parsed == parser.GetParseError().isEmpty());
    Require(parser.GetIncorrectOptionsList().isEmpty());
    if (!definition->takesValue) {
        Require(!parsed); // a flag given a value, even an empty one
        return 0;
    }
    if (value.isEmpty()) {
        Require(!parsed && !parser.IsSet(name));
        return 0;
    }
    if (name == Parser::AdditionalProperty) {
        const qsizetype equals = value.indexOf('=');
        const QString pairName = equals > 0 ? value.left(equals).trimmed() : QString();
        Require(parsed == !pairName.isEmpty());
        if (parsed) {
            Require(parser.GetAdditionalParameters().values(pairName) == QStringList{value.mid(equals + 1)});
        }
        return 0;
    }
    Require(parsed);
    Require(parser.GetValue(name) == value);
    CheckValidated(parser);
    return 0;
}
