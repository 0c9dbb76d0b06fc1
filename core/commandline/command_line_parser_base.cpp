/*
 * Turns a command line into a map from long option name to value, plus a multimap of free pairs,
 * which the queries and the validators then read. Parse splits the tokens in applyArguments and
 * hands each to one of the two applyValue overloads. It then applies the handed-over arguments,
 * and last the option files, whose lines pass through the same overloads without a dash. Nearly
 * all steps share the parameters map, where a later value replaces an earlier one, so the order of
 * these stages decides which value wins. A false return ends the parse at once, and refusals put
 * their reason for the user into parseError. Definitions must be registered before Parse, because
 * a name without one counts as unknown.
 */
#include "core/commandline/command_line_parser_base.h"

#include "core/commandline/command_line_option_names.h"
#include "core/commandline/credential_mask.h"
#include "core/commandline/error_helper.h"
#include "core/commandline/option_file.h"
#include "core/core_exception.h"
#include "core/log/log.h"
#include "core/user_visible_strings_base.h"

#include <QByteArrayView>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>

namespace ZolvaInstaller::Core::CommandLine {

// These names carry no dashes, since they serve as keys of the definition and parameter maps. They
// have to be lower case to match, because applyArguments lowers the name part of each token.
const QString CommandLineParserBase::Help = CommandLine::Help;
const QString CommandLineParserBase::LogDir = CommandLine::LogDir;
const QString CommandLineParserBase::Config = CommandLine::Config;
const QString CommandLineParserBase::Admin = QStringLiteral("admin");
const QString CommandLineParserBase::ElevationHandover = CommandLine::ElevationHandoverOption;
const QString CommandLineParserBase::UpdateHandover = CommandLine::UpdateHandoverOption;
const QString CommandLineParserBase::IgnoreErrors = CommandLine::IgnoreErrors;
const QString CommandLineParserBase::AdditionalProperty = CommandLine::AdditionalProperty;

namespace {

using Strings = UserVisibleStringsBase;

} // namespace

// The definition functions build their static on the first call and copy the name constant above
// into it. A parser must therefore not be constructed during static initialisation before these
// constants exist.
const CommandLineParserBase::PropertyDefinition& CommandLineParserBase::HelpDefinition()
{
    static const PropertyDefinition definition{Strings::CommandLineHelpTextParamHelp, false, QLatin1Char('h'), Help};
    return definition;
}

const CommandLineParserBase::PropertyDefinition& CommandLineParserBase::LogDirDefinition()
{
    static const PropertyDefinition definition{Strings::CommandLineHelpTextParamLogDir, true, QChar(), LogDir};
    return definition;
}

const CommandLineParserBase::PropertyDefinition& CommandLineParserBase::ConfigDefinition()
{
    static const PropertyDefinition definition{Strings::CommandLineHelpTextParamConfig, true, QChar(), Config};
    return definition;
}

const CommandLineParserBase::PropertyDefinition& CommandLineParserBase::AdminDefinition()
{
    // Without a help key listedOptions skips the option, yet it is parsed like any other flag.
    static const PropertyDefinition definition{nullptr, false, QChar(), Admin};
    return definition;
}

const CommandLineParserBase::PropertyDefinition& CommandLineParserBase::ElevationHandoverDefinition()
{
    static const PropertyDefinition definition{nullptr, true, QChar(), ElevationHandover};
    return definition;
}

const CommandLineParserBase::PropertyDefinition& CommandLineParserBase::UpdateHandoverDefinition()
{
    static const PropertyDefinition definition{nullptr, true, QChar(), UpdateHandover};
    return definition;
}

const CommandLineParserBase::PropertyDefinition& CommandLineParserBase::IgnoreErrorsDefinition()
{
    static const PropertyDefinition definition{Strings::CommandLineHelpTextParamIgnoreErrors, false, QChar(),
                                               IgnoreErrors};
    return definition;
}

const CommandLineParserBase::PropertyDefinition& CommandLineParserBase::AdditionalPropertyDefinition()
{
    // The constructor does not register this one; a parser gets it through
    // enableAdditionalProperties. From then on the letter p is taken, and a second registration of
    // it throws.
    static const PropertyDefinition definition{Strings::CommandLineHelpTextParamAdditional, true, QLatin1Char('p'),
                                               AdditionalProperty};
    return definition;
}

CommandLineParserBase::CommandLineParserBase()
    : actionInstall(QStringLiteral("install")), actionModify(QStringLiteral("modify")),
      actionRepair(QStringLiteral("repair")), actionRemove(QStringLiteral("remove")),
      actionUnregister(QStringLiteral("unregister")), actionDownloadOnly(QStringLiteral("downloadonly")),
      actionUpdate(QStringLiteral("update")), actionCompleteSession(QStringLiteral("complete-session"))
{
    addPropertyDefinitions({HelpDefinition(), LogDirDefinition(), ConfigDefinition(), AdminDefinition(),
                            ElevationHandoverDefinition(), UpdateHandoverDefinition(), IgnoreErrorsDefinition()});
    // Membership in this set makes ReadPropertiesFromFiles treat the option's value as a path. It
    // also limits the option to one use per command line and bars it from option files.
    propertiesExtendedByFile.insert(Config);
}

CommandLineParserBase::~CommandLineParserBase() = default;

// Both names are checked before either map changes, so a throw leaves the parser as it was. The
// two maps must stay in step: an alias has to lead to a registered long name.
void CommandLineParserBase::addPropertyDefinition(const PropertyDefinition& definition)
{
    static const QString duplicate = QStringLiteral("Command line parser already have definition for property '%1'");
    if (propertyDefinitions.contains(definition.longName)) {
        throw ArgumentException(duplicate.arg(definition.longName));
    }
    const bool hasShortName = !definition.shortName.isNull();
    if (hasShortName && propertyAliases.contains(definition.shortName)) {
        throw ArgumentException(duplicate.arg(definition.shortName));
    }
    propertyDefinitions.insert(definition.longName, definition);
    // The letter must be lower case to be reached from the command line: "-X" arrives here as "-x"
    // and would not find an alias registered as X.
    if (hasShortName) {
        propertyAliases.insert(definition.shortName, definition.longName);
    }
}

void CommandLineParserBase::addPropertyDefinitions(const QList<PropertyDefinition>& definitions)
{
    // When one definition throws, those before it in the list stay registered.
    for (const PropertyDefinition& definition : definitions) {
        addPropertyDefinition(definition);
    }
}

void CommandLineParserBase::addSortedPropertyDefinitions(const QList<PropertyDefinition>& definitions)
{
    // Names that are not registered do no harm here, because listedOptions looks each one up and
    // leaves out those it does not find.
    sortedPropertyDefinitions.append(definitions);
}

void CommandLineParserBase::AddPropertiesExtendedByFile(const QSet<QString>& names)
{
    propertiesExtendedByFile.unite(names);
}

void CommandLineParserBase::enableAdditionalProperties()
{
    addPropertyDefinition(AdditionalPropertyDefinition());
}

void CommandLineParserBase::addParameterValidators(const QList<CommandLineParameterValidator>& validators)
{
    parameterValidators.append(validators);
}

void CommandLineParserBase::removeAllParameterValidators()
{
    parameterValidators.clear();
}

// Clears the results of an earlier parse but keeps the registrations, so one parser can parse
// several times. The list is taken by value because the program name is removed from it.
bool CommandLineParserBase::Parse(QList<QString> arguments)
{
    parameters.clear();
    parseError.clear();
    additionalParameters.clear();
    incorrectOptionsList.clear();
    incorrectOptions.clear();
    optionFilesRead.clear();
    handedOptionFiles.clear();
    handedArguments.clear();

    if (arguments.isEmpty()) {
        Log::LogError("CommandLineParser: No application name given");
        // parseError was just cleared and stays empty here, so a caller gets false without a text
        // for the user.
        return false;
    }
    const QString program = arguments.takeFirst();
    // The arguments are masked before logging, since they may hold credentials.
    Log::LogUserCommonInfo(QString("%1 is run with arguments: %2").arg(program, MaskedArgumentLine(arguments)));
    if (!applyArguments(arguments)) {
        return false;
    }
    Log::LogInfo("CommandLineParser: all arguments parsed");
    // An update's handover goes first: it is taken (and removed) even when
    // the other one is refused.
    for (const QString& handover : {UpdateHandover, ElevationHandover}) {
        if (IsSet(handover) && !TakeHandedOver(handover)) {
            return false;
        }
    }
    // Option files come last, so their values replace those given before: "--name a" on the
    // command line and "name=b" in the file leave b.
    return ReadPropertiesFromFiles();
}

// Applies the arguments from the handover file on top of what the command line set, then registers
// its option files so that ReadPropertiesFromFile finds their text without opening them.
bool CommandLineParserBase::TakeHandedOver(const QString& option)
{
    const QString path = GetValue(option);
    HandedOverOptions handed;
    // An elevated copy's parent removes the file once the copy ended; a
    // product update outlives its starter and takes the file itself.
    const bool read =
        option == UpdateHandover ? HandedOverOptions::Take(path, handed) : HandedOverOptions::Read(path, handed);
    if (!read) {
        Log::LogError("CommandLineParserBase: The options handed over in '{}' cannot be read.", path);
        parseError = Strings::Translate(Strings::CommandLineErrorStepParsingOptionFileUnreadable).arg(path);
        return false;
    }
    Log::LogInfo("CommandLineParserBase: {} options and {} option files are handed over.", handed.arguments.size(),
                 handed.optionFiles.size());
    // These go through the same rules as typed arguments. A repeated ordinary option takes the
    // handed-over value, while an option-file option that is already set is refused.
    if (!applyArguments(handed.arguments)) {
        return false;
    }
    // Recorded only after all of them were applied, so a refused set is not passed on through
    // GetHandedOverArguments.
    handedArguments << handed.arguments;
    for (const OptionFileRead& file : std::as_const(handed.optionFiles)) {
        // Only files of options that take one, and once each.
        if (!propertiesExtendedByFile.contains(file.option) || parameters.contains(file.option)) {
            Log::LogError("CommandLineParserBase: The handed-over file of option '{}' is not taken.", file.option);
            parseError = Strings::Translate(Strings::CommandLineErrorStepParsingOptionFileUnreadable).arg(path);
            return false;
        }
        // Setting the path makes IsSet true for the option, which ReadPropertiesFromFile needs
        // before it looks for the handed-over text. It also makes a second entry for the same
        // option fail the check above.
        parameters.insert(file.option, file.path);
        handedOptionFiles << file;
    }
    return true;
}

// Splits tokens into names and values and picks the applyValue overload. The first "=" separates,
// so "--Name=A=B" gives "--name" and "A=B". Without "=", the next token is the value unless it
// starts with "-". Unknown options count as applied, so only a wrong use of a known one ends the
// loop.
bool CommandLineParserBase::applyArguments(const QList<QString>& arguments)
{
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& token = arguments[i];
        const qsizetype equals = token.indexOf(QLatin1Char('='));
        const QString name = token.left(equals < 0 ? token.size() : equals).toLower();
        bool applied;
        // A "=" with nothing behind it still means that a value was given: "--name=" reaches the
        // value overload with an empty text, not the one for flags.
        if (equals >= 0) {
            applied = applyValue(name, token.mid(equals + 1), true);
        } else if (i + 1 < arguments.size() && !arguments[i + 1].startsWith(QLatin1Char('-'))) {
            // The step forward consumes the value, so that it is not read as an option of its own.
            // This holds for flags too: in "--flag word" the word becomes a value, and applyValue
            // refuses it.
            applied = applyValue(name, arguments[++i], true);
        } else {
            applied = applyValue(name, true);
        }
        if (!applied) {
            return false;
        }
    }
    return true;
}

