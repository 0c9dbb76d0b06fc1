/*
 * Describes the installer's command line to its base class and rebuilds part of it for a child
 * run. The constructor hands over the option definitions, the order in which they are listed, and
 * a validator for each value that must have a certain form. The validators call this class's own
 * Parse methods and refuse a value when the result is the none, invalid or empty one, so a value
 * has a single set of rules. GetUpdateModeParametersList turns options that were set back into an
 * argument list, so it is of use only after the base has parsed a command line.
 */
#include "core/commandline/bootstrapper_installer_command_line_parser.h"

#include "core/commandline/command_line_option_names.h"
#include "core/commandline/credential_mask.h"
#include "core/commandline/error_helper.h"
#include "core/commandline/option_arguments_p.h"
#include "core/log/log.h"
#include "core/user_visible_strings_base.h"

namespace ZolvaInstaller::Core::CommandLine {

using Parser = BootstrapperInstallerCommandLineParser;

// Names that the shared header also holds are copied from it; the six written as literals here
// have no shared constant. That header is included above, so its constants are initialised before
// these copies are made.
const QString Parser::Silent = CommandLine::Silent;
const QString Parser::CLI = CommandLine::CLI;
// This name, download-dir and proxy are literals although GetUpdateModeParametersList forwards
// them, so the program that receives that list has to know the same texts.
const QString Parser::DownloadURLReplacement = QStringLiteral("download-url-replacement");
const QString Parser::SelfRemove = CommandLine::SelfRemove;
const QString Parser::InstallDir = CommandLine::InstallDir;
const QString Parser::DownloadDir = QStringLiteral("download-dir");
const QString Parser::DetectDisplay = CommandLine::DetectDisplay;
const QString Parser::DetectOpenGl = CommandLine::DetectOpenGl;
const QString Parser::ProductId = CommandLine::ProductId;
const QString Parser::ProductVersion = CommandLine::ProductVersion;
const QString Parser::ProductLanguage = CommandLine::ProductLanguage;
const QString Parser::Proxy = QStringLiteral("proxy");
const QString Parser::PackagePath = CommandLine::PackagePath;
const QString Parser::Eula = CommandLine::Eula;
const QString Parser::InstallAction = CommandLine::InstallAction;
const QString Parser::DownloadCache = CommandLine::DownloadCache;
const QString Parser::Components = CommandLine::Components;
const QString Parser::ZolvaSWImprovementProgramConsent = CommandLine::ZolvaSWImprovementProgramConsent;
const QString Parser::ShowZolvaSWImprovementProgramConsent = CommandLine::ShowZolvaSWImprovementProgramConsent;
const QString Parser::ContinueWithOptionalError = CommandLine::ContinueWithOptionalError;
const QString Parser::ListInstances = QStringLiteral("list-instances");
const QString Parser::ListProducts = QStringLiteral("list-products");
const QString Parser::ListComponents = QStringLiteral("list-components");
const QString Parser::Instance = CommandLine::Instance;

namespace {

using Definition = CommandLineParserBase::PropertyDefinition;
using Strings = UserVisibleStringsBase;

// Readable names for the second item of a Definition, which tells whether the option takes a
// value. GetUpdateModeParametersList reads it back as takesValue.
constexpr bool flag = false;
constexpr bool value = true;

// The words of the options that take one, as the user reads them.
const QString actionWords = QStringLiteral("install, modify, repair, remove, update, downloadonly");
// Serves as the accepted words and as part of the refusal message, but ParseEulaAcceptance makes
// the decision. A new word needs a change in both places, or the message and the check disagree.
const QString eulaWords = QStringLiteral("accept, decline");

// The installer's own options, built once per process.
struct InstallerDefinitions {
    // The items are the help text, the flag or value mark, the one-letter form and the long name.
    // Only silent (s) and cli (c) have a letter; the others pass a null QChar().
    Definition silent{Strings::CommandLineHelpTextParamSilent, flag, QLatin1Char('s'), Parser::Silent};
    // The help text is null here and for download-url-replacement, self-remove and the two detect
    // options, so these have no description to show the user.
    Definition cli{nullptr, flag, QLatin1Char('c'), Parser::CLI};
    Definition downloadUrlReplacement{nullptr, value, QChar(), Parser::DownloadURLReplacement};
    Definition selfRemove{nullptr, flag, QChar(), Parser::SelfRemove};
    Definition installDir{Strings::CommandLineHelpTextParamInstallDir, value, QChar(), Parser::InstallDir};
    Definition downloadDir{Strings::CommandLineHelpTextParamDownloadDir, value, QChar(), Parser::DownloadDir};
    Definition detectDisplay{nullptr, flag, QChar(), Parser::DetectDisplay};
    Definition detectOpenGl{nullptr, flag, QChar(), Parser::DetectOpenGl};
    Definition proxy{Strings::CommandLineHelpTextParamProxy, value, QChar(), Parser::Proxy};
    Definition productId{Strings::CommandLineHelpTextParamProductId, value, QChar(), Parser::ProductId};
    Definition productVersion{Strings::CommandLineHelpTextParamProductVersion, value, QChar(), Parser::ProductVersion};
    Definition productLanguage{Strings::CommandLineHelpTextParamProductLanguage, value, QChar(),
                               Parser::ProductLanguage};
    Definition packagePath{Strings::CommandLineHelpTextParamPackagePath, value, QChar(), Parser::PackagePath};
    Definition eula{Strings::CommandLineHelpTextParamEula, value, QChar(), Parser::Eula};
    Definition installAction{Strings::CommandLineHelpTextParamInstallAction, value, QChar(), Parser::InstallAction};
    Definition downloadCache{Strings::CommandLineHelpTextParamDownloadCache, value, QChar(), Parser::DownloadCache};
    Definition components{Strings::CommandLineHelpTextParamComponents, value, QChar(), Parser::Components};
    // This one takes a yes/no value and has a validator, while showConsent below is a plain flag.
    // Their option names differ only by the leading "show-".
    Definition consent{Strings::CommandLineHelpTextParamZolvaSWImprovementProgramConsent, value, QChar(),
                       Parser::ZolvaSWImprovementProgramConsent};
    Definition showConsent{Strings::CommandLineHelpTextParamShowZolvaSWImprovementProgramConsent, flag, QChar(),
                           Parser::ShowZolvaSWImprovementProgramConsent};
    // Defined for completeness; the option is not registered and nothing reads it.
    Definition continueWithOptionalError{Strings::CommandLineHelpTextParamContinueWithOptionalError, value, QChar(),
                                         Parser::ContinueWithOptionalError};
    Definition listInstances{Strings::CommandLineHelpTextParamListInstances, flag, QChar(), Parser::ListInstances};
    Definition listProducts{Strings::CommandLineHelpTextParamListProducts, flag, QChar(), Parser::ListProducts};
    Definition listComponents{Strings::CommandLineHelpTextParamListComponents, flag, QChar(), Parser::ListComponents};
    Definition instance{Strings::CommandLineHelpTextParamInstance, value, QChar(), Parser::Instance};
};

// The table is built on the first call and not at file scope, because it copies the QString names
// above, which are themselves initialised at run time. The language runs the construction once,
// even when several threads arrive here together.
const InstallerDefinitions& Definitions()
{
    static const InstallerDefinitions definitions;
    return definitions;
}

// A validator of an optional option whose value `check` accepts; the check
// logs its verdict.
CommandLineParameterValidator OptionalValidator(const QString& name, std::function<bool(QString, QString&)> check)
{
    // No aliases and no required companions: each option checked here stands alone. No list of
    // allowed values is set either, so a given value goes straight to the check.
    CommandLineParameterValidator validator(name, {}, {}, std::move(check));
    // Without this mark an absent option would fail with a missing-option error. With it, Validate
    // logs the absence and passes, and the check runs only for a value that was given.
    validator.SetOptional(true);
    return validator;
}

// Logs the verdict of a validator callback and returns it.
bool Verdict(bool passed, const char* passedLine, const char* failedLine)
{
    // Both outcomes leave a line in the log, and the result passes through unchanged, so a
    // callback can end with this call.
    if (passed) {
        Log::LogInfo(passedLine);
    } else {
        Log::LogError(failedLine);
    }
    return passed;
}

} // namespace

// The yes/no check is created in the initialiser list because SetParamtersValidators copies it
// into two validators. Were it assigned after that call, the copies would be empty functions, and
// a validator with an empty callback skips the check. The callbacks capture this, so they must not
// run once the parser is gone.
BootstrapperInstallerCommandLineParser::BootstrapperInstallerCommandLineParser()
    : YesNoCallBackValidatorFunction([this](QString text, QString&) {
          // The reason argument is left untouched, so a refused value gets the validator's general
          // message.
          return Verdict(ParseYesNoParameterValue(text) != YesNoParameter::None,
                         "<BootstrapperInstallerCommandLineParser> Yes/No validation parameter passed",
                         "<BootstrapperInstallerCommandLineParser> Yes/No validation parameter failed");
      })
{
    SetPropertiesDefinitions();
    SetParamtersValidators();
    // The same two strings go into the refusal messages of the validators, which keeps the
    // announced words and those in an error equal.
    setAcceptedWords(Eula, eulaWords);
    setAcceptedWords(InstallAction, actionWords);
    enableAdditionalProperties();
    RefuseEmptyValues();
}

BootstrapperInstallerCommandLineParser::~BootstrapperInstallerCommandLineParser() = default;

// Registers the options in two lists, the installer's own ones and then the ordered list of the
// whole table. A new option has to be added to both.
void BootstrapperInstallerCommandLineParser::SetPropertiesDefinitions()
{
    const InstallerDefinitions& d = Definitions();
    // Holds only the installer's own options. Those that the base class supplies, such as help and
    // log-dir, appear in the sorted list alone.
    addPropertyDefinitions({d.silent,
                            d.cli,
                            d.downloadUrlReplacement,
                            d.selfRemove,
                            d.installDir,
                            d.downloadDir,
                            d.detectDisplay,
                            d.detectOpenGl,
                            d.proxy,
                            d.productId,
                            d.productVersion,
                            d.productLanguage,
                            d.packagePath,
                            d.eula,
                            d.installAction,
                            d.downloadCache,
                            d.components,
                            d.consent,
                            d.showConsent,
                            d.listInstances,
                            d.listProducts,
                            d.listComponents,
                            d.instance});
    // Every option of the list above appears again, mixed with five definitions from the base
    // class: config, log-dir, help, ignore-errors and the additional property. The position in
    // this list is what counts, so a new option belongs beside related ones, as product id,
    // version and language stand together.
    addSortedPropertyDefinitions({d.cli,
                                  d.silent,
                                  d.eula,
                                  d.installAction,
                                  ConfigDefinition(),
                                  d.components,
                                  d.listInstances,
                                  d.listProducts,
                                  d.productId,
                                  d.productVersion,
                                  d.productLanguage,
                                  d.listComponents,
                                  d.packagePath,
                                  d.installDir,
                                  LogDirDefinition(),
                                  d.proxy,
                                  d.downloadCache,
                                  d.downloadDir,
                                  d.consent,
                                  d.showConsent,
                                  HelpDefinition(),
                                  IgnoreErrorsDefinition(),
                                  d.downloadUrlReplacement,
                                  d.selfRemove,
                                  d.detectDisplay,
                                  d.detectOpenGl,
                                  d.instance,
                                  AdditionalPropertyDefinition()});
}

// An option that is not named here, such as install-dir or product-id, gets no value check from
// this method. A callback refuses a value by returning false, and fills the reason only where it
// can say more than the general message.
void BootstrapperInstallerCommandLineParser::SetParamtersValidators()
{
    addParameterValidators({
        OptionalValidator(Components,
                          [this](QString text, QString&) {
                              // The parsed selection itself is thrown away; this step asks only
                              // whether the text can be read.
                              return Verdict(ParseComponentsParameter(text).type != ComponentsSelection::Invalid,
                                             "<BootstrapperInstallerCommandLineParser> Validation components command "
                                             "line parameter passed",
                                             "<BootstrapperInstallerCommandLineParser> Incorrect components set is "
                                             "provided");
                          }),
        OptionalValidator(InstallAction,
                          [this](QString text, QString& reason) {
                              // The reason is made only for a value that is refused: the
                              // texts are not loaded yet while the options are checked.
                              const bool valid = ParseAction(text) != InstallMode::None;
                              // For a value that ParseAction does not know, the result is None,
                              // the reason names the option, the value and the six accepted words,
                              // and Verdict returns false. ValidateValues then uses this reason in
                              // place of its general text.
                              if (!valid) {
                                  // The refused text is whatever the user typed, so it is masked
                                  // before it becomes part of an error message.
                                  reason = ErrorHelper::GetErrorNotAccepted(InstallAction, MaskCredentials(text),
                                                                            actionWords);
                              }
                              return Verdict(valid,
                                             "<BootstrapperInstallerCommandLineParser> Validation passed",
                                             "<BootstrapperInstallerCommandLineParser> No valid action provided");
                          }),
        OptionalValidator(Eula,
                          [this](QString text, QString& reason) {
                              const bool valid = ParseEulaAcceptance(text) != EulaAcceptCode::None;
                              // As for the action, the message is made only on refusal, here with
                              // the two accepted words.
                              if (!valid) {
                                  reason = ErrorHelper::GetErrorNotAccepted(Eula, MaskCredentials(text), eulaWords);
                              }
                              return Verdict(valid,
                                             "<BootstrapperInstallerCommandLineParser> Validation passed",
                                             "<BootstrapperInstallerCommandLineParser> No eula acceptance provided");
                          }),
        OptionalValidator(Proxy,
                          [this](QString text, QString&) {
                              // ParseProxy has no error result and reports bad text by an empty
                              // host, so the host alone decides. Leaving the reason empty also
                              // keeps the value, which may hold a password, out of this callback's
                              // answer.
                              return Verdict(!ParseProxy(text).host.isEmpty(),
                                             "<BootstrapperInstallerCommandLineParser> Proxy validation passed",
                                             "<BootstrapperInstallerCommandLineParser> Fail validate proxy parameter");
                          }),
        OptionalValidator(DownloadURLReplacement,
                          [this](QString text, QString&) {
                              // An empty list means that the text could not be read in pairs:
                              // "a*b" holds two texts and makes one pair, while "a*b*c" holds
                              // three and is refused.
                              return Verdict(!ParseDownloadURLReplacement(text).isEmpty(),
                                             "<BootstrapperInstallerCommandLineParser> DownloadURLReplacement "
                                             "validation passed",
                                             "<BootstrapperInstallerCommandLineParser> Fail validate "
                                             "DownloadURLReplacement parameter");
                          }),
        OptionalValidator(ZolvaSWImprovementProgramConsent, YesNoCallBackValidatorFunction),
        // The option is not registered, so this one always meets an absent
        // optional option.
        OptionalValidator(ContinueWithOptionalError, YesNoCallBackValidatorFunction),
    });
}

// Walks a fixed list of names and writes those that were set, so the result follows the order of
// that list and not the order the user typed. For example, a run with proxy P, action update and
// silent gives silent first and then proxy with P; action is not in the list and is dropped.
QStringList BootstrapperInstallerCommandLineParser::GetUpdateModeParametersList() const
{
    // Twelve names are passed on. The action, the product id, version and language, the package
    // path and the log folder are not among them, so the caller must add whichever of these the
    // update needs.
    static const QStringList forwarded{
        Silent,     CLI,          DownloadURLReplacement,           InstallDir, DownloadDir, Proxy, Eula, DownloadCache,
        Components, IgnoreErrors, ZolvaSWImprovementProgramConsent, Instance};
    QStringList arguments;
    for (const QString& name : forwarded) {
        if (!IsSet(name)) {
            continue;
        }
        const PropertyDefinition* definition = findPropertyDefinition(name);
        // A name without a definition is written as a flag, that is, without its value. The null
        // test comes first because takesValue is read through the pointer.
        AppendOptionArguments(arguments, name, GetValue(name), definition == nullptr || !definition->takesValue);
    }
    // Only the log line is masked. The returned list keeps the real values for the child, possibly
    // with a proxy password, so it should reach a log only through MaskedArgumentLine.
    Log::LogInfo("BootstrapperInstallerCommandLineParser: Update mode forwarded parameters: '{}'",
                 MaskedArgumentLine(arguments));
    return arguments;
}

} // namespace ZolvaInstaller::Core::CommandLine
