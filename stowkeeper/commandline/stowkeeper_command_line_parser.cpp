/*
 * Sets up the back end's command line on top of the base parser and turns the action word into a
 * RequestedAction. The constructor registers option definitions that are built once and shared by
 * all parsers, then attaches ValidateAction to the action option. That check also looks at the
 * product options, so a single validator covers the rule that spans several options. GetAction and
 * ValidateAction both go through parseAction, so they agree on which words are known.
 */
#include "stowkeeper/commandline/stowkeeper_command_line_parser.h"

#include "core/commandline/command_line_option_names.h"
#include "core/log/log.h"
#include "stowkeeper/user_visible_strings.h"

#include <QMap>

namespace ZolvaInstaller::Core::CommandLine {

using Parser = StowkeeperCommandLineParser;

// The names the installer writes are shared with its command-line builder.
const QString Parser::Action = CommandLine::Action;
const QString Parser::Force = CommandLine::Force;
const QString Parser::Session = CommandLine::Session;
const QString Parser::ComponentManifest = CommandLine::ComponentManifest;
const QString Parser::ComponentId = CommandLine::ComponentId;
const QString Parser::ComponentVersion = CommandLine::ComponentVersion;
const QString Parser::ComponentLanguage = CommandLine::ComponentLanguage;
const QString Parser::ProductId = CommandLine::ProductId;
const QString Parser::ProductVersion = CommandLine::ProductVersion;
const QString Parser::ProductLanguage = CommandLine::ProductLanguage;
const QString Parser::PackageId = CommandLine::PackageId;
const QString Parser::PackageVersion = CommandLine::PackageVersion;
const QString Parser::DownloadCache = CommandLine::DownloadCache;
const QString Parser::InstallDir = CommandLine::InstallDir;
const QString Parser::InstallDirId = CommandLine::InstallDirId;
// Spelled out here, while the other names come from the shared constants.
const QString Parser::DownloadDir = QStringLiteral("download-dir");
const QString Parser::InstallerId = CommandLine::InstallerId;
const QString Parser::InstallerCache = CommandLine::InstallerCache;
const QString Parser::Instance = CommandLine::Instance;

namespace {

using Definition = CommandLineParserBase::PropertyDefinition;
using Strings = Stowkeeper::UserVisibleStrings;

// These two name the second field of a Definition: whether the option stands alone or is followed
// by a value.
constexpr bool flag = false;
constexpr bool value = true;

// The back end's options, built once per process.
struct BackEndDefinitions {
    // Only action and force have a one-letter form; the null QChar() in the other definitions
    // means there is none.
    Definition action{Strings::CommandLineHelpTextParamAction, value, QLatin1Char('a'), Parser::Action};
    Definition force{Strings::CommandLineHelpTextParamForce, flag, QLatin1Char('f'), Parser::Force};
    Definition session{Strings::CommandLineHelpTextParamSession, value, QChar(), Parser::Session};
    Definition componentManifest{Strings::CommandLineHelpTextParamComponentManifest, value, QChar(),
                                 Parser::ComponentManifest};
    Definition componentId{Strings::CommandLineHelpTextParamComponentId, value, QChar(), Parser::ComponentId};
    Definition componentVersion{Strings::CommandLineHelpTextParamComponentVer, value, QChar(),
                                Parser::ComponentVersion};
    Definition componentLanguage{Strings::CommandLineHelpTextParamComponentLang, value, QChar(),
                                 Parser::ComponentLanguage};
    Definition productId{Strings::CommandLineHelpTextParamProductId, value, QChar(), Parser::ProductId};
    Definition productVersion{Strings::CommandLineHelpTextParamProductVer, value, QChar(), Parser::ProductVersion};
    Definition productLanguage{Strings::CommandLineHelpTextParamProductLang, value, QChar(), Parser::ProductLanguage};
    Definition packageId{Strings::CommandLineHelpTextParamPackageId, value, QChar(), Parser::PackageId};
    Definition packageVersion{Strings::CommandLineHelpTextParamPackageVer, value, QChar(), Parser::PackageVersion};
    Definition downloadCache{Strings::CommandLineHelpTextParamPackageCache, value, QChar(), Parser::DownloadCache};
    Definition installDir{Strings::CommandLineHelpTextParamInstallDir, value, QChar(), Parser::InstallDir};
    Definition installDirId{Strings::CommandLineHelpTextParamInstallDirId, value, QChar(), Parser::InstallDirId};
    // Built for completeness; never registered.
    Definition downloadDir{Strings::CommandLineHelpTextParamDownloadDir, value, QChar(), Parser::DownloadDir};
    Definition installerId{Strings::CommandLineHelpTextParamInstallerId, value, QChar(), Parser::InstallerId};
    Definition installerCache{Strings::CommandLineHelpTextParamInstallerCache, value, QChar(), Parser::InstallerCache};
    Definition instance{Strings::CommandLineHelpTextParamInstance, value, QChar(), Parser::Instance};
};

const BackEndDefinitions& Definitions()
{
    // Built on the first call, which the language makes thread-safe. As long as no parser is
    // constructed during static initialization, the Parser names copied into the definitions are
    // already set by then.
    static const BackEndDefinitions definitions;
    return definitions;
}

} // namespace

StowkeeperCommandLineParser::StowkeeperCommandLineParser()
{
    const BackEndDefinitions& d = Definitions();
    addPropertyDefinitions({d.action, d.force, d.session, d.componentManifest, d.componentId, d.componentVersion,
                            d.componentLanguage, d.productId, d.productVersion, d.productLanguage, d.packageId,
                            d.packageVersion, d.downloadCache, d.installDir, d.installDirId, d.installerId,
                            d.installerCache, d.instance});
    enableAdditionalProperties();

    // The lambda holds a plain this, so the validator must not be used after this parser is gone.
    CommandLineParameterValidator actionValidator(
        Action, {}, {}, [this](QString text, QString& error) { return ValidateAction(text, error); });
    // The option itself must be present; ValidateAction then judges its word.
    actionValidator.SetOptional(false);
    addParameterValidators({actionValidator});
}

StowkeeperCommandLineParser::~StowkeeperCommandLineParser() = default;

// Looks the value up on each call and keeps no copy, so it is meaningful only once the line has
// been parsed.
RequestedAction StowkeeperCommandLineParser::GetAction() const
{
    return parseAction(GetValue(Action));
}

RequestedAction StowkeeperCommandLineParser::parseAction(const QString& word) const
{
    // Built once and shared by all parsers. A new action needs an entry here as well as an enum
    // value, otherwise its word maps to None and ValidateAction refuses it.
    static const QMap<QString, RequestedAction> actions{
        {actionInstall, RequestedAction::Install},
        {actionRepair, RequestedAction::Repair},
        {actionRemove, RequestedAction::Remove},
        {actionUnregister, RequestedAction::Unregister},
        {actionCompleteSession, RequestedAction::CompleteSession},
    };
    return actions.value(word, RequestedAction::None);
}

// Accepts a known action word together with the options that the action needs; a false result
// refuses the line.
bool StowkeeperCommandLineParser::ValidateAction(const QString& value, QString& error) const
{
    // None is the answer for an empty word as well as an unknown one, so both stop here, before
    // the product options are looked at.
    if (parseAction(value) == RequestedAction::None) {
        Log::LogError("<StowkeeperCommandLineParser> No action provided");
        return false;
    }
    // GetAction() reads the stored option, not the `value` argument, so the option must be stored
    // before this check runs. For example, an install with a product id but no version is refused,
    // while completing a session passes with neither. IsSet only tells that an option was given;
    // its text is not examined here.
    if (GetAction() != RequestedAction::CompleteSession && !(IsSet(ProductId) && IsSet(ProductVersion))) {
        Log::LogError("<StowkeeperCommandLineParser> Product id or version are not specified in the command line");
        error = QStringLiteral("Product id or version are not specified in the command line");
        return false;
    }
    Log::LogInfo("<CommandLineParser> Validation is not implemented currently");
    return true;
}

} // namespace ZolvaInstaller::Core::CommandLine