// Decodes all arguments before handing them to the other overload. One that cannot be decoded
// therefore stops the run before any option is applied or any handover file is opened.
bool CommandLineParserBase::Parse(int argc, const char* const* argv)
{
    QStringList arguments;
    for (int index = 0; index < argc && argv != nullptr && argv[index] != nullptr; ++index) {
        const QByteArrayView bytes(argv[index]);
        if (bytes.isValidUtf8()) {
            arguments << QString::fromUtf8(bytes);
            continue;
        }
        // A value would be rewritten (a folder would get U+FFFD in its
        // name): the option it belongs to is named instead.
        parameters.clear();
        additionalParameters.clear();
        QString option;
        const qsizetype equals = bytes.indexOf('=');
        // For "--name=value" the option is the part before "=", which can be named only if it is
        // valid UTF-8 itself.
        if (bytes.startsWith('-') && equals > 0 && bytes.first(equals).isValidUtf8()) {
            option = QString::fromUtf8(bytes.first(equals));
        } else if (!bytes.startsWith('-') && index > 1 && argv[index - 1][0] == '-' &&
                   QByteArrayView(argv[index - 1]).isValidUtf8()) {
            option = QString::fromUtf8(argv[index - 1]);
        } else {
            // The index counts the program as 0, so the first real argument is called "argument
            // 1".
            option = QString("argument %1").arg(index);
        }
        option = MaskCredentials(option);
        Log::LogError("CommandLineParserBase: The value of '{}' is not valid UTF-8.", option);
        parseError = Strings::Translate(Strings::CommandLineErrorStepParsingNotUtf8).arg(option);
        return false;
    }
    return Parse(arguments);
}

// Callers must pass an empty longName and test it afterwards. Without a dash the result is true
// even for an unknown letter, and longName then stays empty. A single character is read as an
// alias, a longer name is taken as it stands without checking that it is registered.
bool CommandLineParserBase::resolveLongName(const QString& name, bool withDash, QString& longName) const
{
    if (withDash) {
        return getLongNameFromOptionWithDash(name, longName);
    }
    if (name.size() == 1) {
        getPropertyLongNameFromAlias(name, longName);
    } else {
        longName = name;
    }
    return true;
}

// Two dashes take the rest as the long name, and one dash must be followed by exactly one letter.
// So "-ab" is refused rather than read as two flags, and "--h" asks for a long name "h", not for
// the alias.
bool CommandLineParserBase::getLongNameFromOptionWithDash(const QString& option, QString& longName) const
{
    longName.clear();
    if (option.startsWith(QLatin1String("--"))) {
        longName = option.mid(2);
    } else if (option.startsWith(QLatin1Char('-'))) {
        if (option.size() != 2) {
            Log::LogError("CommandLineParserBase: Invalid option '{}'", MaskCredentials(option));
            return false;
        }
        getPropertyLongNameFromAlias(option.mid(1), longName);
    }
    // One test covers three cases: a lone "--", a letter without an alias, and a word without a
    // dash.
    if (longName.isEmpty()) {
        Log::LogError("CommandLineParserBase: Invalid option '{}'", MaskCredentials(option));
        return false;
    }
    return true;
}

// Looks at the first character only, so callers make sure that there is just one. An unknown
// letter leaves longName untouched.
void CommandLineParserBase::getPropertyLongNameFromAlias(const QString& text, QString& longName) const
{
    if (text.isEmpty()) {
        return;
    }
    const auto alias = propertyAliases.constFind(text.front());
    if (alias != propertyAliases.cend()) {
        longName = alias.value();
    }
}

// The pointer leads into propertyDefinitions and belongs to the parser; null means that the name
// is not registered.
const CommandLineParserBase::PropertyDefinition*
CommandLineParserBase::findPropertyDefinition(const QString& longName) const
{
    const auto definition = propertyDefinitions.constFind(longName);
    return definition == propertyDefinitions.cend() ? nullptr : &definition.value();
}

// The list keeps the order of first appearance and the set answers the look-up. Names from the
// command line arrive lower-cased with their dashes, so "--Foo" and "--foo" are one entry while
// "-foo" is another.
void CommandLineParserBase::noteIncorrectOption(const QString& name)
{
    if (!incorrectOptions.contains(name)) {
        incorrectOptions.insert(name);
        incorrectOptionsList.append(name);
    }
}

// Applies an option that came with a value. An unknown name returns true after being noted, so
// parsing goes on; false is kept for a known option used the wrong way.
bool CommandLineParserBase::applyValue(const QString& name, const QString& value, bool withDash)
{
    // The name is masked as well as the value, because an unknown token may be anything the user
    // typed.
    const QString loggedName = MaskCredentials(name);
    const QString loggedValue = MaskCredentials(value);
    QString longName;
    if (!resolveLongName(name, withDash, longName) || longName.isEmpty()) {
        Log::LogWarning("CommandLineParserBase: Ignored unknown option '{}' with value '{}'.", loggedName, loggedValue);
        noteIncorrectOption(name);
        return true;
    }
    const PropertyDefinition* definition = findPropertyDefinition(longName);
    if (definition == nullptr) {
        Log::LogInfo("CommandLineParserBase: Ignored unknown option '{}' with value '{}'.", loggedName, loggedValue);
        noteIncorrectOption(name);
        return true;
    }
    if (!definition->takesValue) {
        Log::LogError("CommandLineParserBase: Option '{}' should not have value, but was used with value '{}'.",
                      loggedName, loggedValue);
        return refuse(Strings::CommandLineErrorStepParsingUnexpectedValue, loggedName);
    }
    // Branches off before the check for empty values, as a pair has its own rules, and before the
    // map, as pairs are stored in additionalParameters.
    if (definition->longName == AdditionalProperty) {
        return applyAdditionalProperty(loggedName, value);
    }
    if (refuseEmptyValues && value.isEmpty()) {
        // An unset shell variable would otherwise choose for the user (an
        // empty folder is the current one).
        Log::LogError("CommandLineParserBase: Option '{}' should have value, but was given an empty one.", loggedName);
        return refuse(Strings::CommandLineErrorStepParsingMissingValue, loggedName);
    }
    // The map holds one path per option, so a second one would replace the first and that file
    // would go unread. Handed-over arguments come with a dash too and fall under this rule. Names
    // without a dash come from ApplyOptionFile, which has already turned such options away.
    if (withDash && propertiesExtendedByFile.contains(definition->longName) &&
        parameters.contains(definition->longName)) {
        Log::LogError("CommandLineParserBase: Option '{}' is given more than once.", loggedName);
        return refuse(Strings::CommandLineErrorStepParsingSecondOptionFile, "--" + definition->longName);
    }
    Log::LogInfo("CommandLineParserBase: Parsed option '{}' with value '{}'", definition->longName, loggedValue);
    // For other options the last value wins: "--name a --name b" leaves b.
    parameters.insert(definition->longName, value);
    return true;
}

// Applies an option that came without a value, which is right for flags only. Empty values from
// option files also end up here.
bool CommandLineParserBase::applyValue(const QString& name, bool withDash)
{
    QString longName;
    if (!resolveLongName(name, withDash, longName) || longName.isEmpty()) {
        Log::LogWarning("CommandLineParserBase: Ignored unknown option '{}' without value.", MaskCredentials(name));
        noteIncorrectOption(name);
        return true;
    }
    const PropertyDefinition* definition = findPropertyDefinition(longName);
    if (definition == nullptr) {
        Log::LogInfo("CommandLineParserBase: Ignored unknown option '{}' without value.", MaskCredentials(name));
        noteIncorrectOption(name);
        return true;
    }
    if (definition->takesValue) {
        Log::LogError("CommandLineParserBase: Option '{}' should have value, but was used without it.",
                      MaskCredentials(name));
        // When the accepted words are registered, the refusal lists them instead of only saying
        // that a value is missing.
        if (const QString words = acceptedWords.value(definition->longName); !words.isEmpty()) {
            parseError = ErrorHelper::GetErrorMissingWord(MaskCredentials(name), words);
            return false;
        }
        return refuse(Strings::CommandLineErrorStepParsingMissingValue, MaskCredentials(name));
    }
    // The key alone marks the flag as set. GetValue returns an empty text for it, so callers have
    // to ask IsSet.
    parameters.insert(definition->longName, QString());
    return true;
}

// The name goes into the text as it is, so callers mask what the user typed before passing it.
bool CommandLineParserBase::refuse(const char* key, const QString& name)
{
    parseError = Strings::Translate(key).arg(name);
    return false;
}

// Splits at the first "=" and trims only the name: " NAME =a=b" gives "NAME" and "a=b". The name
// keeps its case, unlike option names, because it is part of the option's value. "NAME=" is
// accepted with an empty value, while a text without "=" is refused.
bool CommandLineParserBase::applyAdditionalProperty(const QString& option, const QString& text)
{
    const QString logged = MaskCredentials(text);
    const qsizetype equals = text.indexOf(QLatin1Char('='));
    if (equals == 0) {
        Log::LogError("CommandLineParser: No parameter name found for additional parameter value '{}'", logged);
        return refuse(Strings::CommandLineErrorStepParsingInvalidProperty, option);
    }
    if (equals < 0) {
        Log::LogError("CommandLineParser: No delimiter found for additional parameter value '{}'", logged);
        return refuse(Strings::CommandLineErrorStepParsingInvalidProperty, option);
    }
    const QString name = text.left(equals).trimmed();
    const QString value = text.mid(equals + 1);
    // Catches a name made of blanks only, such as "  =x", which passes the test for a leading "=".
    if (name.isEmpty()) {
        Log::LogError("CommandLineParser: Empty parameter name given for additional parameter value '{}'", logged);
        return refuse(Strings::CommandLineErrorStepParsingInvalidProperty, option);
    }
    // The multimap keeps every pair, so a name given twice holds both values.
    additionalParameters.insert(name, value);
    Log::LogInfo("CommandLineParser: Parsed additional parameter '{}' with value '{}'", name, MaskCredentials(value));
    return true;
}

bool CommandLineParserBase::ReadPropertiesFromFiles()
{
    // The set has no defined order, so with several option files nothing may rely on which one is
    // applied first. Applying a file cannot set another of these options, so the loop does not
    // depend on what earlier files held.
    for (const QString& name : std::as_const(propertiesExtendedByFile)) {
        if (!ReadPropertiesFromFile(name)) {
            return false;
        }
    }
    return true;
}

// Applies the file named by one option. An option that is not set, or set to an empty path, counts
// as success, since there is nothing to read.
bool CommandLineParserBase::ReadPropertiesFromFile(const QString& name)
{
    const QString path = GetValue(name);
    if (!IsSet(name) || path.isEmpty()) {
        return true;
    }
    // A handed-over file is matched by its option and its text is used as received, so a change to
    // the file on disk in the meantime has no effect.
    const auto handed = std::find_if(handedOptionFiles.cbegin(), handedOptionFiles.cend(),
                                     [&name](const OptionFileRead& file) { return file.option == name; });
    if (handed != handedOptionFiles.cend()) {
        Log::LogInfo("CommandLineParserBase: The file '{}' of option '{}' is taken as handed over.", path, name);
        return ApplyOptionFile(*handed);
    }
    // Tested apart from opening, so that the user can tell a missing file from one that cannot be
    // read.
    if (!QFileInfo::exists(path)) {
        Log::LogError("CommandLineParserBase: The file '{}' of option '{}' does not exist.", path, name);
        parseError = Strings::Translate(Strings::CommandLineErrorStepParsingOptionFileMissing).arg(path, name);
        return false;
    }
    QFile file(path);
    // The type is tested first, so a folder or a pipe is refused without being opened; opening a
    // pipe could block.
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        Log::LogError("CommandLineParserBase: The file '{}' of option '{}' cannot be read.", path, name);
        parseError = Strings::Translate(Strings::CommandLineErrorStepParsingOptionFileUnreadable).arg(path);
        return false;
    }
    // Read up to one byte past the limit: what lies beyond is not read.
    const QByteArray text = file.read(kMaxOptionFileSize + 1);
    // The extra byte tells a full file from one that is too large. With a limit of 100, a file of
    // 100 bytes is accepted, while one of 250 yields 101 bytes and is refused.
    if (text.size() > kMaxOptionFileSize) {
        Log::LogError("CommandLineParserBase: The file '{}' of option '{}' is larger than {} bytes.", path, name,
                      kMaxOptionFileSize);
        parseError = Strings::Translate(Strings::CommandLineErrorStepParsingOptionFileTooLarge)
                         .arg(path, QString::number(kMaxOptionFileSize));
        return false;
    }
    return ApplyOptionFile(OptionFileRead{name, path, text});
}

// Applies one file's entries in order. When the text itself is refused, no entry is applied; when
// a single entry is refused, those before it stay in the parameters.
bool CommandLineParserBase::ApplyOptionFile(const OptionFileRead& file)
{
    const QString& path = file.path;
    // Recorded before the content is checked, so GetOptionFilesRead also lists a file that is
    // refused below.
    optionFilesRead << file;
    const auto refuseLine = [&](const char* key, int line) {
        parseError = Strings::Translate(key).arg(QString::number(line), path);
        return false;
    };
    const OptionFileContent content = ReadOptionFileText(file.text);
    switch (content.refusal) {
    case OptionFileRefusal::None:
        break;
    case OptionFileRefusal::NoOption:
        Log::LogError("CommandLineParserBase: Line {} of '{}' is no option.", content.refusedLine, path);
        return refuseLine(Strings::CommandLineErrorStepParsingOptionFileLine, content.refusedLine);
    case OptionFileRefusal::NotUtf8:
        Log::LogError("CommandLineParserBase: Line {} of '{}' is not UTF-8 text.", content.refusedLine, path);
        return refuseLine(Strings::CommandLineErrorStepParsingOptionFileLineNotUtf8, content.refusedLine);
    case OptionFileRefusal::HoldsNul:
        Log::LogError("CommandLineParserBase: Line {} of '{}' holds a NUL character.", content.refusedLine, path);
        return refuseLine(Strings::CommandLineErrorStepParsingOptionFileLineNul, content.refusedLine);
    }
    for (const OptionFileEntry& entry : content.entries) {
        QString longName;
        // The result can be ignored, because without a dash it is true in each case; the empty
        // name is tested instead.
        resolveLongName(entry.name, false, longName);
        if (longName.isEmpty() || findPropertyDefinition(longName) == nullptr) {
            Log::LogError("CommandLineParserBase: Line {} of '{}' names no option.", entry.line, path);
            noteIncorrectOption(MaskCredentials(entry.name));
            return refuseLine(Strings::CommandLineErrorStepParsingOptionFileLine, entry.line);
        }
        // Keeps option files one level deep: a file cannot name a further file, so there are no
        // chains or loops to follow.
        if (propertiesExtendedByFile.contains(longName)) {
            // Its file would not be read, and what it holds (a "silent",
            // say) would be lost without a word.
            Log::LogError("CommandLineParserBase: Line {} of '{}' names another option file.", entry.line, path);
            parseError = Strings::Translate(Strings::CommandLineErrorStepParsingOptionFileLineOptionFile)
                             .arg(QString::number(entry.line), path, longName);
            return false;
        }
        // An empty value takes the overload for options without one. A flag is thereby set, and an
        // option that needs a value is refused whether or not RefuseEmptyValues was called.
        const bool applied =
            entry.value.isEmpty() ? applyValue(entry.name, false) : applyValue(entry.name, entry.value, false);
        if (!applied) {
            // Replaces the reason that applyValue stored, so the user is pointed to the line and
            // the file.
            return refuseLine(Strings::CommandLineErrorStepParsingOptionFileLine, entry.line);
        }
    }
    return true;
}

// Validators see the parameters only, not the additional pairs. It stops at the first failure, so
// the registration order decides which error the user reads. Call it after a successful Parse.
bool CommandLineParserBase::Validate(QString& error) const
{
    error.clear();
    for (const CommandLineParameterValidator& validator : parameterValidators) {
        if (!validator.Validate(parameters, error)) {
            return false;
        }
    }
    return true;
}

bool CommandLineParserBase::IsSet(const QString& longName) const
{
    // Additional pairs are not entered in parameters, so a look-up there would find nothing.
    if (longName == AdditionalProperty) {
        return !additionalParameters.isEmpty();
    }
    return parameters.contains(longName);
}

// An absent option, a flag and an empty value all give an empty text; IsSet tells an absent one
// apart.
QString CommandLineParserBase::GetValue(const QString& longName) const
{
    return parameters.value(longName);
}

// With sorted true the lines follow the order given to addSortedPropertyDefinitions; with false
// they follow the map, which is alphabetical by long name.
QString CommandLineParserBase::listedOptions(bool sorted, bool& propertyListed) const
{
    QList<const PropertyDefinition*> listed;
    if (sorted) {
        for (const PropertyDefinition& entry : sortedPropertyDefinitions) {
            // The registered definition is used rather than the entry, so the help shows what the
            // parser really accepts.
            if (const PropertyDefinition* registered = findPropertyDefinition(entry.longName)) {
                listed.append(registered);
            }
        }
    } else {
        for (const PropertyDefinition& registered : propertyDefinitions) {
            listed.append(&registered);
        }
    }

    propertyListed = false;
    QStringList lines;
    for (const PropertyDefinition* definition : std::as_const(listed)) {
        if (definition->helpKey == nullptr) {
            continue;
        }
        const QString help = Strings::Translate(definition->helpKey);
        if (definition->shortName.isNull()) {
            lines.append(QString("    --%1 - %2").arg(definition->longName, help));
        } else {
            // All texts are filled in by one call, so a "%1" inside a translated help text is not
            // taken for a placeholder.
            lines.append(QString("    -%1, --%2 - %3").arg(QString(definition->shortName), definition->longName, help));
        }
        // Set only for a line that is really shown, so GetHelpString does not explain an option
        // missing from the list.
        propertyListed = propertyListed || definition->longName == AdditionalProperty;
    }
    return lines.join(QLatin1Char('\n'));
}

QString CommandLineParserBase::GetHelpString(const QString& applicationName, bool sorted) const
{
    const QString usage = Strings::Translate(Strings::CommandLineHelpTextSectionUsage).arg(applicationName);
    bool propertyListed = false;
    // This call also fills propertyListed, so it has to come before the test below.
    const QString options =
        Strings::Translate(Strings::CommandLineHelpTextSectionOptions).arg(listedOptions(sorted, propertyListed));
    // Without the option in the list, the sections on additional and IDE parameters would describe
    // something the user cannot see, so the text ends here.
    if (!propertyListed) {
        return QString("%1\n\n%2\n").arg(usage, options);
    }
    const QString additional = Strings::Translate(Strings::CommandLineHelpTextSectionAdditionalParameters)
                                   .arg(QString(AdditionalPropertyDefinition().shortName), AdditionalProperty);
    const QString ide = Strings::Translate(Strings::CommandLineHelpTextSectionIDEParametersHeader) +
                        QString("\n\n%1\n%2")
                            .arg(Strings::Translate(Strings::IDENameXcode),
                                 Strings::Translate(Strings::CommandLineHelpTextSectionIDEParametersXcode));
    return QString("%1\n\n%2\n\n%3\n\n%4\n").arg(usage, options, additional, ide);
}

} // namespace ZolvaInstaller::Core::CommandLine
